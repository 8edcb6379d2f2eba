// The page list: every page of the file, or the data pages of one relation.
#pragma once

#include <cstdint>

#include "reader/view_table.h"

namespace lithodex {

class TDbOds;

// Text of the "type" column for a byte of the page type map: its short name, or "broken".
const char* PageListTypeText(uint8_t type);

// A page named by a relation's page list at or beyond the end of the file has no entry in
// the type map; its row says so instead of taking another page's values.
inline constexpr const char* kPageBeyondFile = "beyond end of file";

// Columns "page", "seq", "type". A negative relation lists every page of the type scan; a
// relation without data pages gives no rows.
ViewTable PageListTable(const TDbOds& reader, int32_t relation);

}  // namespace lithodex
