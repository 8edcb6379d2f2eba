// Display names of the page type codes, long (page header view) and short (page list).
#pragma once

#include <array>
#include <cstdint>

namespace lithodex {

inline constexpr std::array<const char*, 11> PageTypeNames = {
    "Undefined page",
    "The database header page",
    "The Page Inventory Page (PIP)",
    "Transaction Inventory Page (TIP)",
    "Pointer Page",
    "Data Page",
    "Index Root Page",
    "Index B-Tree Page",
    "Blob Page",
    "Generator Page",
    "Write Ahead Log page",
};

inline constexpr std::array<const char*, 11> PageTypeShortNames = {
    "undef", "header", "pip", "tip", "pp", "data", "idx root", "idx b-tree", "blob", "gp", "wol",
};

// Codes outside 0..10, negative ones included, have no name.
constexpr bool HasPageTypeName(int type) { return type >= 0 && type < 11; }

}  // namespace lithodex
