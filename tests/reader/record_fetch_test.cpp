// From a line of a data page to unpacked record data: packing, header flags, fragment chains,
// and every kind of damage that must stay inside the page, the piece and the packed data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/record_builder.h"
#include "ods/page_types.h"
#include "ods/record_header.h"
#include "reader/record_fetch.h"
#include "record_test_db.h"

namespace lithodex {
namespace {

using testing::DbBuilder;
using testing::OpenedDb;
using testing::RecordHeader;

// Each int is truncated to its low byte, so the byte lists can use plain numbers.
ByteBuffer B(std::initializer_list<int> bytes) {
  ByteBuffer b;
  for (const int x : bytes) b.push_back(static_cast<uint8_t>(x));
  return b;
}

// `whole` reports whether the packed input ended cleanly. `length` receives the number of bytes
// produced, and the string is taken from that many bytes of `out`.
std::string Unpacked(const ByteBuffer& packed, bool& whole) {
  ByteBuffer out;
  int32_t length = -1;
  whole = UnpackRecordData(Bytes(packed.data(), packed.size()), out, length);
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(length));
}

TEST(UnpackRecordData, RunsAndCutRuns) {
  struct Case {
    const char* name;
    ByteBuffer packed;
    std::string expected;
    bool whole;
  };
  // A positive control byte n copies n literal bytes, and a negative one, as a signed byte,
  // repeats the next byte -n times. For example, 0x03 copies "ABC" and 0xFD (-3) writes three
  // blanks. 0x80 is -128.
  const std::vector<Case> cases = {
      {"literal then repeat", B({0x03, 0x41, 0x42, 0x43, 0xFD, 0x20}), "ABC   ", true},
      {"0x80 repeats 128 times", B({0x80, 0x41}), std::string(128, 'A'), true},
      {"zero control byte produces nothing", B({0x00, 0x01, 0x41, 0x00}), "A", true},
      {"literal run past the end is cut", B({0x05, 0x41, 0x42}), "AB", false},
      {"repeat without its byte is cut", B({0x01, 0x41, 0xFE}), "A", false},
      {"empty input", B({}), "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool whole = false;
    EXPECT_EQ(Unpacked(c.packed, whole), c.expected);
    EXPECT_EQ(whole, c.whole);
  }
}

// One data page in memory, lines placed by hand.
struct HandPage {
  // Pieces are placed downward from the page end, each offset rounded down to a multiple of 4. A
  // 20-byte first piece lands at (1024 - 20) & ~3 = 1004. Only the low byte of the line count is
  // written back.
  ByteBuffer page = ByteBuffer(1024, 0);
  uint16_t top = 1024;
  int32_t Add(const ByteBuffer& piece) {
    const int32_t line = LoadU16(page.data() + dpg::count);
    top = static_cast<uint16_t>((top - piece.size()) & ~3u);
    std::copy(piece.begin(), piece.end(), page.begin() + top);
    SetEntry(line, top, static_cast<uint16_t>(piece.size()));
    page[dpg::count] = static_cast<uint8_t>(line + 1);
    return line;
  }
  void SetEntry(int32_t line, uint16_t offset, uint16_t length) {
    // Each line-index entry is 4 bytes at dpg::rpt: a 16-bit little-endian offset, then a 16-bit
    // length.
    uint8_t* e = page.data() + dpg::rpt + 4 * line;
    e[0] = static_cast<uint8_t>(offset);
    e[1] = static_cast<uint8_t>(offset >> 8);
    e[2] = static_cast<uint8_t>(length);
    e[3] = static_cast<uint8_t>(length >> 8);
  }
  Bytes View() const { return Bytes(page.data(), page.size()); }
};

ByteBuffer Record(uint16_t flags, const ByteBuffer& packed, uint8_t format = 1) {
  RecordHeader h;
  h.flags = flags;
  h.format = format;
  return testing::RecordPiece(h, Bytes(packed.data(), packed.size()));
}

// Null-flag word 0, then "ABCD".
const ByteBuffer kPacked = B({0xFC, 0x00, 0x04, 'A', 'B', 'C', 'D'});

TEST(FetchRecord, HeaderFlagsDecideWhetherALineIsARecord) {
  struct Case {
    uint16_t flags;
    bool delivered;
  };
  // Flags that make a line something other than a live record suppress the data, but flags and
  // format are still reported.
  const std::vector<Case> cases = {
      {0, true},
      {rhd_deleted, false},
      {rhd_chain, false},
      {rhd_fragment, false},
      {rhd_blob, false},
      {rhd_damaged, false},
      {rhd_gc_active, false},
      // The prior version is a delta; this one is whole and live.
      {rhd_delta, true},
      {rhd_large, true},
      {rhd_uk_modified, true},
  };
  TDbOds reader;
  FetchedRecord rec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    HandPage p;
    const int32_t line = p.Add(Record(c.flags, kPacked, 7));
    // kPacked unpacks as 0xFC (-4) giving four zero bytes, then 0x04 copying "ABCD", 8 bytes in
    // all. The fourth argument is the null-word count, as the two-word case below shows.
    FetchRecord(reader, p.View(), line, 1, rec);
    EXPECT_EQ(rec.dataLength, c.delivered ? 8 : 0);
    EXPECT_EQ(rec.flags, c.flags);
    EXPECT_EQ(rec.format, 7);
    EXPECT_FALSE(rec.damaged);
    if (c.delivered) {
      ASSERT_EQ(rec.nullFlags.size(), 1u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data.data()) + 4, 4), "ABCD");
    }
  }
}

