/*
 * Checks the code-page text conversions between UTF-16, code-page bytes and UTF-8. The tests cover
 * which code page numbers are accepted, empty output for unknown ones, round trips in every
 * direction, "?" for anything that cannot be converted, composition of combining marks, the
 * process-wide ANSI code page, and a long input. Each expectation prints the code page or the
 * bytes of the failing case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "reader/codepage.h"

namespace lithodex {
namespace {

TEST(TextCodePage, KnownCodePagesAreValid) {
  for (int32_t cp : {437, 850, 866, 1250, 1251, 1252, 1258, 20127, 20866, 21866, 28591, 28599, 65001})
    EXPECT_TRUE(IsValidCodePage(cp)) << cp;
  for (int32_t cp : {0, -1, 1, 1200, 99999}) EXPECT_FALSE(IsValidCodePage(cp)) << cp;
}

// Every conversion returns empty for an unknown code page rather than throwing or falling back to
// another page.
TEST(TextCodePage, InvalidCodePageGivesEmptyResults) {
  for (int32_t cp : {0, -1, 12345}) {
    EXPECT_EQ(WideToCodePage(u"abc", cp), "") << cp;
    EXPECT_EQ(CodePageToWide("abc", cp), u"") << cp;
    EXPECT_EQ(CodePageToUtf8("abc", cp), "") << cp;
    EXPECT_EQ(Utf8ToCodePage("abc", cp), "") << cp;
    // out starts as "x", so a failed append must leave existing text untouched rather than clear
    // or partly extend it.
    std::string out = "x";
    EXPECT_FALSE(AppendCodePageToUtf8(out, "abc", cp));
    EXPECT_EQ(out, "x");
  }
}

TEST(TextCodePage, Conversions) {
  struct Case {
    int32_t codePage;
    std::u16string wide;
    std::string bytes;
  };
  const Case cases[] = {
      {1251, u"Привет, world", "\xCF\xF0\xE8\xE2\xE5\xF2, world"},
      {1252, u"caf\u00E9 \u20AC", "caf\xE9 \x80"},
      {20866, u"\u0416", "\xF6"},
      {28595, u"\u0416", "\xB6"},
      {65001, u"\u00E9\u20AC\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {1252, u"plain ASCII \x01\x7F", "plain ASCII \x01\x7F"},
  };
  // Each case runs four ways: wide to bytes, bytes to wide, and both again through UTF-8. The
  // UTF-8 paths must therefore agree with the direct ones.
  for (const Case& c : cases) {
    EXPECT_EQ(WideToCodePage(c.wide, c.codePage), c.bytes) << c.codePage;
    EXPECT_EQ(CodePageToWide(c.bytes, c.codePage), c.wide) << c.codePage;
    EXPECT_EQ(Utf8ToWide(CodePageToUtf8(c.bytes, c.codePage)), c.wide) << c.codePage;
    EXPECT_EQ(Utf8ToCodePage(WideToUtf8(c.wide), c.codePage), c.bytes) << c.codePage;
  }
}

TEST(TextCodePage, UnmappableAndInvalidBecomeQuestionMarks) {
  struct Case {
    int32_t codePage;
    std::u16string wide;
    std::string bytes;
  };
  // Characters the code page cannot hold; a surrogate pair is one character.
  const Case toCodePage[] = {
      {1252, u"a\u0416b", "a?b"},
      {1252, u"\U0001F600!", "?!"},
      {1251, u"\u00E9", "?"},
      {20127, u"caf\u00E9", "caf?"},
      {65001, std::u16string(u"x") + char16_t(0xD800) + u"y", "x?y"},  // lone surrogate
  };
  for (const Case& c : toCodePage) EXPECT_EQ(WideToCodePage(c.wide, c.codePage), c.bytes) << c.bytes;

  // Bytes the code page does not define, broken or cut UTF-8.
  const Case toWide[] = {
      {1252, u"a?b", "a\x81" "b"},
      {20127, u"?A", "\xC0" "A"},
      {65001, u"?A", "\xFF" "A"},
      {65001, u"A?", "A\xE2\x82"},
      {65001, u"???", "\xED\xA0\x80"},  // an encoded surrogate is not UTF-8; each byte is rejected
  };
  for (const Case& c : toWide) EXPECT_EQ(CodePageToWide(c.bytes, c.codePage), c.wide) << c.codePage;
  // Utf8ToCodePage treats bad UTF-8 input the same way: the stray byte becomes one "?".
  EXPECT_EQ(Utf8ToCodePage("a\xFF" "b", 1252), "a?b");
}

TEST(TextCodePage, CodePageWithoutAsciiKeepsItsOwnTable) {
  // 864 puts the Arabic percent sign where ASCII has "%": no plain copy may skip the table.
  ASSERT_TRUE(IsValidCodePage(864));
  EXPECT_EQ(CodePageToWide("5%", 864), u"5\u066A");
}

TEST(TextCodePage, DecomposedLettersArePrecomposed) {
  struct Case {
    int32_t codePage;
    std::u16string wide;
    std::string bytes;
  };
  const Case cases[] = {
      {1252, u"e\u0301t\u00E9", "\xE9t\xE9"},
      {1250, u"C\u030Cesky", "\xC8" "esky"},
      {1251, u"\u0418\u0306", "\xC9"},                    // Й
      {1258, u"e\u0302\u0301", "\xEA\xEC"},              // ế: ê and the code page's own acute
      {1252, u"q\u0301", "q?"},                           // no composed letter: mark stays, unmapped
      {65001, u"e\u0301", "\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(WideToCodePage(c.wide, c.codePage), c.bytes) << c.bytes;
}

TEST(TextCodePage, AnsiCodePage) {
  // 1252 is the starting ANSI code page. The test sets it back at the end because the setting is
  // shared by every later test in the process.
  EXPECT_EQ(AnsiCodePage(), 1252);
  SetAnsiCodePage(1251);
  EXPECT_EQ(AnsiCodePage(), 1251);
  SetAnsiCodePage(1252);
}

TEST(TextCodePage, LongTextRoundTrips) {
  std::u16string wide;
  // 5000 characters, every third one Cyrillic. In 1251 each maps to one byte, so the byte count
  // must equal the character count.
  for (int i = 0; i < 5000; ++i) wide += (i % 3 == 0) ? u'\u0416' : u'z';
  const std::string bytes = WideToCodePage(wide, 1251);
  ASSERT_EQ(bytes.size(), wide.size());
  EXPECT_EQ(CodePageToWide(bytes, 1251), wide);
  EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
}

}  // namespace
}  // namespace lithodex
