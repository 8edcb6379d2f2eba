// Renders view lines and tables as plain text, tab-separated values or JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/view_table.h"

namespace lithodex {

// Columns padded to their widest cell (counted in characters), two blanks apart, the last
// column unpadded; a caption line first.
std::string RenderTableText(const ViewTable& table);
// Captions, then rows; tab, line feed, carriage return and backslash in cells escaped as
// \t \n \r \\.
std::string RenderTableTsv(const ViewTable& table);
// An array of objects keyed by the captions.
std::string RenderTableJson(const ViewTable& table);

// Each line's text, one per output line.
std::string RenderLinesText(const std::vector<ViewLine>& lines);
// Columns "name", "value", "offset", "width", "text": one row per line.
ViewTable LinesTable(const std::vector<ViewLine>& lines);

// A JSON string literal; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
std::string TsvCell(std::string_view text);

// Splits a hex dump (lines ending CR LF) into its lines.
std::vector<std::string> DumpLines(std::string_view dump);

}  // namespace lithodex
