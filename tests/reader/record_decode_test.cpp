// Walking unpacked record data with a field list, and reading it as its record format says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/record_builder.h"
#include "ods/dsc.h"
#include "ods/ods_version.h"
#include "reader/db_ods.h"
#include "reader/log.h"
#include "support/log_capture.h"
#include "reader/record_decode.h"
#include "record_test_db.h"

namespace lithodex {
namespace {

using testing::LogCapture;

// Writes little-endian and first grows the buffer with zeros when it is too short. Put32 and Put64
// build on it, low half first, so any of them can extend a buffer.
void Put16(ByteBuffer& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(ByteBuffer& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
void Put64(ByteBuffer& b, size_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// Builds a fetched record whose null flags are the first `nullWords` 32-bit words of the data
// itself. A word the data cannot fully hold reads as 0, so a short buffer gives non-null flags
// rather than an out-of-range read.
FetchedRecord Rec(const ByteBuffer& data, uint32_t nullWords) {
  FetchedRecord r;
  r.data = data;
  r.dataLength = static_cast<int32_t>(data.size());
  r.nullWords = nullWords;
  for (uint32_t w = 0; w < nullWords; ++w) r.nullFlags.push_back(w * 4 + 4 <= data.size() ? LoadU32(data.data() + 4 * w) : 0);
  return r;
}

TTableFieldDef Field(int16_t dtype, int16_t length, int16_t scale = 0) {
  TTableFieldDef f;
  f.dtype = dtype;
  f.length = length;
  f.scale = scale;
  return f;
}

// The alignment table is chosen by version: anything below ODS_11_0 gets the ODS 10 table.
// Decoding offsets depend on this, so both fields must be set together.
void UseOds(TDbOds& reader, uint16_t ods) {
  reader.CurrODS = ods;
  reader.PCurrAlignment = ods < ODS_11_0 ? &TypeAlignmentsOds10 : &TypeAlignmentsOds11;
}

TEST(DecodeUserRecord, WalkOffsetsInBothStructureFamilies) {
  // short, varying(5), double, timestamp; the double is null but keeps its room.
  struct Case {
    uint16_t ods;
    std::vector<int32_t> offsets;
    int32_t length;
  };
  // The first field starts at 4, after one null-flag word, and the varying field at 6 takes 2
  // count bytes plus 5. The two families differ only from the double onward, 16 against 20, and
  // that gap carries through to the record lengths.
  const std::vector<Case> cases = {{ODS_11_0, {4, 6, 16, 24}, 32}, {ODS_10_0, {4, 6, 20, 28}, 36}};
  TRelationFieldDefs fields;
  fields.fields[0] = Field(dtype_short, 2);
  fields.fields[1] = Field(dtype_varying, 5);
  fields.fields[2] = Field(dtype_double, 8);
  fields.fields[3] = Field(dtype_timestamp, 8);
  fields.count = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ods);
    TDbOds reader;
    UseOds(reader, c.ods);
    ByteBuffer data(static_cast<size_t>(c.length), 0);
    // Bit 2 of the first null-flag word marks field 2 as null.
    data[0] = 0x04;  // field 2 null
    // -7 is stored as its 16-bit two's complement, which the SmallInt decode must sign-extend
    // back.
    Put16(data, 4, static_cast<uint16_t>(-7));
    Put16(data, 6, 2);
    data[8] = 'A';
    data[9] = 'B';
    // The null double is filled with all-ones bytes, so a Null result must come from the flag and
    // not from its contents.
    Put64(data, static_cast<size_t>(c.offsets[2]), 0xFFFFFFFFFFFFFFFFull);
    Put32(data, static_cast<size_t>(c.offsets[3]), 15018);
    // The test expects `real` to be the time as a fraction of a day: 36000000 / 864000000 = 1/24.
    Put32(data, static_cast<size_t>(c.offsets[3]) + 4, 36000000);  // 01:00
    const RecordValues v = DecodeUserRecord(reader, fields, Rec(data, 1));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].kind, ValueKind::SmallInt);
    EXPECT_EQ(v[0].integer, -7);
    EXPECT_EQ(v[1].kind, ValueKind::Text);
    EXPECT_EQ(v[1].bytes, "AB");
    EXPECT_EQ(v[2].kind, ValueKind::Null);
    EXPECT_EQ(v[3].kind, ValueKind::DateTime);
    EXPECT_EQ(v[3].iscDate, 15018);
    EXPECT_EQ(v[3].iscTime, 36000000u);
    EXPECT_DOUBLE_EQ(v[3].real, 1.0 / 24);
    // The null double still has its offset recorded, which shows the walk advances past null
    // fields.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v[i].dataOffset, c.offsets[i]) << i;

    // Data that ends inside the list leaves the rest Unassigned, not Null.
    const RecordValues cut = DecodeUserRecord(reader, fields, Rec(ByteBuffer(data.begin(), data.begin() + 12), 1));
    EXPECT_EQ(cut[1].kind, ValueKind::Text);
    EXPECT_EQ(cut[2].kind, ValueKind::Unassigned);
    EXPECT_EQ(cut[3].kind, ValueKind::Unassigned);
  }
}

// One buffer holds every case. The date sits at 0, the time at 4, CHAR(5) at 8..12, a varying
// count at 13..14, and "wxyz!?" at 15..20, 21 bytes in all.
TEST(DecodeField, ScalarsTextAndCutFields) {
  TDbOds reader;
  ByteBuffer data;
  Put32(data, 0, static_cast<uint32_t>(-3));       // date: 1858-11-14
  Put32(data, 4, 12345);                            // time
  data.insert(data.end(), {'a', 'b', ' ', ' ', ' '});  // CHAR(5)
  Put16(data, 13, 9);                                // varying count 9 > declared 4
  data.insert(data.end(), {'w', 'x', 'y', 'z', '!', '?'});
  const Bytes d(data.data(), data.size());
  struct Case {
    const char* name;
    int16_t dtype;
    int32_t length;
    int32_t offset;
    ValueKind kind;
    std::string bytes;
    bool truncated;
  };
  // Traced: the varying count 9 exceeds its declared 4, so only "wxyz" is taken and marked
  // truncated. CHAR(10) at 15 finds 6 bytes and keeps them, truncated. A long at 19 has 2 bytes
  // left and an int64 at 16 has 5, so both become Null and truncated.
  const std::vector<Case> cases = {
      {"date", dtype_sql_date, 4, 0, ValueKind::Date, "", false},
      {"time", dtype_sql_time, 4, 4, ValueKind::Time, "", false},
      {"char keeps its blanks", dtype_text, 5, 8, ValueKind::Text, "ab   ", false},
      {"varying count past its room", dtype_varying, 4, 13, ValueKind::Text, "wxyz", true},
      {"char past the data is cut", dtype_text, 10, 15, ValueKind::Text, "wxyz!?", true},
      {"long past the data", dtype_long, 4, 19, ValueKind::Null, "", true},
      {"int64 past the data", dtype_int64, 8, 16, ValueKind::Null, "", true},
      {"cstring is not decoded", dtype_cstring, 4, 0, ValueKind::Null, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldValue v = DecodeField(reader, true, 0, c.length, c.dtype, d, c.offset);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.bytes, c.bytes);
    EXPECT_EQ(v.truncated, c.truncated);
    EXPECT_EQ(v.dataOffset, c.offset);
  }
  // -3 was written as an unsigned 32-bit word and must come back signed.
  EXPECT_EQ(DecodeField(reader, true, 0, 4, dtype_sql_date, d, 0).iscDate, -3);
  EXPECT_EQ(DecodeField(reader, true, 0, 4, dtype_sql_time, d, 4).iscTime, 12345u);
}

// A relation now: ID INTEGER, NAME VARCHAR(10), QTY INTEGER (was SMALLINT), PRICE
// NUMERIC(9,3) (was scale 2), NOTE INTEGER (added since), TOTAL (made computed).
TRelationFieldDefs CurrentFields() {
  // Field 3 now has scale -3, and ids 4 and 6 have no bytes in the older format below.
  TRelationFieldDefs f;
  f.fields[0] = Field(dtype_long, 4);
  f.fields[1] = Field(dtype_varying, 10);
  f.fields[2] = Field(dtype_long, 4);
  f.fields[3] = Field(dtype_long, 4, -3);
  f.fields[4] = Field(dtype_long, 4);
  f.fields[5] = Field(dtype_long, 4);
  f.fields[6] = Field(dtype_long, 4);  // id 6: a column dropped and re-added
  f.count = 7;
  return f;
}

// Builds one format entry. In the formats below, all-zero entries stand for fields the format does
// not hold, and offset 0 stands for a computed field.
TFormatField Fmt(uint8_t dtype, uint16_t length, uint32_t offset, int8_t scale = 0) {
  TFormatField f;
  f.dtype = dtype;
  f.length = length;
  f.offset = offset;
  f.scale = scale;
  return f;
}

// Old-format bytes are read at that format's offsets and types, then converted to the current
// definitions. For example, the short -5 becomes Integer -5, and 12345 at scale -2 becomes 123450
// at scale -3, multiplied by 10.
TEST(DecodeUserRecord, OlderRecordFormats) {
  TDbOds reader;
  UseOds(reader, ODS_11_2);
  // The old format: ID at 8, NAME (12 bytes with its count) at 12, QTY short at 24, PRICE
  // long scale -2 at 28, TOTAL stored at 32, id 6 dropped; NOTE did not exist.
  TRecordFormat old = {Fmt(dtype_long, 4, 8),  Fmt(dtype_varying, 12, 12), Fmt(dtype_short, 2, 24),
                       Fmt(dtype_long, 4, 28, -2), Fmt(0, 0, 0),          Fmt(dtype_long, 4, 32),
                       Fmt(0, 0, 0)};
  ByteBuffer data(36, 0);
  Put32(data, 8, 42);
  Put16(data, 12, 3);
  std::memcpy(data.data() + 14, "abc", 3);
  Put16(data, 24, static_cast<uint16_t>(-5));
  Put32(data, 28, 12345);  // 123.45
  Put32(data, 32, 99);
  // A record fetched with the current count (1 word) whose flags say nothing is null: the
  // format's own null flags are the record's first word, where TOTAL (bit 5) is null.
  data[0] = 0x20;
  FetchedRecord rec = Rec(data, 1);
  rec.nullFlags = {0};
  const RecordValues v = DecodeUserRecord(reader, CurrentFields(), rec, &old);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[0].kind, ValueKind::Integer);
  EXPECT_EQ(v[0].integer, 42);
  EXPECT_EQ(v[1].bytes, "abc");
  EXPECT_EQ(v[2].kind, ValueKind::Integer);  // widened to today's type
  EXPECT_EQ(v[2].integer, -5);
  EXPECT_EQ(v[3].integer, 123450);  // 123.450 at today's scale
  EXPECT_EQ(v[4].kind, ValueKind::Unassigned);  // no bytes in the old format
  EXPECT_EQ(v[5].kind, ValueKind::Null);
  EXPECT_EQ(v[6].kind, ValueKind::Unassigned);
  EXPECT_EQ(v[1].dataOffset, 12);

