#include "ods/jrd_fields.h"

namespace lithodex {

bool FindSysFieldDef(TFieldTypes, TSysFieldDef&) { return false; }  // STUB

}  // namespace lithodex
