#include "reader/record_decode.h"

namespace lithodex {

// STUB
bool IsFieldNull(uint32_t, const std::vector<uint32_t>&, int32_t) { return false; }
RecordValues DecodeSystemRecord(TDbOds&, const TRelationDefs& relation, const FetchedRecord&) {
  return RecordValues(static_cast<size_t>(relation.fld_count));
}
RecordValues DecodeUserRecord(TDbOds&, const TRelationFieldDefs& fields, const FetchedRecord&,
                              const TRecordFormat*) {
  return RecordValues(static_cast<size_t>(fields.count));
}
RecordValues DecodeRelationRecord(TDbOds& reader, int32_t, const TRelationFieldDefs& fields,
                                  const FetchedRecord& record) {
  return DecodeUserRecord(reader, fields, record, nullptr);
}

}  // namespace lithodex
