// What the views hand to a front end: lines that know the bytes they show, and tables of text
// cells. The window, the command line and the tests each render them their own way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lithodex {

// One line of a header view: the text as the window writes it, the field it shows and where
// that field lies in the page or record piece (offset -1: a line without bytes).
struct ViewLine {
  std::string text;
  std::string name;   // field name, empty for blank and label-only lines without a field
  std::string value;  // the text after the label
  int32_t offset = -1;
  int32_t width = 0;
};

// A list view: column captions and rows of cells, every cell already the text shown.
struct ViewTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

}  // namespace lithodex
