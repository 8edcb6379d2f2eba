/*
 * Builds the page list table from the reader's page maps. It makes one row per page, either for
 * every page of the file or for a relation's data pages in the order its page list holds them.
 */
#include "reader/view_page_list.h"

#include "reader/db_ods.h"
#include "reader/view_page_names.h"

namespace lithodex {

const char* PageListTypeText(uint8_t type) {
  return type < PageTypeShortNames.size() ? PageTypeShortNames[type] : "broken";
}

namespace {

std::vector<std::string> Row(const TDbOds& reader, int32_t page) {
  // Pages from a relation's list can lie outside the maps. Such a row keeps its number, an empty
  // seq and kPageBeyondFile.
  if (page < 0 || page >= reader.PageCount()) return {std::to_string(page), "", kPageBeyondFile};
  const auto at = static_cast<size_t>(page);
  return {std::to_string(page), std::to_string(reader.PageNoToSec[at]), PageListTypeText(reader.PageNoToType[at])};
}

}  // namespace

ViewTable PageListTable(const TDbOds& reader, int32_t relation) {
  ViewTable table{{"page", "seq", "type"}, {}};
  if (relation < 0) {
    const int32_t count = reader.PageCount();
    table.rows.reserve(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n) table.rows.push_back(Row(reader, n));
    return table;
  }
  const auto it = reader.RelationDPList.find(relation);
  if (it == reader.RelationDPList.end()) return table;
  for (const int32_t page : it->second.RelPages) table.rows.push_back(Row(reader, page));
  return table;
}

}  // namespace lithodex
