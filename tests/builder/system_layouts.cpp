/*
 * Keeps a test-side table of the stored columns of seven system relations, each row tagged with
 * the encoded structure version that added it. It turns a relation id plus a database's ODS
 * numbers into the column list that database's records hold. SystemColumns encodes the version,
 * picks the relation's table and hands it to Columns. Columns stops at the first row newer than
 * that version and swaps the two length sentinels for the width the database was created with.
 * SystemRelationNames pairs the ids with their names, and FieldTypeOfDtype maps a dtype back to
 * its catalogue field type code.
 */
#include "builder/system_layouts.h"

#include "ods/dsc.h"

namespace lithodex::testing {

namespace {

// One catalogue column. Columns copies dtype and length into a FieldSpec, except that a length
// equal to kEditString or kExternalFile is a sentinel it resolves for each database.
struct Row {
  const char* name;
  int16_t dtype;
  int16_t length;
  uint16_t ods;  // encoded version that introduced the column
};

// Stored length of every dtype_text name column in the tables below.
constexpr int16_t kName = 31;
constexpr int16_t kEditString = -1;    // varying 125, or 127 when created as ODS 11.2
constexpr int16_t kExternalFile = -2;  // varying 253, or 255 when created as ODS 11.2

// In every table the rows are in stored order and their ods tags never decrease. Columns relies on
// this: it stops at the first newer row, so a newer column placed before older ones would hide
// them as well.
constexpr Row kPages[] = {
    {"RDB$PAGE_NUMBER", dtype_long, 4, 128},
    {"RDB$RELATION_ID", dtype_short, 2, 128},
    {"RDB$PAGE_SEQUENCE", dtype_long, 4, 128},
    {"RDB$PAGE_TYPE", dtype_short, 2, 128},
};

constexpr Row kDatabase[] = {
    {"RDB$DESCRIPTION", dtype_blob, 8, 128},
    {"RDB$RELATION_ID", dtype_short, 2, 128},
    {"RDB$SECURITY_CLASS", dtype_text, kName, 128},
    {"RDB$CHARACTER_SET_NAME", dtype_text, kName, 128},
};

// RDB$FIELD_PRECISION is tagged 160, which is (10 << 4) | 0, so only databases of ODS 10.0 or
// later get it.
constexpr Row kFields[] = {
    {"RDB$FIELD_NAME", dtype_text, kName, 128},
    {"RDB$QUERY_NAME", dtype_text, kName, 128},
    {"RDB$VALIDATION_BLR", dtype_blob, 8, 128},
    {"RDB$VALIDATION_SOURCE", dtype_blob, 8, 128},
    {"RDB$COMPUTED_BLR", dtype_blob, 8, 128},
    {"RDB$COMPUTED_SOURCE", dtype_blob, 8, 128},
    {"RDB$DEFAULT_VALUE", dtype_blob, 8, 128},
    {"RDB$DEFAULT_SOURCE", dtype_blob, 8, 128},
    {"RDB$FIELD_LENGTH", dtype_short, 2, 128},
    {"RDB$FIELD_SCALE", dtype_short, 2, 128},
    {"RDB$FIELD_TYPE", dtype_short, 2, 128},
    {"RDB$FIELD_SUB_TYPE", dtype_short, 2, 128},
    {"RDB$MISSING_VALUE", dtype_blob, 8, 128},
    {"RDB$MISSING_SOURCE", dtype_blob, 8, 128},
    {"RDB$DESCRIPTION", dtype_blob, 8, 128},
    {"RDB$SYSTEM_FLAG", dtype_short, 2, 128},
    {"RDB$QUERY_HEADER", dtype_blob, 8, 128},
    {"RDB$SEGMENT_LENGTH", dtype_short, 2, 128},
    {"RDB$EDIT_STRING", dtype_varying, kEditString, 128},
    {"RDB$EXTERNAL_LENGTH", dtype_short, 2, 128},
    {"RDB$EXTERNAL_SCALE", dtype_short, 2, 128},
    {"RDB$EXTERNAL_TYPE", dtype_short, 2, 128},
    {"RDB$DIMENSIONS", dtype_short, 2, 128},
    {"RDB$NULL_FLAG", dtype_short, 2, 128},
    {"RDB$CHARACTER_LENGTH", dtype_short, 2, 128},
    {"RDB$COLLATION_ID", dtype_short, 2, 128},
    {"RDB$CHARACTER_SET_ID", dtype_short, 2, 128},
    {"RDB$FIELD_PRECISION", dtype_short, 2, 160},
};

constexpr Row kRelationFields[] = {
    {"RDB$FIELD_NAME", dtype_text, kName, 128},
    {"RDB$RELATION_NAME", dtype_text, kName, 128},
    {"RDB$FIELD_SOURCE", dtype_text, kName, 128},
    {"RDB$QUERY_NAME", dtype_text, kName, 128},
    {"RDB$BASE_FIELD", dtype_text, kName, 128},
    {"RDB$EDIT_STRING", dtype_varying, kEditString, 128},
    {"RDB$FIELD_POSITION", dtype_short, 2, 128},
    {"RDB$QUERY_HEADER", dtype_blob, 8, 128},
    {"RDB$UPDATE_FLAG", dtype_short, 2, 128},
    {"RDB$FIELD_ID", dtype_short, 2, 128},
    {"RDB$VIEW_CONTEXT", dtype_short, 2, 128},
    {"RDB$DESCRIPTION", dtype_blob, 8, 128},
    {"RDB$DEFAULT_VALUE", dtype_blob, 8, 128},
    {"RDB$SYSTEM_FLAG", dtype_short, 2, 128},
    {"RDB$SECURITY_CLASS", dtype_text, kName, 128},
    {"RDB$COMPLEX_NAME", dtype_text, kName, 128},
    {"RDB$NULL_FLAG", dtype_short, 2, 128},
    {"RDB$DEFAULT_SOURCE", dtype_blob, 8, 128},
    {"RDB$COLLATION_ID", dtype_short, 2, 128},
};

// RDB$RELATION_TYPE is tagged 177, which is (11 << 4) | 1. An ODS 11.0 database (176) gets only
// the first sixteen columns.
constexpr Row kRelations[] = {
    {"RDB$VIEW_BLR", dtype_blob, 8, 128},
    {"RDB$VIEW_SOURCE", dtype_blob, 8, 128},
    {"RDB$DESCRIPTION", dtype_blob, 8, 128},
    {"RDB$RELATION_ID", dtype_short, 2, 128},
    {"RDB$SYSTEM_FLAG", dtype_short, 2, 128},
    {"RDB$DBKEY_LENGTH", dtype_short, 2, 128},
    {"RDB$FORMAT", dtype_short, 2, 128},
    {"RDB$FIELD_ID", dtype_short, 2, 128},
    {"RDB$RELATION_NAME", dtype_text, kName, 128},
    {"RDB$SECURITY_CLASS", dtype_text, kName, 128},
    {"RDB$EXTERNAL_FILE", dtype_varying, kExternalFile, 128},
    {"RDB$RUNTIME", dtype_blob, 8, 128},
    {"RDB$EXTERNAL_DESCRIPTION", dtype_blob, 8, 128},
    {"RDB$OWNER_NAME", dtype_text, kName, 128},
    {"RDB$DEFAULT_CLASS", dtype_text, kName, 128},
    {"RDB$FLAGS", dtype_short, 2, 128},
    {"RDB$RELATION_TYPE", dtype_short, 2, 177},
};

constexpr Row kFormats[] = {
    {"RDB$RELATION_ID", dtype_short, 2, 128},
    {"RDB$FORMAT", dtype_short, 2, 128},
    {"RDB$DESCRIPTOR", dtype_blob, 8, 128},
};

constexpr Row kCharsets[] = {
    {"RDB$CHARACTER_SET_NAME", dtype_text, kName, 128},
    {"RDB$FORM_OF_USE", dtype_text, kName, 128},
    {"RDB$NUMBER_OF_CHARACTERS", dtype_long, 4, 128},
    {"RDB$DEFAULT_COLLATE_NAME", dtype_text, kName, 128},
    {"RDB$CHARACTER_SET_ID", dtype_short, 2, 128},
    {"RDB$SYSTEM_FLAG", dtype_short, 2, 128},
    {"RDB$DESCRIPTION", dtype_blob, 8, 128},
    {"RDB$FUNCTION_NAME", dtype_text, kName, 128},
    {"RDB$BYTES_PER_CHARACTER", dtype_short, 2, 128},
};

// Taking the array by reference lets N be deduced, so each table is passed by name with no
// separate count.
template <size_t N>
std::vector<SysColumn> Columns(const Row (&rows)[N], uint16_t ods, bool wide) {
  std::vector<SysColumn> out;
  for (const Row& r : rows) {
    // Break, not continue: rows past this one are at least as new. With ods 160, kFields yields
    // all 28 rows; with 128 it yields 27.
    if (r.ods > ods) break;
    int16_t length = r.length;
    // Only the two sentinel lengths change. Every real length is copied as given.
    if (length == kEditString) length = wide ? 127 : 125;
    if (length == kExternalFile) length = wide ? 255 : 253;
    out.push_back({r.name, {r.dtype, length}});
  }
  return out;
}

}  // namespace

const std::vector<SysRelationName>& SystemRelationNames() {
  // Built once on the first call and shared afterwards, with ids in ascending order: 0, 1, 2, 5,
  // 6, 8, 28.
  static const std::vector<SysRelationName> names = {
      {kRelPages, "RDB$PAGES"},           {kRelDatabase, "RDB$DATABASE"},
      {kRelFields, "RDB$FIELDS"},         {kRelRelationFields, "RDB$RELATION_FIELDS"},
      {kRelRelations, "RDB$RELATIONS"},   {kRelFormats, "RDB$FORMATS"},
      {kRelCharsets, "RDB$CHARACTER_SETS"}};
  return names;
}

std::vector<SysColumn> SystemColumns(int32_t relationId, uint16_t odsMajor, uint16_t odsMinor,
                                     uint16_t odsMinorOriginal) {
  // Puts the masked major above four bits of minor so it compares directly with the Row tags. ODS
  // 11.2 gives (11 << 4) | 2 = 178.
  const uint16_t ods = static_cast<uint16_t>(((odsMajor & 0x7FF) << 4) | odsMinor);
  // The width follows the minor the database was created with, not its current one, and applies to
  // major 11 only. Every other major gets 125 and 253.
  const bool wide = (odsMajor & 0x7FF) == 11 && odsMinorOriginal >= 2;
  switch (relationId) {
    case kRelPages: return Columns(kPages, ods, wide);
    case kRelDatabase: return Columns(kDatabase, ods, wide);
    case kRelFields: return Columns(kFields, ods, wide);
    case kRelRelationFields: return Columns(kRelationFields, ods, wide);
    case kRelRelations: return Columns(kRelations, ods, wide);
    case kRelFormats: return Columns(kFormats, ods, wide);
    case kRelCharsets: return Columns(kCharsets, ods, wide);
    // An id with no table gives an empty list rather than an error.
    default: return {};
  }
}

// Returns the RDB$FIELD_TYPE code for each listed dtype and 0 for any other. For example,
// dtype_varying gives 37 and dtype_blob gives 261.
int16_t FieldTypeOfDtype(int16_t dtype) {
  switch (dtype) {
    case dtype_short: return 7;
    case dtype_long: return 8;
    case dtype_quad: return 9;
    case dtype_real: return 10;
    case dtype_sql_date: return 12;
    case dtype_sql_time: return 13;
    case dtype_text: return 14;
    case dtype_int64: return 16;
    case dtype_double: return 27;
    case dtype_timestamp: return 35;
    case dtype_varying: return 37;
    case dtype_cstring: return 40;
    case dtype_blob: return 261;
    default: return 0;
  }
}

}  // namespace lithodex::testing