  // A newer format where TOTAL is computed (offset 0), and one that is shorter than the list.
  TRecordFormat computed = old;
  // The flag byte is cleared, so TOTAL's Null here comes from offset 0 alone.
  computed[5].offset = 0;
  data[0] = 0;
  const RecordValues c = DecodeUserRecord(reader, CurrentFields(), Rec(data, 1), &computed);
  EXPECT_EQ(c[5].kind, ValueKind::Null);
  // Only two entries remain, so field 1 still decodes at offset 12 and every field past the
  // format's end is Unassigned.
  const TRecordFormat shortFormat(old.begin(), old.begin() + 2);
  const RecordValues s = DecodeUserRecord(reader, CurrentFields(), Rec(data, 1), &shortFormat);
  EXPECT_EQ(s[1].bytes, "abc");
  EXPECT_EQ(s[2].kind, ValueKind::Unassigned);
}

// Formats 3 and 4 of relation 200 are not registered, so each record is decoded with the field
// list (the long at 4 gives 7). One log line is written per missing pair: 3, 3, 4 give two.
TEST(DecodeRelationRecord, MissingFormatFallsBackToTheFieldListLoggedOnce) {
  LogCapture log;
  TDbOds reader;
  UseOds(reader, ODS_11_2);
  TRelationFieldDefs fields;
  fields.fields[0] = Field(dtype_long, 4);
  fields.count = 1;
  ByteBuffer data(8, 0);
  Put32(data, 4, 7);
  FetchedRecord rec = Rec(data, 1);
  for (const uint8_t format : {3, 3, 4}) {
    rec.format = format;
    const RecordValues v = DecodeRelationRecord(reader, 200, fields, rec);
    EXPECT_EQ(v[0].integer, 7);
  }
  EXPECT_EQ(log.lines.size(), 2u);
  // Once format 5 is registered, its short at 4 is decoded and widened to the field list's long,
  // and no further log line is written.
  reader.RelationFormats[{200, 5}] = {Fmt(dtype_short, 2, 4)};
  rec.format = 5;
  EXPECT_EQ(DecodeRelationRecord(reader, 200, fields, rec)[0].kind, ValueKind::Integer);
  EXPECT_EQ(log.lines.size(), 2u);
}

