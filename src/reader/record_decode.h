// Walks unpacked record data with a field list and decodes each field.
#pragma once

#include <cstdint>
#include <vector>

#include "ods/bytes.h"
#include "ods/jrd_relations.h"
#include "reader/catalogue_types.h"
#include "reader/field_value.h"
#include "reader/record_fetch.h"

namespace lithodex {

class TDbOds;

bool IsFieldNull(uint32_t index, const std::vector<uint32_t>& nullFlags, int32_t nullWords);

// The field of type `dtype` whose bytes start at `offset` of unpacked record data. length:
// bytes of a text field, characters of a varying one (its 2-byte count excluded). Null for a
// type that is not decoded and for a blob that cannot be resolved; a field that reaches past
// the data is cut (truncated) or Null, never read beyond it.
FieldValue DecodeField(TDbOds& reader, bool forUserRelation, int16_t subType, int32_t length,
                       int16_t dtype, Bytes data, int32_t offset);

// The descriptive text of blob sub-types 1 to 10; empty for any other.
const char* BlobSubTypeName(int32_t subType);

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