TEST(FetchRecord, DamagedLinesStayInsideThePage) {
  TDbOds reader;
  FetchedRecord rec;
  HandPage p;
  const int32_t good = p.Add(Record(0, kPacked));
  // Entry reaching past the page end.
  const int32_t past = p.Add(Record(0, kPacked));
  // Offset 1000 plus length 100 ends at 1100, past the 1024-byte page.
  p.SetEntry(past, 1000, 100);
  // Piece shorter than a record header.
  const int32_t shortPiece = p.Add(B({1, 2, 3, 4, 5}));
  // Unpacked data shorter than the null-flag area it was asked with.
  const int32_t shortData = p.Add(Record(0, B({0x02, 0x01, 0x02})));
  // Fragmented head whose forward pointer does not fit its 16 bytes.
  const int32_t cutHeader = p.Add(Record(rhd_incomplete, B({0x01, 0x41})));

  FetchRecord(reader, p.View(), good, 1, rec);
  EXPECT_EQ(rec.dataLength, 8);
  EXPECT_FALSE(rec.damaged);

  FetchRecord(reader, p.View(), past, 1, rec);
  EXPECT_EQ(rec.dataLength, 0);
  EXPECT_TRUE(rec.damaged);

  FetchRecord(reader, p.View(), shortPiece, 1, rec);
  EXPECT_EQ(rec.dataLength, 0);
  EXPECT_TRUE(rec.damaged);

  // Two null words need 8 bytes, but 0x02 unpacks only 2. The 2 bytes are kept, the record is
  // marked damaged, and both null words read as 0.
  FetchRecord(reader, p.View(), shortData, 2, rec);
  EXPECT_EQ(rec.dataLength, 2);
  EXPECT_TRUE(rec.damaged);
  EXPECT_EQ(rec.nullFlags, (std::vector<uint32_t>{0, 0}));

  FetchRecord(reader, p.View(), cutHeader, 1, rec);
  EXPECT_EQ(rec.dataLength, 0);
  EXPECT_TRUE(rec.damaged);

  // A line at or past dpg_count and a negative line are no record, and no damage.
  FetchRecord(reader, p.View(), 40, 1, rec);
  EXPECT_EQ(rec.dataLength, 0);
  FetchRecord(reader, p.View(), -1, 1, rec);
  EXPECT_EQ(rec.dataLength, 0);

  FetchedLine fl;
  // An entry reaching past the page yields an empty piece. The good line's expected piece length
  // is 13 header bytes plus the 7 packed bytes.
  FetchLine(p.View(), past, fl);
  EXPECT_EQ(fl.pieceLength, 0);
  FetchLine(p.View(), good, fl);
  EXPECT_EQ(fl.pieceLength, 13 + static_cast<int32_t>(kPacked.size()));
}

// A record of 3 x 100 literal bytes split into three pieces over two pages.
struct ChainDb {
  // The record is one zero null word followed by 300 letters cycling a to z, 304 bytes. Its packed
  // form is split at 101 and 150 bytes, with the rest in a third piece, over first, second,
  // second. The pointer page serves as a target that is not a data page.
  DbBuilder db;
  int32_t first = 0, second = 0, pointer = 0;
  std::vector<int32_t> lines;
  ByteBuffer data;
  ByteBuffer packed;
  ChainDb() {
    first = db.AddDataPage(130, 0);
    second = db.AddDataPage(130, 1);
    pointer = db.AddPointerPage(130, 0, {});
    data.assign(4, 0);
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>('a' + i % 26));
    packed = testing::PackRecordData(Bytes(data.data(), data.size()));
    const std::vector<int32_t> pages = {first, second, second};
    const std::vector<size_t> sizes = {101, 150};  // a run spans the first two pieces
    RecordHeader h;
    lines = testing::AddFragmentedRecord(db, pages, h, Bytes(packed.data(), packed.size()), sizes);
  }
  // Rewrites the forward pointer of the piece at (page, line).
  void Point(int32_t page, int32_t line, int32_t toPage, uint16_t toLine) {
    auto p = db.Page(page);
    const uint16_t offset = LoadU16(p.data() + dpg::rpt + 4 * line);
    for (int i = 0; i < 4; ++i) p[offset + rhdf::f_page + i] = static_cast<uint8_t>(toPage >> (8 * i));
    p[offset + rhdf::f_line] = static_cast<uint8_t>(toLine);
    p[offset + rhdf::f_line + 1] = static_cast<uint8_t>(toLine >> 8);
  }
};

