/*
 * Builds the views of a data page and of one of its records: the line directory table, a blob page
 * dump, the record header lines and the record view. BuildRecordView fetches the line's first
 * piece, shows its header, dumps its data as raw hex and adds an unpacked dump for plain records.
 * When field definitions are given, it also fetches and decodes the whole record into a structure
 * table and a value table.
 */
#include "reader/view_record.h"

#include <algorithm>
#include <exception>

#include "ods/dsc.h"
#include "ods/page_geometry.h"
#include "ods/record_header.h"
#include "reader/hex_dump.h"
#include "reader/record_decode.h"
#include "reader/record_fetch.h"
#include "reader/view_fields.h"
#include "reader/view_values.h"

namespace lithodex {

namespace {

using K = ViewFieldKind;

constexpr ViewField kRecordHeader[] = {
    {"rhd_transaction ", "rhd_transaction", rhd::transaction, 4, true},
    {"rhd_b_page ", "rhd_b_page", rhd::b_page, 4, true},
    {"rhd_b_line ", "rhd_b_line", rhd::b_line, 2, false},
    {"rhd_flags ", "rhd_flags", rhd::flags, 2, false, K::RecordFlags},
    {"rhd_format ", "rhd_format", rhd::format, 1, false},
};

constexpr ViewField kForwardPointer[] = {
    {"", "", -1, 0, false, K::Blank},
    {"rhdf_f_page ", "rhdf_f_page", rhdf::f_page, 4, true},
    {"rhdf_f_line ", "rhdf_f_line", rhdf::f_line, 2, false},
};

constexpr ViewField kBlobHeader[] = {
    {"", "", -1, 0, false, K::Blank},
    {"blh_lead_page ", "blh_lead_page", blh::lead_page, 4, true},
    {"blh_max_sequence ", "blh_max_sequence", blh::max_sequence, 4, true},
    {"blh_max_segment ", "blh_max_segment", blh::max_segment, 2, false},
    {"blh_flags ", "blh_flags", blh::flags, 2, false},
    {"blh_level ", "blh_level", blh::level, 1, false},
    {"blh_count ", "blh_count", blh::count, 4, true},
    {"blh_length ", "blh_length", blh::length, 4, true},
    {"blh_sub_type ", "blh_sub_type", blh::sub_type, 2, false},
    {"blh_charset ", "blh_charset", blh::charset, 1, false},
    {"blh_unused ", "blh_unused", blh::unused, 1, false},
};

std::string Dump(Bytes bytes, int32_t codePage) {
  return HexDump(bytes.data(), static_cast<int32_t>(bytes.size()), codePage);
}

}  // namespace

// Bounds the line count by the 4-byte entries the page can hold after dpg::rpt, so a dpg_count
// beyond the page never reads past it. A page shorter than dpg::rpt has no lines.
int32_t DataPageLineCount(Bytes page) {
  if (page.size() < static_cast<size_t>(dpg::rpt)) return 0;
  const int32_t count = U16At(page, dpg::count);
  const auto fitting = static_cast<int32_t>((page.size() - dpg::rpt) / 4);
  return std::min(count, fitting);
}

ViewTable RecordListTable(Bytes page) {
  ViewTable table{{"idx", "offs", "len"}, {}};
  const int32_t count = DataPageLineCount(page);
  for (int32_t i = 0; i < count; ++i) {
    const LineEntry e = LineAt(page.data(), i);
    table.rows.push_back({std::to_string(i), std::to_string(e.offset), std::to_string(e.length)});
  }
  return table;
}

std::string BlobPageDump(Bytes page, int32_t codePage) {
  if (page.size() < static_cast<size_t>(blp::data)) return {};
  // blp_length is used only up to the bytes the page holds after blp::data.
  const size_t length = std::min<size_t>(U16At(page, blp::length), page.size() - blp::data);
  return Dump(page.subspan(blp::data, length), codePage);
}

std::vector<ViewLine> RecordHeaderLines(Bytes piece, int32_t& dataStart) {
  std::vector<ViewLine> lines;
  const uint16_t flags = U16At(piece, rhd::flags);
  // dataStart is set before the first table, so a cut header still reports where plain record data
  // would start.
  dataStart = rhd::data;
  if (!AppendViewLines(kRecordHeader, piece, lines)) return lines;
  // An incomplete record carries a forward pointer, so its data begins at rhdf::data. A blob
  // header, checked next, moves the start again to blh::page. If the forward pointer table is cut,
  // the function returns before the blob fields.
  if ((flags & rhd_incomplete) != 0) {
    dataStart = rhdf::data;
    if (!AppendViewLines(kForwardPointer, piece, lines)) return lines;
  }
  if ((flags & rhd_blob) != 0) {
    dataStart = blh::page;
    AppendViewLines(kBlobHeader, piece, lines);
  }
  return lines;
}

std::vector<std::string> StructColumns() {
  return {"id", "name", "type", "length", "sub_type", "pos", "null_flag", "source", "inner_name"};
}

std::vector<std::string> StructRow(const TTableFieldDef& f) {
  return {std::to_string(f.f_id), f.field_name, DtypeName(f.dtype), std::to_string(f.length),
          std::to_string(f.sub_type), std::to_string(f.f_pos), std::to_string(f.null_flag), f.source,
          f.inner_name};
}

std::vector<std::string> StructuredColumns() { return {"idx", "name", "value"}; }

RecordView BuildRecordView(TDbOds& reader, Bytes page, int32_t line, int32_t relationId,
                           const TRelationFieldDefs* fields, int32_t codePage) {
  RecordView view;
  // Captions are set first, so every early return still yields tables with columns and no rows.
  view.structRows.columns = StructColumns();
  view.valueRows.columns = StructuredColumns();
  if (line < 0 || line >= DataPageLineCount(page)) return view;

  FetchedLine fetched;
  FetchLine(page, line, fetched);
  if (fetched.pieceLength <= 0) return view;
  const Bytes piece(fetched.piece.data(), static_cast<size_t>(fetched.pieceLength));
  view.shown = true;
  view.header = RecordHeaderLines(piece, view.dataStart);

  const size_t start = static_cast<size_t>(view.dataStart);
  // A data start at or past the piece end, as with a header-only piece, gives empty data and an
  // empty dump.
  const Bytes data = start < piece.size() ? piece.subspan(start) : Bytes{};
  view.raw = Dump(data, codePage);

  const uint16_t flags = U16At(piece, rhd::flags);
  // Fragment and blob pieces get only the raw dump. Unpacking is tried on other pieces with data
  // and shown only when it produced bytes.
  if ((flags & (rhd_fragment | rhd_blob | rhd_stream_blob)) == 0 && !data.empty()) {
    ByteBuffer unpacked;
    int32_t unpackedLength = 0;
    UnpackRecordData(data, unpacked, unpackedLength);
    if (unpackedLength > 0) view.unpacked = HexDump(unpacked.data(), unpackedLength, codePage);
  }

  if (fields == nullptr) return view;
  try {
    const int32_t count = std::clamp(fields->count, 0, static_cast<int32_t>(fields->fields.size()));
    const uint32_t nullWords = NullFlagWords(static_cast<uint32_t>(count));
    FetchedRecord record;
    FetchRecord(reader, page, line, nullWords, record);
    // Decoding runs only when the record holds more than its null-flag area of 4 bytes per word;
    // otherwise both tables stay empty.
    if (static_cast<int64_t>(4) * nullWords < record.dataLength) {
      const RecordValues values = DecodeRelationRecord(reader, relationId, *fields, record);
      for (int32_t i = 0; i < count; ++i) {
        const TTableFieldDef& f = fields->fields[static_cast<size_t>(i)];
        view.structRows.rows.push_back(StructRow(f));
        const FieldValue none;
        const FieldValue& v = static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : none;
        view.valueRows.rows.push_back({std::to_string(i), f.field_name, ViewValueText(v, codePage)});
      }
    }
  } catch (const std::exception& e) {
    // Any std::exception from fetching or decoding ends the tables where they are and becomes the
    // view's error, while the header and dumps stay.
    view.error = e.what();
  }
  return view;
}

}  // namespace lithodex