// A system record is decoded by field kind. The r_id short at 4 gives 131, and the undefined kind
// 250 is logged and left Unassigned. The description blob reference at 8..15 points at a piece of
// level 3, and that error stops the walk, so field 3 stays Unassigned.
TEST(DecodeSystemRecord, UndefinedKindsAndErrorsAreLogged) {
  using testing::DbBuilder;
  DbBuilder db;
  const int32_t dataPage = db.AddDataPage(5, 0);
  const ByteBuffer piece = testing::BlobHeaderPiece(3, 1, 0, 0x10, 0, {}, {});
  const int32_t line = db.AddLine(dataPage, Bytes(piece.data(), piece.size()));
  testing::OpenedDb o(db);
  o.Register(5, dataPage);
  LogCapture log;
  TRelationDefs rel;
  rel.fld_count = 4;
  rel.fields[0].kind = fld_r_id;
  rel.fields[1].kind = static_cast<TFieldTypes>(250);  // no definition
  rel.fields[2].kind = fld_description;                // a blob of level 3
  rel.fields[3].kind = fld_r_id;
  ByteBuffer data(24, 0);
  Put16(data, 4, 131);
  Put32(data, 8, 5);
  Put32(data, 12, static_cast<uint32_t>(line));
  const RecordValues v = DecodeSystemRecord(o.reader, rel, Rec(data, 1));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].integer, 131);
  EXPECT_EQ(v[1].kind, ValueKind::Unassigned);
  EXPECT_EQ(v[2].kind, ValueKind::Null);  // set before the error
  EXPECT_EQ(v[3].kind, ValueKind::Unassigned);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "type 250 not found in SysFieldDefs");
  EXPECT_EQ(log.lines[1], "blob level is 3at rec 2 type 17");
}

}  // namespace
}  // namespace lithodex
