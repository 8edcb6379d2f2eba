// Walks unpacked record data with a field list and decodes each field.
#pragma once

#include <cstdint>
#include <vector>

#include "ods/jrd_relations.h"
#include "reader/catalogue_types.h"
#include "reader/field_value.h"
#include "reader/record_fetch.h"

namespace lithodex {

class TDbOds;

bool IsFieldNull(uint32_t index, const std::vector<uint32_t>& nullFlags, int32_t nullWords);

// Built-in definition of a system relation; errors are logged, the values so far returned.
RecordValues DecodeSystemRecord(TDbOds& reader, const TRelationDefs& relation,
                                const FetchedRecord& record);

// A user relation's current field list. With `format`, the record is read as that format
// describes it (field id i at the descriptor's offset and type); without, by walking the field
// list. Errors propagate.
RecordValues DecodeUserRecord(TDbOds& reader, const TRelationFieldDefs& fields,
                              const FetchedRecord& record, const TRecordFormat* format = nullptr);

// DecodeUserRecord with the record's own format when the reader has it, the current field
// list otherwise (logged once per relation and format).
RecordValues DecodeRelationRecord(TDbOds& reader, int32_t relationId,
                                  const TRelationFieldDefs& fields, const FetchedRecord& record);

}  // namespace lithodex
