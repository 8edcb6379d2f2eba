// The record views of a data page: the line list, and for one line its header, raw and
// unpacked bytes, the relation's field structure and the decoded values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ods/bytes.h"
#include "reader/catalogue_types.h"
#include "reader/view_table.h"

namespace lithodex {

class TDbOds;

// Lines of the line array that lie inside the page; dpg_count beyond that is cut.
int32_t DataPageLineCount(Bytes page);

// Columns "idx", "offs", "len": one row per line of a data page.
ViewTable RecordListTable(Bytes page);

// The data bytes of a blob page as a hex dump (blp_length cut to the page).
std::string BlobPageDump(Bytes page, int32_t codePage);

// Header lines of a record piece: the record header, then the forward pointer block of an
// incomplete record and the blob header block of a blob. `dataStart` receives where the data
// begins (13, 22 or 28).
std::vector<ViewLine> RecordHeaderLines(Bytes piece, int32_t& dataStart);

// Columns "id", "name", "type", "length", "sub_type", "pos", "null_flag", "source", "inner_name".
std::vector<std::string> StructColumns();
std::vector<std::string> StructRow(const TTableFieldDef& field);
// Columns "idx", "name", "value".
std::vector<std::string> StructuredColumns();

struct RecordView {
  bool shown = false;  // false for an empty line: every view stays empty
  std::vector<ViewLine> header;
  int32_t dataStart = 0;
  std::string raw;       // hex dump of the bytes after the header
  std::string unpacked;  // hex dump of the unpacked bytes; empty when the piece is not unpacked
  ViewTable structRows;  // columns always set; rows only when the relation has fields
  ViewTable valueRows;
  std::string error;  // a decoding error, for the log; the rows so far stay
};

// One line of `page` (a data page read with ReadPage) as the record views show it. `fields`
// null leaves the structure and value rows empty (the relation chooser on "All").
RecordView BuildRecordView(TDbOds& reader, Bytes page, int32_t line, int32_t relationId,
                           const TRelationFieldDefs* fields, int32_t codePage);

}  // namespace lithodex
