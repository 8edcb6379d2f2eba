#include "reader/record_selection.h"

namespace lithodex {

void SelectRelationRecords(TDbOds&, int32_t, const OnSelectedRecord&, const OnRecordError&) {}  // STUB

}  // namespace lithodex
