/*
 * Gives the storage facts needed to walk record data by dtype. FieldStorageSize gives a field's
 * size in bytes, AlignFieldOffset rounds the running offset using a per-dtype alignment table, and
 * BlrTypeToDtype turns RDB$FIELD_TYPE codes into dtypes.
 */
#include "ods/dsc.h"

#include <cassert>
#include <stdexcept>

namespace lithodex {

// Codes outside 0..20 give "?".
const char* DtypeName(int dtype) { return IsKnownDtype(dtype) ? DtypeNames[dtype] : "?"; }

int32_t FieldStorageSize(int16_t dtype, int16_t length) {
  switch (dtype) {
    case dtype_text: return length;
    // The 2 is the count stored before the bytes; types with no size here, such as cstring, give
    // 0.
    case dtype_varying: return length + 2;
    case dtype_byte: return 1;
    case dtype_short: return 2;
    case dtype_long:
    case dtype_real:
    case dtype_sql_date:
    case dtype_sql_time: return 4;
    case dtype_quad:
    case dtype_double:
    case dtype_d_float:
    case dtype_timestamp:
    case dtype_blob:
    case dtype_int64: return 8;
    default: return 0;
  }
}

void AlignOffset(int32_t& offset, uint16_t alignBy) {
  if (alignBy == 0) throw std::logic_error("alignBy <= 0");
  // Example: offset 10 aligned by 4 leaves r = 2 and becomes 12.
  const int32_t r = offset % alignBy;
  if (r > 0) offset += alignBy - r;
}

int32_t AlignedOffset(int32_t offset, uint16_t alignBy) {
  AlignOffset(offset, alignBy);
  return offset;
}

void AlignFieldOffset(const TTypeAligments& alignments, uint16_t ods, int32_t& offset,
                      int16_t dtype, uint32_t nullWords) {
  // Unknown dtypes and types with alignment 0 leave the offset as it is.
  if (!IsKnownDtype(dtype)) return;
  const uint16_t a = alignments[static_cast<size_t>(dtype)];
  if (a == 0) return;
  // Below 176 the offset is aligned relative to the end of the null-flag area. With one null word
  // the base is 4, so offset 6 aligned by 8 becomes 12, which is 8 bytes past the base; from 176
  // the same offset becomes 8.
  if (ods < 176) {
    const int32_t base = static_cast<int32_t>(4 * nullWords);
    int32_t r = offset - base;
    AlignOffset(r, a);
    offset = r + base;
  } else {
    AlignOffset(offset, a);
  }
}

int16_t BlrTypeToDtype(uint16_t fieldType) {
  switch (fieldType) {
    case 7: return dtype_short;
    case 8: return dtype_long;
    case 9: return dtype_quad;
    case 10: return dtype_real;
    case 12: return dtype_sql_date;
    case 13: return dtype_sql_time;
    case 14: return dtype_text;
    case 16: return dtype_int64;
    case 27: return dtype_double;
    case 35: return dtype_timestamp;
    case 37: return dtype_varying;
    case 40: return dtype_cstring;
    case 261: return dtype_blob;
    // Any other code gives dtype_unknown.
    default: return dtype_unknown;
  }
}

}  // namespace lithodex
