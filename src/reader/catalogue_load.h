// The passes over the system relations that fill a reader's catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ods/jrd_relations.h"
#include "reader/db_ods.h"
#include "reader/field_value.h"

namespace lithodex {

using TExtractRelationsDataCallback = std::function<void(const RecordValues& values, TDbOds& ods_obj)>;

// Decodes every record of the system relations relFrom..relTo with their built-in definitions
// and hands each to the callback. pageMask selects page types by bit (32: data pages).
void ExtractRelationsData(TDbOds& reader, TRelations relFrom, TRelations relTo, TCurrentOpNum opId,
                          int16_t pageMask, const TExtractRelationsDataCallback& callback,
                          ProgressSink& progress);

// Catalogue values: null and unassigned read as 0 and empty text; text is trimmed of
// blanks and control characters at both ends.
int32_t ValueAsInt(const FieldValue& value);
std::string ValueAsText(const FieldValue& value);

// The descriptor blob of RDB$FORMATS, 12 bytes per field id.
TRecordFormat ParseFormatDescriptor(const FieldValue& descriptor);

}  // namespace lithodex
