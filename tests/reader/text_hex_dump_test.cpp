#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reader/hex_dump.h"

namespace lithodex {
namespace {

TEST(TextHexDump, EmptyInputs) {
  const uint8_t byte = 0x41;
  EXPECT_EQ(HexDump(nullptr, 5, 1252), "");
  EXPECT_EQ(HexDump(&byte, 0, 1252), "");
  EXPECT_EQ(HexDump(&byte, -1, 1252), "");
}

TEST(TextHexDump, LineShapes) {
  std::vector<uint8_t> letters;
  for (uint8_t b = 0x41; b <= 0x51; ++b) letters.push_back(b);  // A..Q

  const std::string fullLine =
      "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50   |  ABCDEFGHIJKLMNOP\r\n";
  EXPECT_EQ(HexDump(letters.data(), 16, 1252), fullLine);
  EXPECT_EQ(HexDump(letters.data(), 17, 1252), fullLine + "51   |  Q\r\n");
}

TEST(TextHexDump, CharacterColumn) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t codePage;
    std::string expected;
  };
  const Case cases[] = {
      // Control and C1 bytes show as "?", 127 and the upper range go through the code page.
      {{0x00, 0x1F, 0x80, 0xBF}, 1252, "00 1F 80 BF   |  ????\r\n"},
      {{0x7F, 0xC0, 0xFF}, 1252, "7F C0 FF   |  \x7F\xC3\x80\xC3\xBF\r\n"},
      {{0xC0, 0xFF, 0x20}, 1251, "C0 FF 20   |  \xD0\x90\xD1\x8F \r\n"},
      // Per-line conversion: a UTF-8 sequence is valid only when its bytes are all >= 192.
      {{0xC3, 0xA9}, 65001, "C3 A9   |  ??\r\n"},
      // An unusable code page leaves the character column empty.
      {{0x41}, 0, "41   |  \r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HexDump(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.codePage), c.expected)
        << c.expected;
}

TEST(TextHexDump, WholePage) {
  std::vector<uint8_t> page(4096);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  const std::string dump = HexDump(page.data(), static_cast<int32_t>(page.size()), 1251);
  size_t lines = 0;
  for (size_t at = dump.find("\r\n"); at != std::string::npos; at = dump.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 256u);
  EXPECT_EQ(dump.substr(0, 48), "00 07 0E 15 1C 23 2A 31 38 3F 46 4D 54 5B 62 69 ");
}

}  // namespace
}  // namespace lithodex
