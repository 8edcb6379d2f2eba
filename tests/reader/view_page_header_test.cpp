// Golden lines of the page header view for every page kind, and the edge cases of the value
// rule (signedness, widths, packed log page layout).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/view_page_header.h"

namespace lithodex {
namespace {

constexpr size_t kPageSize = 4096;

// A run of raw bytes to write into a page at a fixed offset.
struct Poke {
  size_t offset;
  std::vector<uint8_t> bytes;  // little-endian as stored
};

// Builds a zeroed page with the type at byte 0, the flags at byte 1 and a fixed checksum at bytes
// 2 and 3. It then writes each poke in order, so a later poke overwrites an earlier one at the
// same offset.
ByteBuffer MakePage(int8_t type, uint8_t flags, const std::vector<Poke>& pokes) {
  ByteBuffer page(kPageSize, 0);
  page[0] = static_cast<uint8_t>(type);
  page[1] = flags;
  page[2] = 0x39;  // checksum 12345
  page[3] = 0x30;
  for (const Poke& p : pokes) {
    for (size_t i = 0; i < p.bytes.size(); ++i) page[p.offset + i] = p.bytes[i];
  }
  return page;
}

// Keeps only each view line's text, the part the golden lists compare.
std::vector<std::string> Texts(const ByteBuffer& page) {
  std::vector<std::string> texts;
  for (const ViewLine& line : PageHeaderLines(Bytes(page.data(), page.size()))) texts.push_back(line.text);
  return texts;
}

// The lines every page kind begins with, ending in a blank line; the default flags text keeps its
// trailing space.
std::vector<std::string> Common(const std::string& type, const std::string& flags = "0x00 ") {
  return {"type: " + type, "flags: " + flags, "checksum: 12345", "generation: 0", "pag_scn: 0", ""};
}

// Appends a kind's own lines, then the blank line and the "PIP: used" line that every expected
// view ends with.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  a.push_back("");
  a.push_back("PIP: used");
  return a;
}

struct PageCase {
  const char* name;
  ByteBuffer page;
  std::vector<std::string> expected;
};

TEST(ViewPageHeader, EveryPageKind) {
  // Pokes are little-endian: {0x34, 0x12} is 0x1234, 4660. The 32-bit fields print signed
  // (0xFFFFFFFF as -1, 0xFFFFFFFE as -2, 0x80000000 as -2147483648), while these kinds' 16-bit and
  // 8-bit fields print unsigned (0xFFFF as 65535, 0x800B as 32779, 255). Data flags 3 name orphan
  // and full; b-tree flags 4 name large.
  const std::vector<PageCase> cases = {
      {"undefined", MakePage(0, 0, {}), Join(Common("0 Undefined page"), {})},
      {"header", MakePage(1, 0, {{16, {0x00, 0x10}}, {18, {0x0B, 0x80}}, {20, {3, 0, 0, 0}}, {62, {2, 0}}, {66, {102, 0}}}),
       Join(Common("1 The database header page"),
            {"hdr_page_size: 4096", "hdr_PAGES 3", "hdr_ods_version: 32779", "hdr_ods_minor: 2", "hdr_end: 102"})},
      {"pip", MakePage(2, 0, {{16, {0xFF, 0xFF, 0xFF, 0xFF}}}),
       Join(Common("2 The Page Inventory Page (PIP)"), {"pip_min: -1"})},
      {"tip", MakePage(3, 0, {{16, {0x10, 0x27, 0, 0}}}),
       Join(Common("3 Transaction Inventory Page (TIP)"), {"tip_next: 10000"})},
      {"pointer",
       MakePage(4, 0, {{16, {1, 0, 0, 0}}, {20, {0xFF, 0xFF, 0xFF, 0xFF}}, {24, {3, 0}}, {26, {0x80, 0}},
                       {28, {0xFF, 0xFF}}, {30, {0x34, 0x12}}}),
       Join(Common("4 Pointer Page"), {"ppg_sequence: 1", "ppg_next: -1", "ppg_count: 3", "ppg_relation: 128",
                                       "ppg_min_space: 65535", "ppg_max_space: 4660"})},
      {"data", MakePage(5, 3, {{16, {0x2C, 0x01, 0, 0}}, {20, {0x81, 0}}, {22, {2, 0}}}),
       Join(Common("5 Data Page", "0x03  orphan  full "), {"dpg_sequence: 300", "dpg_relation: 129", "dpg_count: 2"})},
      {"index root", MakePage(6, 0, {{16, {5, 0}}, {18, {2, 0}}}),
       Join(Common("6 Index Root Page"), {"irt_relation: 5", "irt_count: 2"})},
      {"b-tree",
       MakePage(7, 4, {{16, {9, 0, 0, 0}}, {20, {0xFE, 0xFF, 0xFF, 0xFF}}, {24, {7, 0, 0, 0}}, {28, {0x80, 0}},
                       {30, {100, 0}}, {32, {255}}, {33, {200}}}),
       Join(Common("7 Index B-Tree Page", "0x04  large "),
            {"btr_sibling: 9", "btr_left_sibling: -2", "btr_prefix_total: 7", "btr_relation: 128", "btr_length: 100",
             "btr_id: 255", "btr_level: 200"})},
      {"blob", MakePage(8, 0, {{16, {0x10, 0, 0, 0}}, {20, {2, 0, 0, 0}}, {24, {0xE4, 0x0F}}}),
       Join(Common("8 Blob Page"), {"blp_lead_page: 16", "blp_sequence: 2", "blp_length: 4068"})},
      {"generator",
       MakePage(9, 0, {{16, {1, 0, 0, 0}}, {20, {0, 0, 0, 0x80}}, {24, {1, 0}}, {26, {2, 0}}, {28, {3, 0}}, {30, {0xFF, 0xFF}}}),
       Join(Common("9 Generator Page"), {"gpg_sequence: 1", "gpg_waste1: -2147483648", "gpg_waste2: 1", "gpg_waste3: 2",
                                         "gpg_waste4: 3", "gpg_waste5: 65535"})},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(c.page), c.expected);
  }
}