// Fetches with exactly one page of bytes and one null word. The ASSERT only leaves this helper, so
// callers go on with `rec` as it stands.
void FetchHead(OpenedDb& o, int32_t page, int32_t line, FetchedRecord& rec) {
  ByteBuffer buf;
  ASSERT_TRUE(o.reader.ReadPage(page, buf));
  FetchRecord(o.reader, Bytes(buf.data(), static_cast<size_t>(o.reader.PageSize())), line, 1, rec);
}

// All three pieces are joined before unpacking, because a run spans the first boundary, and the
// result must equal the 304 original bytes.
TEST(FetchRecord, FragmentsAreJoinedAndUnpackedAsOneStream) {
  ChainDb c;
  OpenedDb o(c.db);
  FetchedRecord rec;
  FetchHead(o, c.first, c.lines[0], rec);
  EXPECT_FALSE(rec.damaged) << rec.damage;
  EXPECT_EQ(rec.pieces, 3);
  ASSERT_EQ(rec.dataLength, static_cast<int32_t>(c.data.size()));
  EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), rec.data.begin()));
  // The tail fragment is not a record of its own.
  ByteBuffer buf;
  ASSERT_TRUE(o.reader.ReadPage(c.second, buf));
  FetchRecord(o.reader, Bytes(buf.data(), static_cast<size_t>(o.reader.PageSize())), c.lines[2], 1, rec);
  EXPECT_EQ(rec.dataLength, 0);
}

TEST(FetchRecord, BrokenChainsDropTheRecordAndSayWhy) {
  struct Case {
    const char* name;
    int32_t toPage;  // -1: the first data page, -2: the second, -3: the pointer page
    uint16_t toLine;
  };
  const std::vector<Case> cases = {
      {"line beyond dpg_count", -2, 40},
      {"pointer page", -3, 0},
      {"page outside the file", 100000, 0},
      {"back to the middle piece", -2, 0xFFFF},  // toLine patched below to the middle's line
  };
  // A fresh ChainDb per case keeps each patched pointer from affecting the others.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ChainDb c;
    const int32_t to = k.toPage == -1 ? c.first : k.toPage == -2 ? c.second : k.toPage == -3 ? c.pointer : k.toPage;
    if (k.toLine == 0xFFFF) {
      // The middle piece pointing at itself forms a loop, which the fetch must detect and end with
      // damage rather than follow forever.
      c.Point(c.second, c.lines[1], c.second, static_cast<uint16_t>(c.lines[1]));  // middle points at itself
    } else {
      c.Point(c.first, c.lines[0], to, k.toLine);
    }
    OpenedDb o(c.db);
    FetchedRecord rec;
    FetchHead(o, c.first, c.lines[0], rec);
    EXPECT_EQ(rec.dataLength, 0);
    EXPECT_TRUE(rec.damaged);
    EXPECT_FALSE(rec.damage.empty());
  }
}

// A plain piece reports nextPage -1. A fragment head carries its forward pointer (77, 3) beside
// its data, and a deleted piece yields no data.
TEST(UnwrapPiece, DataPartAndForwardPointer) {
  TDbOds reader;
  UnwrappedPiece out;
  const ByteBuffer plain = Record(0, B({0x01, 0x41}));
  UnwrapPiece(reader, Bytes(plain.data(), plain.size()), out);
  EXPECT_EQ(out.dataLength, 2);
  EXPECT_EQ(out.nextPage, -1);

  RecordHeader h;
  h.flags = rhd_incomplete;
  const ByteBuffer packed = B({0x01, 0x42});
  const ByteBuffer head = testing::FragmentPiece(h, 77, 3, Bytes(packed.data(), packed.size()));
  UnwrapPiece(reader, Bytes(head.data(), head.size()), out);
  EXPECT_EQ(out.dataLength, 2);
  EXPECT_EQ(out.data[1], 0x42);
  EXPECT_EQ(out.nextPage, 77);
  EXPECT_EQ(out.nextLine, 3);

  const ByteBuffer deleted = Record(rhd_deleted, B({0x01, 0x41}));
  UnwrapPiece(reader, Bytes(deleted.data(), deleted.size()), out);
  EXPECT_EQ(out.dataLength, 0);
}

}  // namespace
}  // namespace lithodex
