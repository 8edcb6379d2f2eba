// The record views: header lines of every piece kind, value texts, and whole views of the
// lines of a data page of a written database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/catalogue_builder.h"
#include "builder/temp_dir.h"
#include "ods/dsc.h"
#include "ods/record_header.h"
#include "reader/db_ods.h"
#include "reader/view_record.h"
#include "reader/view_values.h"

namespace lithodex {
namespace {

using testing::BlobHeaderFields;
using testing::BlobSpec;
using testing::CatalogueBuilder;
using testing::RecordHeader;
using testing::RowOptions;
using testing::RowRef;
using testing::TempDir;
using testing::UserField;
using testing::Value;

// Keeps only each line's text, so cases compare whole string lists; dataStart is filled by
// RecordHeaderLines and checked on its own.
std::vector<std::string> HeaderTexts(const ByteBuffer& piece, int32_t& dataStart) {
  std::vector<std::string> texts;
  for (const ViewLine& l : RecordHeaderLines(Bytes(piece.data(), piece.size()), dataStart)) texts.push_back(l.text);
  return texts;
}

// The header is written into 40 zeroed bytes before the resize, so a shorter length cuts fields
// off. A length of 9 ends inside rhd_b_line, so only the first two lines can appear.
ByteBuffer Piece(uint16_t flags, size_t length = 40) {
  ByteBuffer piece(40, 0);
  piece[0] = 7;     // rhd_transaction 7
  piece[4] = 0xFF;  // rhd_b_page -1
  piece[5] = 0xFF;
  piece[6] = 0xFF;
  piece[7] = 0xFF;
  piece[8] = 3;  // rhd_b_line 3
  // Flags are stored low byte first: 0x300 puts 0 at byte 10 and 3 at byte 11.
  piece[10] = static_cast<uint8_t>(flags);
  piece[11] = static_cast<uint8_t>(flags >> 8);
  piece[12] = 2;  // rhd_format 2
  piece.resize(length);
  return piece;
}

// Each flags line shows the hex value, then the names of the known set bits, each followed by ",
// ". 0x20 shows two names and 0x8000 shows none. Only rhd_incomplete (0x08) adds a blank line and
// the forward page and line, moving dataStart from 13 to 22.
TEST(ViewRecordHeader, LinesOfEveryPieceKind) {
  struct Case {
    uint16_t flags;
    int32_t dataStart;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> base = {"rhd_transaction 7", "rhd_b_page -1", "rhd_b_line 3"};
  // Builds the expected list: the three fixed lines, the flags line, rhd_format 2, then the case's
  // extra lines.
  auto with = [&](const std::string& flagsLine, std::vector<std::string> tail) {
    std::vector<std::string> all = base;
    all.push_back(flagsLine);
    all.push_back("rhd_format 2");
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const std::vector<Case> cases = {
      {0, 13, with("rhd_flags 0x00 ", {})},
      {rhd_deleted | rhd_incomplete, 22,
       with("rhd_flags 0x09 rhd_deleted, rhd_incomplete, ", {"", "rhdf_f_page 0", "rhdf_f_line 0"})},
      {rhd_stream_blob, 13, with("rhd_flags 0x20 rhd_stream_blob, rhd_delta, ", {})},
      {rhd_gc_active | rhd_uk_modified, 13, with("rhd_flags 0x300 rhd_gc_active, rhd_uk_modified, ", {})},
      {0x8000, 13, with("rhd_flags 0x8000 ", {})},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's flags value.
    SCOPED_TRACE(c.flags);
    int32_t dataStart = 0;
    EXPECT_EQ(HeaderTexts(Piece(c.flags), dataStart), c.expected);
    EXPECT_EQ(dataStart, c.dataStart);
  }
}

// The blob block is read over the same bytes as the record header. Lead page, max sequence, max
// segment, flags and level therefore repeat 7, -1, 3, 0x18 (24) and 2, and dataStart becomes 28
// rather than the 22 of the forward pointer.
TEST(ViewRecordHeader, BlobHeaderBlockWinsTheDataStart) {
  ByteBuffer piece = Piece(rhd_blob | rhd_incomplete);
  piece[16] = 1;  // blh_count 1 (and rhdf_f_page: the same bytes)
  piece[20] = 10;  // blh_length 10 (and rhdf_f_line)
  piece[24] = 1;   // blh_sub_type 1
  piece[26] = 52;  // blh_charset
  int32_t dataStart = 0;
  const std::vector<std::string> texts = HeaderTexts(piece, dataStart);
  const std::vector<std::string> expected = {
      "rhd_transaction 7", "rhd_b_page -1", "rhd_b_line 3", "rhd_flags 0x18 rhd_incomplete, rhd_blob, ",
      "rhd_format 2", "", "rhdf_f_page 1", "rhdf_f_line 10", "", "blh_lead_page 7", "blh_max_sequence -1",
      "blh_max_segment 3", "blh_flags 24", "blh_level 2", "blh_count 1", "blh_length 10", "blh_sub_type 1",
      "blh_charset 52", "blh_unused 0"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(dataStart, 28);
}

// Lines stop where the piece's bytes run out rather than reading past it.
TEST(ViewRecordHeader, ShortPieceShowsWhatItHolds) {
  int32_t dataStart = 0;
  EXPECT_EQ(HeaderTexts(Piece(0, 9), dataStart), (std::vector<std::string>{"rhd_transaction 7", "rhd_b_page -1"}));
  // A forward pointer block that does not fit stops after its blank line.
  const std::vector<std::string> texts = HeaderTexts(Piece(rhd_incomplete, 18), dataStart);
  // Five header lines plus the blank line; an 18-byte piece ends before the forward page at byte
  // 16 can be read whole.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts.back(), "");
}

TEST(ViewValues, TextsOfEveryKind) {
  auto value = [](ValueKind kind) {
    FieldValue v;
    v.kind = kind;
    return v;
  };
  FieldValue small = value(ValueKind::SmallInt);
  small.integer = -5;
  FieldValue big = value(ValueKind::Int64);
  // The minimum is written as -max - 1 because 9223372036854775808 does not fit a signed 64-bit
  // literal.
  big.integer = -9223372036854775807LL - 1;
  FieldValue third = value(ValueKind::Double);
  third.real = 1.0 / 3.0;
  FieldValue tenth = value(ValueKind::Double);
  tenth.real = 0.1;
  FieldValue stamp = value(ValueKind::DateTime);
  stamp.iscDate = 49022;  // 1993-02-04
  // The time counts ten-thousandths of a second: 36000000 per hour, 600000 per minute and 10000
  // per second give 9:05:07.
  stamp.iscTime = 9 * 36000000u + 5 * 600000u + 7 * 10000u;
  FieldValue date = value(ValueKind::Date);
  date.iscDate = 49022;
  FieldValue time = value(ValueKind::Time);
  time.iscTime = 23 * 36000000u + 59 * 600000u;
  FieldValue cyrillic = value(ValueKind::Text);
  cyrillic.bytes = "\xcf\xf0\xe8";  // cp1251
  FieldValue binary = value(ValueKind::Bytes);
  binary.bytes = std::string("\x00\xde\xad", 3);

  const std::vector<std::pair<FieldValue, std::string>> cases = {
      {value(ValueKind::Unassigned), "empty"},
      {value(ValueKind::Null), "NULL"},
      {small, "-5"},
      {big, "-9223372036854775808"},
      {third, "0.333333333333333"},
      {tenth, "0.1"},
      {stamp, "2/04/1993 9:05:07"},
      {date, "2/04/1993"},
      {time, "23:59:00"},
      {cyrillic, "\xd0\x9f\xd1\x80\xd0\xb8"},
      {binary, "00DEAD"},
  };
  // Every value is formatted with charset 1251. The text bytes come back as UTF-8, doubles use at
  // most 15 significant digits, and raw bytes become uppercase hex.
  for (const auto& [v, text] : cases) EXPECT_EQ(ViewValueText(v, 1251), text);
}

TEST(ViewRecordList, RowsPerLineCutAtThePageEnd) {
  ByteBuffer page(64, 0);
  page[22] = 200;  // dpg_count 200, but only 10 entries fit a 64-byte buffer
  page[24] = 0x10;  // line 0: offset 16, length 3
  page[26] = 3;
  const ViewTable table = RecordListTable(Bytes(page.data(), page.size()));
  EXPECT_EQ(table.columns, (std::vector<std::string>{"idx", "offs", "len"}));
  ASSERT_EQ(table.rows.size(), 10u);
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"0", "16", "3"}));
}

// A small database whose relation T has an integer, a varying and a scaled integer, with a
// second format that adds a column.
class ViewRecordDb : public ::testing::Test {
 protected:
  // The rows are added before AddFormat, so they carry format 1 while the relation also has a
  // format with EXTRA. Only full_'s page is read into page_, and View looks up every line there,
  // including the blob record and the empty line.
  void SetUp() override {
    CatalogueBuilder b;
    b.AddUserRelation(128, "T",
                      {UserField{.name = "ID", .dtype = dtype_long},
                       UserField{.name = "NAME", .dtype = dtype_varying, .length = 10, .charset = 52},
                       UserField{.name = "AMOUNT", .dtype = dtype_int64, .scale = -2}});
    full_ = b.AddRow(128, {Value::Int(1), Value::Text("\xcf\xf0\xe8"), Value::Int(1250)});
    nulls_ = b.AddRow(128, {Value::Int(2), Value::Null(), Value::Null()});
    deleted_ = b.AddRow(128, {Value::Int(3), Value::Text("x"), Value::Int(1)}, RowOptions{.flags = rhd_deleted});
    b.AddFormat(128, {UserField{.name = "ID", .dtype = dtype_long},
                      UserField{.name = "NAME", .dtype = dtype_varying, .length = 10, .charset = 52},
                      UserField{.name = "AMOUNT", .dtype = dtype_int64, .scale = -2},
                      UserField{.name = "EXTRA", .dtype = dtype_short}});
    blob_ = b.AddBlob(128, BlobSpec::Text("blob text"));
    empty_ = b.Db().AddEmptyLine(full_.page);
    b.WriteTo(dir_.File("t.fdb"));
    NullProgressSink progress;
    NullRelationListSink relations;
    db_.LoadDatabase(dir_.File("t.fdb"), progress, relations);
    ASSERT_TRUE(db_.ReadPage(full_.page, page_));
    ASSERT_TRUE(db_.RelationToFieldDefs.count(128));
  }

