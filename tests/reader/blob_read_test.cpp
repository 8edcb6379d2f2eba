// A blob's whole content at each level, segmented and stream, damaged page lists, and the
// values blob fields decode to by sub-type.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "builder/record_builder.h"
#include "reader/blob_read.h"
#include "reader/record_decode.h"
#include "record_test_db.h"

namespace lithodex {
namespace {

using testing::BlobSpec;
using testing::DbBuilder;
using testing::DbOptions;
using testing::OpenedDb;

// The relation id under test; 130 is also the low byte, 0x82, of the stored id in the ReadBlobId
// test.
constexpr int32_t kRel = 130;

// Repeats the alphabet from first: character i is first + i % 26, so Letters(30) runs a to z and
// then a to d.
std::string Letters(size_t n, char first = 'a') {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

DbOptions SmallPages() {
  DbOptions o;
  o.pageSize = 1024;
  return o;
}

// A 1024-byte-page database with one data page, sequence 0, for kRel. db is declared first because
// dataPage's initializer uses it. Each Add stores one line and returns that line's record number.
struct BlobDb {
  DbBuilder db{SmallPages()};
  int32_t dataPage = db.AddDataPage(kRel, 0);
  int32_t Add(const ByteBuffer& piece) { return db.RecordNumber(0, db.AddLine(dataPage, Bytes(piece.data(), piece.size()))); }
  // Writes the blob's pages through the builder and stores its header piece as the line.
  int32_t Add(const BlobSpec& content) { return Add(testing::WriteBlob(db, content)); }
};

BlobSpec Segmented(std::vector<std::string> segments, int level) {
  BlobSpec b;
  b.segments = std::move(segments);
  b.level = level;
  return b;
}

BlobSpec Stream(std::string content, int level) {
  BlobSpec b;
  b.isStream = true;
  b.stream = std::move(content);
  b.level = level;
  return b;
}

TEST(ReadBlob, WholeContentAtEveryLevel) {
  struct Case {
    const char* name;
    BlobSpec content;
    std::string expected;
  };
  const std::string big = Letters(2500);
  // Going by the damaged-blob case below, a 1024-byte page carries 996 bytes of blob, so this
  // content spans 301 pages.
  const std::string huge = Letters(300 * 996 + 17, 'A');  // more pages than one pointer page lists
  std::vector<std::string> hugeSegments;  // a segment holds at most 65535 bytes
  // Chunks of 60000 bytes stay under the segment limit; the last chunk is shorter.
  for (size_t at = 0; at < huge.size(); at += 60000) hugeSegments.push_back(huge.substr(at, 60000));
  const std::vector<Case> cases = {
      {"level 0, three segments", Segmented({"abc", "", "defg"}, 0), "abcdefg"},
      {"level 0, stream", Stream(std::string("xyz\x00\x01", 5), 0), std::string("xyz\x00\x01", 5)},
      {"level 1, segments across pages", Segmented({big.substr(0, 1200), big.substr(1200)}, 1), big},
      {"level 1, stream", Stream(big, 1), big},
      {"level 2, segments", Segmented(hugeSegments, 2), huge},
      {"level 2, stream", Stream(huge, 2), huge},
  };
  // Each case builds a fresh database, so blob pages from one case never meet another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlobDb b;
    const int32_t number = b.Add(c.content);
    OpenedDb o(b.db);
    o.Register(kRel, b.dataPage);
    BlobPlace place;
    BlobContent blob;
    // On success ReadBlob fills place with where the header line lies and blob with the level,
    // content and any damage.
    ASSERT_TRUE(ReadBlob(o.reader, BlobId{kRel, number}, place, blob));
    EXPECT_EQ(blob.level, c.content.level);
    EXPECT_FALSE(blob.truncated) << blob.damage;
    EXPECT_EQ(blob.content.size(), c.expected.size());
    EXPECT_TRUE(blob.content == c.expected);
    // The place is the data page holding the header line, not a blob page.
    EXPECT_EQ(place.page, b.dataPage);
  }
}

TEST(ReadBlob, DamagedBlobsAreCutNeverOverread) {
  // A level-1 blob one of whose pages is free in the inventory: the others still count.
  {
    BlobDb b;
    const std::string big = Letters(2500);
    const int32_t number = b.Add(Stream(big, 1));
    // Going by this test, the builder puts the first blob page right after the data page.
    const int32_t firstBlobPage = b.dataPage + 1;
    b.db.MarkFree(firstBlobPage);
    OpenedDb o(b.db);
    o.Register(kRel, b.dataPage);
    BlobPlace place;
    BlobContent blob;
    ASSERT_TRUE(ReadBlob(o.reader, BlobId{kRel, number}, place, blob));
    EXPECT_TRUE(blob.truncated);
    // The freed page's 996 bytes are dropped and the remaining 1504 are kept, with the blob marked
    // truncated.
    EXPECT_EQ(blob.content, big.substr(996));
  }
  // A segment longer than the data, a header shorter than 28 bytes, an unknown level.
  BlobDb b;
  // Segments are a two-byte little-endian length and then the bytes: "hi" fits, but the second
  // segment claims 16 bytes and only "abc" remains, so reading stops at "hiabc".
  const std::string tail = std::string("\x02\x00hi\x10\x00" "abc", 9);
  const int32_t overrun = b.Add(testing::BlobHeaderPiece(0, 1, 0, 0x10, 18, {}, Bytes(reinterpret_cast<const uint8_t*>(tail.data()), tail.size())));
  ByteBuffer shortHeader = testing::BlobHeaderPiece(0, 1, 0, 0x10, 0, {}, {});
  // Cut to 20 bytes, below the 28-byte blob header, which yields an empty and truncated blob
  // rather than a failure.
  shortHeader.resize(20);
  const int32_t cut = b.Add(shortHeader);
  // An unknown level is an exception, not a false return.
  const int32_t level5 = b.Add(testing::BlobHeaderPiece(5, 1, 0, 0x10, 0, {}, {}));
  OpenedDb o(b.db);
  o.Register(kRel, b.dataPage);
  BlobPlace place;
  BlobContent blob;
  ASSERT_TRUE(ReadBlob(o.reader, BlobId{kRel, overrun}, place, blob));
  EXPECT_TRUE(blob.truncated);
  EXPECT_EQ(blob.content, "hiabc");
  ASSERT_TRUE(ReadBlob(o.reader, BlobId{kRel, cut}, place, blob));
  EXPECT_TRUE(blob.truncated);
  EXPECT_TRUE(blob.content.empty());
  try {
    ReadBlob(o.reader, BlobId{kRel, level5}, place, blob);
    ADD_FAILURE() << "no error for level 5";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "blob level is 5");
  }
  // Ids that lead nowhere.
  EXPECT_FALSE(ReadBlob(o.reader, BlobId{kRel + 1, overrun}, place, blob));        // above MaxRelation
  EXPECT_FALSE(ReadBlob(o.reader, BlobId{kRel, 40}, place, blob));                 // line beyond dpg_count
  EXPECT_FALSE(ReadBlob(o.reader, BlobId{kRel, o.reader.dbb_max_records}, place, blob));  // no data page 1
}

// The fourth stored byte, 0x01, becomes bit 32 of the record number rather than part of the
// relation id: 0x82 gives relation 130, and bytes 4 to 7 add 16, making 2^32 + 16.
TEST(ReadBlobId, FortyBitRecordNumber) {
  const uint8_t stored[8] = {0x82, 0x00, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00};
  const BlobId id = ReadBlobId(stored);
  EXPECT_EQ(id.relationId, 130);
  EXPECT_EQ(id.recordNumber, (int64_t{1} << 32) + 16);
}

TEST(DecodeField, BlobValuesBySubType) {
  BlobDb b;
  const std::string rows = Letters(30);
  const int32_t number = b.Add(Segmented({"hello ", "world"}, 0));
  const int32_t sixBlob = b.Add(Segmented({rows}, 0));
  OpenedDb o(b.db);
  o.Register(kRel, b.dataPage);
  // Builds the 8-byte stored id: the relation little-endian in bytes 0 to 3, the record number in
  // bytes 4 to 7.
  auto id = [](int32_t rel, int32_t rec) {
    ByteBuffer d(8, 0);
    for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(rel >> (8 * i));
    for (int i = 0; i < 4; ++i) d[4 + i] = static_cast<uint8_t>(rec >> (8 * i));
    return d;
  };
  struct Case {
    bool user;
    int16_t subType;
    ValueKind kind;
    std::string bytes;
  };
  // For a user blob of sub_type 2 the value is this text: relation 130, sequence 0, the data page
  // and the line, where line = number % dbb_max_records.
  const std::string description = "isc_blob_blr at r 130 s 0 p " + std::to_string(b.dataPage) + " r " +
                                   std::to_string(number % o.reader.dbb_max_records);
  // User fields decode sub_type 1 as text, 2 as the description above and others as bytes. System
  // fields decode 1 as text and 2 as bytes, while sub_type 0 gives Null.
  const std::vector<Case> cases = {
      {true, 1, ValueKind::Text, "hello world"},
      {true, 0, ValueKind::Bytes, "hello world"},
      {true, -3, ValueKind::Bytes, "hello world"},
      {true, 2, ValueKind::Text, description},
      {false, 1, ValueKind::Text, "hello world"},
      {false, 2, ValueKind::Bytes, "hello world"},
      {false, 0, ValueKind::Null, ""},
  };
  const ByteBuffer stored = id(kRel, number);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.user) + " " + std::to_string(c.subType));
    const FieldValue v = DecodeField(o.reader, c.user, c.subType, 8, 17, Bytes(stored.data(), 8), 0);
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.bytes, c.bytes);
    // blobDescription is set only for a user field of sub_type 2.
    EXPECT_EQ(v.blobDescription, c.user && c.subType == 2);
  }
  const ByteBuffer six = id(kRel, sixBlob);
  const FieldValue v = DecodeField(o.reader, false, 6, 8, 17, Bytes(six.data(), 8), 0);
  ASSERT_EQ(v.kind, ValueKind::ByteRows);
  ASSERT_EQ(v.rows.size(), 2u);  // 30 bytes: the last 6 are no row
  // Two rows from 30 bytes leave 12 bytes per row, so row 1 starts at Letters index 12, which is
  // 'm'.
  EXPECT_EQ(v.rows[1][0], 'm');
  // Relation 135 was never registered, so its blob decodes to Null.
  const ByteBuffer unknown = id(kRel + 5, number);
  EXPECT_EQ(DecodeField(o.reader, true, 1, 8, 17, Bytes(unknown.data(), 8), 0).kind, ValueKind::Null);
}

}  // namespace
}  // namespace lithodex
