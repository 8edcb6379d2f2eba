// The page header view: the lines of any page kind, field by field.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ods/bytes.h"
#include "reader/view_fields.h"
#include "reader/view_table.h"

namespace lithodex {

// The fields shown for a page of this type after the common lines; empty outside 1..10.
std::span<const ViewField> PageKindFields(int32_t pageType);

// The lines of a page that ReadPage accepted: the common lines, the page kind's lines, an
// empty line and "PIP: used". `page` holds the whole page.
std::vector<ViewLine> PageHeaderLines(Bytes page);

}  // namespace lithodex