  // Passes exactly one page of bytes. Without fields it stands for the relation chooser set to
  // "All", which gives no field definitions.
  RecordView View(int32_t line, bool withFields = true) {
    const TRelationFieldDefs* fields = withFields ? &db_.RelationToFieldDefs.at(128) : nullptr;
    return BuildRecordView(db_, Bytes(page_.data(), static_cast<size_t>(db_.PageSize())), line, 128, fields, 1251);
  }

  // Gathers cell c of each row, in row order.
  static std::vector<std::string> Column(const ViewTable& t, size_t c) {
    std::vector<std::string> cells;
    for (const auto& row : t.rows) cells.push_back(row[c]);
    return cells;
  }

  TempDir dir_;
  TDbOds db_;
  ByteBuffer page_;
  RowRef full_, nulls_, deleted_;
  Value blob_;
  int32_t empty_ = -1;
};

// A plain piece has a 13-byte header. Four structure rows list the newest format's fields, while
// the values follow the record's own format 1. The AMOUNT cell shows the stored integer 1250, and
// EXTRA, past format 1's end, reads "empty" rather than NULL.
TEST_F(ViewRecordDb, LiveRecordShowsEveryTab) {
  const RecordView v = View(full_.line);
  ASSERT_TRUE(v.shown);
  EXPECT_EQ(v.dataStart, 13);
  EXPECT_EQ(v.header[3].text, "rhd_flags 0x00 ");
  EXPECT_EQ(v.header[4].text, "rhd_format 1");
  EXPECT_FALSE(v.raw.empty());
  EXPECT_FALSE(v.unpacked.empty());
  EXPECT_TRUE(v.error.empty()) << v.error;
  ASSERT_EQ(v.structRows.rows.size(), 4u);
  const std::vector<std::string>& name = v.structRows.rows[1];
  ASSERT_EQ(name.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(name.begin(), name.begin() + 5),
            (std::vector<std::string>{"1", "NAME", "varying", "10", "0"}));
  // Format 1 has no EXTRA: the record ends before it.
  EXPECT_EQ(Column(v.valueRows, 2),
            (std::vector<std::string>{"1", "\xd0\x9f\xd1\x80\xd0\xb8", "1250", "empty"}));
  EXPECT_EQ(Column(v.valueRows, 1), (std::vector<std::string>{"ID", "NAME", "AMOUNT", "EXTRA"}));
}

// Fields stored as null read NULL, unlike EXTRA, which the record never held.
TEST_F(ViewRecordDb, NullFieldsAndMissingRelation) {
  EXPECT_EQ(Column(View(nulls_.line).valueRows, 2), (std::vector<std::string>{"2", "NULL", "NULL", "empty"}));
  // The relation chooser on "All": header and bytes, no structure or values.
  const RecordView all = View(full_.line, false);
  EXPECT_TRUE(all.shown);
  EXPECT_TRUE(all.structRows.rows.empty());
  EXPECT_TRUE(all.valueRows.rows.empty());
}

// Deleted records are still unpacked, but no values are built from them.
TEST_F(ViewRecordDb, RefusedRecordsShowHeaderAndBytesOnly) {
  const RecordView del = View(deleted_.line);
  ASSERT_TRUE(del.shown);
  EXPECT_EQ(del.header[3].text, "rhd_flags 0x01 rhd_deleted, ");
  EXPECT_FALSE(del.unpacked.empty());
  EXPECT_TRUE(del.valueRows.rows.empty());

  // The blob header record: its block, raw bytes from 28, nothing unpacked.
  const RecordView blob = View(blob_.blobRecord % db_.dbb_max_records);
  ASSERT_TRUE(blob.shown);
  EXPECT_EQ(blob.dataStart, 28);
  EXPECT_EQ(blob.header[5].text, "");
  EXPECT_EQ(blob.header[6].text, "blh_lead_page 0");
  EXPECT_FALSE(blob.raw.empty());
  EXPECT_TRUE(blob.unpacked.empty());
  EXPECT_TRUE(blob.valueRows.rows.empty());
}

// An empty line, a line past the page's count and a negative line all leave shown false.
TEST_F(ViewRecordDb, EmptyAndMissingLinesShowNothing) {
  EXPECT_FALSE(View(empty_).shown);
  EXPECT_FALSE(View(5000).shown);
  EXPECT_FALSE(View(-1).shown);
}

}  // namespace
}  // namespace lithodex
