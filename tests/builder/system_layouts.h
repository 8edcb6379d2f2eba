// The stored columns of the system relations the reader decodes, per structure version:
// the test side's own copy, so a fault in the reader's tables shows up as a failed load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/record_builder.h"

namespace lithodex::testing {

struct SysColumn {
  std::string name;
  FieldSpec layout;
};

constexpr int32_t kRelPages = 0;
constexpr int32_t kRelDatabase = 1;
constexpr int32_t kRelFields = 2;
constexpr int32_t kRelRelationFields = 5;
constexpr int32_t kRelRelations = 6;
constexpr int32_t kRelFormats = 8;
constexpr int32_t kRelCharsets = 28;

// The system relations this builder writes, in id order, with their names.
struct SysRelationName {
  int32_t id;
  const char* name;
};
const std::vector<SysRelationName>& SystemRelationNames();

// Columns of relation `relationId` as a database of that version stores them: fields newer
// than the version are left out. A database created as ODS 11.2 (major 11, original minor 2 or
// more) stores RDB$EDIT_STRING and RDB$EXTERNAL_FILE two bytes longer. Empty for a relation
// the builder does not know.
std::vector<SysColumn> SystemColumns(int32_t relationId, uint16_t odsMajor, uint16_t odsMinor,
                                     uint16_t odsMinorOriginal);

// RDB$FIELD_TYPE of a dtype (the inverse of the catalogue's mapping); 0 for none.
int16_t FieldTypeOfDtype(int16_t dtype);

}  // namespace lithodex::testing
