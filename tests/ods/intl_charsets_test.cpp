// Character set names, ids and code pages.
#include <gtest/gtest.h>

#include <string_view>

#include "ods/intl_charsets.h"

namespace lithodex {
namespace {

// Each name or alias must resolve to the listed id, and aliases share the id of their main name:
// "OCTETS" and "BINARY" both give 1, and "ANSI", "LATIN1" and (below) "ISO8859_1" all give 21.
TEST(Charsets, NamesAndAliasesGiveTheirId) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"NONE", 0},       {"OCTETS", 1},     {"BINARY", 1},      {"ASCII7", 2},
      {"UNICODE_FSS", 3}, {"SQL_TEXT", 3},  {"UTF8", 4},        {"UTF-8", 4},
      {"WIN1251", 52},   {"WIN_1251", 52},  {"ANSI", 21},       {"LATIN1", 21},
      {"ISO-8859-2", 22}, {"ISO8859_4", 34}, {"ISO-8859-13", 40}, {"WIN_949", 44},
      {"CYRL", 50},      {"BIG5", 56},      {"UTF-16", 61},     {"UTF32", 62},
      {"KOI8R", 63},     {"WIN_1258", 65},  {"GB18030", 69},
  };
  for (const auto& [name, want] : cases) {
    // Seeded with -5 so that a lookup which returns true without writing the id fails the equality
    // check.
    int32_t id = -5;
    ASSERT_TRUE(CharsetIdByName(name, id)) << name;
    EXPECT_EQ(id, want) << name;
  }
}

// Lookup matches whole names exactly: other letter case, surrounding spaces, the empty name and
// bare prefixes such as "UTF" all fail.
TEST(Charsets, LookupIsExact) {
  for (std::string_view name : {"win1251", "Win1251", "WIN1251 ", " WIN1251", "", "UTF", "ISO8859"}) {
    int32_t id = -5;
    EXPECT_FALSE(CharsetIdByName(name, id)) << '"' << name << '"';
    // A failed lookup must leave the out-parameter as it was.
    EXPECT_EQ(id, -5);
  }
}

// The table column is the raw CharsetCodePages entry and the text column is what
// CharsetTextCodePage returns. They differ only where the table holds -1: ids 3 and 4 give 65001
// as text, while 61 and 62 give 0.
TEST(Charsets, CodePagesByIdAndTheTextCodePage) {
  struct Case {
    int32_t id, table, text;
  };
  const Case cases[] = {
      {0, 0, 0},          {1, 0, 0},          {2, 20127, 20127},   {3, -1, 65001},
      {4, -1, 65001},     {5, 0, 0},          {7, 0, 0},           {9, 737, 737},
      {19, 0, 0},         {21, 28591, 28591}, {23, 28593, 28593},  {24, 0, 0},
      {34, 28594, 28594}, {39, 28599, 28599}, {40, 1257, 1257},    {43, 0, 0},
      {45, 852, 852},     {50, 1251, 1251},   {52, 1251, 1251},    {56, 0, 0},
      {60, 1257, 1257},   {61, -1, 0},        {62, -1, 0},         {63, 20866, 20866},
      {64, 21866, 21866}, {65, 1258, 1258},   {69, 0, 0},
  };
  for (const Case& c : cases) {
    // CharsetCodePages is indexed directly, so only in-range ids are used here; out-of-range ids
    // go only through CharsetTextCodePage below.
    EXPECT_EQ(CharsetCodePages[c.id], c.table) << c.id;
    EXPECT_EQ(CharsetTextCodePage(c.id), c.text) << c.id;
  }
  // Negative ids and ids at or past the end of the table give 0 rather than an entry.
  EXPECT_EQ(CharsetTextCodePage(-1), 0);
  EXPECT_EQ(CharsetTextCodePage(70), 0);
  EXPECT_EQ(CharsetTextCodePage(1 << 30), 0);
}

TEST(Charsets, MainNames) {
  EXPECT_EQ(CharsetMainName(52), "WIN1251");
  EXPECT_EQ(CharsetMainName(21), "ISO8859_1");
  EXPECT_EQ(CharsetMainName(3), "UNICODE_FSS");
  EXPECT_EQ(CharsetMainName(0), "NONE");
  // Id 7 lies in a gap of the id range, so it has no main name and yields the empty string, as
  // out-of-range ids do.
  EXPECT_EQ(CharsetMainName(7), "");   // an id without a name
  EXPECT_EQ(CharsetMainName(70), "");
  EXPECT_EQ(CharsetMainName(-1), "");
  // Every named id reads back through its main name; only the gaps of the id range are unnamed.
  for (int32_t id = 0; id < kCharsetCount; ++id) {
    // The unnamed ids are 7, 8, 20, 24 to 33 and 41 to 43; every other id below kCharsetCount must
    // have a name.
    const bool gap = id == 7 || id == 8 || id == 20 || (id >= 24 && id <= 33) ||
                     (id >= 41 && id <= 43);
    const std::string_view name = CharsetMainName(id);
    EXPECT_EQ(name.empty(), gap) << id;
    if (name.empty()) continue;
    int32_t back = -1;
    // The round trip shows that the main name is itself an accepted lookup key for the same id.
    EXPECT_TRUE(CharsetIdByName(name, back) && back == id) << name;
  }
}

}  // namespace
}  // namespace lithodex
