// Storage data types (dtype): names, sizes in record data, alignment, the null-flag area.
#pragma once

#include <array>
#include <cstdint>

namespace lithodex {

enum Dtype : int16_t {
  dtype_unknown = 0,
  dtype_text = 1,
  dtype_cstring = 2,
  dtype_varying = 3,
  dtype_packed = 6,
  dtype_byte = 7,
  dtype_short = 8,
  dtype_long = 9,
  dtype_quad = 10,
  dtype_real = 11,
  dtype_double = 12,
  dtype_d_float = 13,
  dtype_sql_date = 14,
  dtype_sql_time = 15,
  dtype_timestamp = 16,
  dtype_blob = 17,
  dtype_array = 18,
  dtype_int64 = 19,
  dtype_dbkey = 20,
};
constexpr int kDtypeCount = 21;

inline constexpr std::array<const char*, kDtypeCount> DtypeNames = {
    "unknown", "text",   "cstring",  "varying",  "unk 4",     "unk 5",     "packed",
    "byte",    "short",  "long",     "quad",     "real",      "double",    "d_float",
    "sql_date", "sql_time", "timestamp", "blob", "array",     "int64",     "dbkey"};

inline constexpr std::array<const char*, kDtypeCount> SqlTypeNames = {
    "",        "CHAR",          "CHAR",             "VARCHAR",          "",     "",
    "NOT_SUPPORTED", "NOT_SUPPORTED", "SMALLINT", "INTEGER",         "QUAD", "FLOAT",
    "DOUBLE PRECISION", "DOUBLE PRECISION", "DATE", "TIME", "TIMESTAMP", "BLOB",
    "NOT_SUPPORTED", "INT64", "NOT_SUPPORTED"};

using TTypeAligments = std::array<uint16_t, kDtypeCount>;
using PTypeAligments = const TTypeAligments*;

inline constexpr TTypeAligments TypeAlignmentsOds10 = {0, 0, 0, 2, 0, 0, 1, 1, 2, 4, 8,
                                                       4, 8, 8, 4, 4, 8, 4, 4, 8, 4};
inline constexpr TTypeAligments TypeAlignmentsOds11 = {0, 0, 0, 2, 0, 0, 1, 1, 2, 4, 8,
                                                       4, 8, 8, 4, 4, 8, 8, 4, 8, 4};

constexpr bool IsKnownDtype(int dtype) { return dtype >= 0 && dtype < kDtypeCount; }

// Name of a dtype for display; codes outside 0..20 get a fallback text.
const char* DtypeName(int dtype);

// Bytes a field of this type takes in record data (varying: its length plus the count).
int32_t FieldStorageSize(int16_t dtype, int16_t length);

// Rounds offset up to a multiple of alignBy (alignBy > 0).
void AlignOffset(int32_t& offset, uint16_t alignBy);
int32_t AlignedOffset(int32_t offset, uint16_t alignBy);

// Aligns the running offset of a record walk for a field of type dtype. Before ODS 11.0 the
// alignment is relative to the end of the null-flag area, from ODS 11.0 to the record start.
void AlignFieldOffset(const TTypeAligments& alignments, uint16_t ods, int32_t& offset,
                      int16_t dtype, uint32_t nullWords);

// 32-bit words of the null-flag area for a record of `fieldCount` fields.
constexpr uint32_t NullFlagWords(uint32_t fieldCount) {
  return fieldCount / 32 + (fieldCount % 32 != 0 ? 1 : 0);
}

// RDB$FIELDS.RDB$FIELD_TYPE to dtype; unknown codes give 0.
int16_t BlrTypeToDtype(uint16_t fieldType);

}  // namespace lithodex