TEST(ViewPageHeader, CommonLinesFollowTheValueRule) {
  // All 32 bits of pag_generation set print as -1; pag_scn above 2^31 prints negative.
  const ByteBuffer page = MakePage(5, 0, {{4, {0xFF, 0xFF, 0xFF, 0xFF}}, {8, {0, 0, 0, 0x80}}});
  const std::vector<std::string> texts = Texts(page);
  EXPECT_EQ(texts[3], "generation: -1");
  EXPECT_EQ(texts[4], "pag_scn: -2147483648");
  // Flags other than the three named bits appear only in the hexadecimal value.
  EXPECT_EQ(Texts(MakePage(0, 0xF0, {}))[1], "flags: 0xF0 ");
  // 7 sets all three named bits, 1 orphan, 2 full and 4 large, and each name follows the hex
  // value.
  EXPECT_EQ(Texts(MakePage(0, 7, {}))[1], "flags: 0x07  orphan  full  large ");
}

TEST(ViewPageHeader, TypeWithoutANameHasNoKindLines) {
  // Types 11 and -1 have no name and no kind lines, so the type line is just the number and a
  // space. The type byte is read signed, so 0xFF prints as -1.
  for (const int8_t type : {int8_t{11}, int8_t{-1}}) {
    const std::vector<std::string> texts = Texts(MakePage(type, 0, {}));
    const std::vector<std::string> expected = Join(Common(std::to_string(type) + " "), {});
    EXPECT_EQ(texts, expected);
  }
}

TEST(ViewPageHeader, LogPageIsBytePacked) {
  // Control points of 14 bytes: log_cp_2 at 34, log_file at 48, log_next_page at 62,
  // the stamp at 74, log_free at 82, log_end at 98.
  const ByteBuffer page = MakePage(
      10, 0,
      {{16, {1, 0, 0, 0}},
       {20, {1, 0, 0, 0}}, {24, {2, 0, 0, 0}}, {28, {3, 0, 0, 0}}, {32, {0xFF, 0xFF}},
       {34, {4, 0, 0, 0}}, {38, {5, 0, 0, 0}}, {42, {6, 0, 0, 0}}, {46, {7, 0}},
       {48, {8, 0, 0, 0}}, {52, {9, 0, 0, 0}}, {56, {10, 0, 0, 0}}, {60, {11, 0}},
       {62, {0x2A, 0, 0, 0}}, {66, {0x2B, 0, 0, 0}}, {70, {0x2C, 0, 0, 0}},
       {74, {0xAA, 0x3A, 0, 0}}, {78, {0, 0, 0, 0}},  // 15018: 12/30/1899 00:00:00
       {98, {0x34, 0x12}}});
  // Each control point is three 4-byte values and one 2-byte value, each on its own indented line.
  // Here the 2-byte 0xFFFF of log_cp_1 prints -1, unlike the unsigned 16-bit fields of other
  // kinds. The stamp holds day 15018 and time 0, and log_free lists its four indices before their
  // values.
  const std::vector<std::string> expected = Join(
      Common("10 Write Ahead Log page"),
      {"log_flags: 1", "log_cp_1:", "  : 1", "  : 2", "  : 3", "  : -1", "log_cp_2:", "  : 4", "  : 5", "  : 6",
       "  : 7", "log_file:", "  : 8", "  : 9", "  : 10", "  : 11", "log_next_page: 42", "log_mod_tip: 43",
       "log_mod_tid: 44", "12/30/1899 00:00:00", "log_free: [0, 1, 2, 3] = 0, 0, 0, 0", "log_end: 4660"});
  EXPECT_EQ(Texts(page), expected);
}

// Each view line also names its field and records the byte offset and width it was read from.
TEST(ViewPageHeader, LinesCarryTheirByteRanges) {
  const ByteBuffer page = MakePage(10, 0, {{62, {7, 0, 0, 0}}});
  const std::vector<ViewLine> lines = PageHeaderLines(Bytes(page.data(), page.size()));
  auto find = [&](const std::string& name) {
    for (const ViewLine& l : lines) {
      if (l.name == name) return l;
    }
    return ViewLine{};
  };
  EXPECT_EQ(find("pag_checksum").offset, 2);
  EXPECT_EQ(find("pag_checksum").width, 2);
  EXPECT_EQ(find("log_next_page").offset, 62);
  EXPECT_EQ(find("log_next_page").value, "7");
  // log_cp_2 starts at 34, and its fourth value follows three 4-byte ones: 34 + 12 = 46.
  EXPECT_EQ(find("log_cp_2[3]").offset, 46);
  // log_free spans four 4-byte values, 16 bytes.
  EXPECT_EQ(find("log_free").width, 16);
  EXPECT_EQ(find("log_end").offset, 98);
  EXPECT_EQ(lines.back().offset, -1);  // "PIP: used" shows no bytes
}

}  // namespace
}  // namespace lithodex
