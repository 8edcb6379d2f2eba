// Names and values as the scripts write them, and the engine's reading of them back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "export/sql_identifiers.h"
#include "export/sql_values.h"

namespace lithodex {
namespace {

// A name is written plain only in upper-case letters, digits, '$' and '_', starting with a letter,
// and only when it is not a name like DATE or POSITION. Any other name is double-quoted with inner
// double quotes doubled, and the empty name writes "".
TEST(SqlIdentifier, PlainOnlyWhenTheEngineReadsItAsTheSameName) {
  const struct {
    const char* name;
    const char* written;
  } kCases[] = {
      {"CUSTOMER", "CUSTOMER"},     {"RDB$X_1", "RDB$X_1"},   {"DATE", "\"DATE\""},
      {"value", "\"value\""},       {"Name", "\"Name\""},     {"1ST", "\"1ST\""},
      {"_X", "\"_X\""},             {"A B", "\"A B\""},       {"SAY\"HI", "\"SAY\"\"HI\""},
      {"POSITION", "\"POSITION\""}, {"NAME", "NAME"},         {"", "\"\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(SqlIdentifier(c.name), c.written) << c.name;
}

// Single quotes are doubled inside the literal. SafeFileName turns '/', '\', ':' and control bytes
// into '_', turns the names . and .. into underscores, and gives "_" for an empty name.
TEST(SqlIdentifier, StringLiteralAndFileNameStayInside) {
  EXPECT_EQ(SqlStringLiteral("O'Brien"), "'O''Brien'");
  EXPECT_EQ(SafeFileName("A/B\\C:D"), "A_B_C_D");
  EXPECT_EQ(SafeFileName(".."), "__");
  EXPECT_EQ(SafeFileName("."), "_");
  EXPECT_EQ(SafeFileName(""), "_");
  EXPECT_EQ(SafeFileName(std::string("T\x01X", 3)), "T_X");
}

ValueTarget Target(int16_t dtype) {
  ValueTarget t;
  t.dtype = dtype;
  return t;
}

FieldValue Kind(ValueKind k) {
  FieldValue v;
  v.kind = k;
  return v;
}

// By the expected texts, target 16 writes date and time, 14 the date only, 15 the time only, and
// 17 writes bytes as a hex literal.
TEST(RenderValue, ByKindAndColumnType) {
  FieldValue integer = Kind(ValueKind::Integer);
  integer.integer = -42;
  FieldValue text = Kind(ValueKind::Text);
  text.bytes = "O'Brien  ";
  FieldValue stamp = Kind(ValueKind::DateTime);
  stamp.iscDate = 55991;  // 2012-03-05
  // iscTime counts tenths of milliseconds: 7:08:09 is 25689 seconds, and times 10000 that gives
  // this value.
  stamp.iscTime = ((7 * 60 + 8) * 60 + 9) * 10000;
  FieldValue stampFraction = stamp;
  // The 1234 extra units show as ".1234"; a whole second writes no fraction at all.
  stampFraction.iscTime += 1234;
  FieldValue date = Kind(ValueKind::Date);
  date.iscDate = 55991;
  FieldValue time = Kind(ValueKind::Time);
  // 59 seconds and 5 units write as four fraction digits, giving '0:00:59.0005'.
  time.iscTime = 10000 * 59 + 5;
  FieldValue bytes = Kind(ValueKind::Bytes);
  bytes.bytes = std::string("\xDE\xAD\x00\x01", 4);

  // Null and Unassigned both write NULL, whatever the target.
  EXPECT_EQ(RenderValue(Kind(ValueKind::Null), Target(9)), "NULL");
  EXPECT_EQ(RenderValue(Kind(ValueKind::Unassigned), Target(9)), "NULL");
  EXPECT_EQ(RenderValue(integer, Target(9)), "-42");
  // Trailing spaces stay in the literal.
  EXPECT_EQ(RenderValue(text, Target(1)), "'O''Brien  '");
  EXPECT_EQ(RenderValue(stamp, Target(16)), "'3/05/2012 7:08:09'");
  EXPECT_EQ(RenderValue(stampFraction, Target(16)), "'3/05/2012 7:08:09.1234'");
  EXPECT_EQ(RenderValue(stamp, Target(14)), "'3/05/2012'");
  EXPECT_EQ(RenderValue(stamp, Target(15)), "'7:08:09'");
  EXPECT_EQ(RenderValue(date, Target(14)), "'3/05/2012'");
  EXPECT_EQ(RenderValue(time, Target(15)), "'0:00:59.0005'");
  EXPECT_EQ(RenderValue(bytes, Target(17)), "x'DEAD0001'");
  EXPECT_THROW(RenderValue(Kind(ValueKind::ByteRows), Target(17)), ValueRenderError);

  // A scaled target writes the integer as a decimal: -42 with scale -2 gives -0.42.
  ValueTarget scaled = Target(9);
  scaled.scaled = true;
  scaled.scale = -2;
  EXPECT_EQ(RenderValue(integer, scaled), "-0.42");

  // A day number of 5000000 throws instead of writing a date.
  FieldValue farDate = date;
  farDate.iscDate = 5000000;
  EXPECT_THROW(RenderValue(farDate, Target(14)), ValueRenderError);
}

// No rounding, even at int64's minimum. A positive scale appends zeros, so 7 with scale 1 gives
// 70, and zero with scale -2 keeps its two decimals.
TEST(RenderValue, ScaledNumbersAreExact) {
  const struct {
    int64_t v;
    int scale;
    const char* written;
  } kCases[] = {
      {12345, -2, "123.45"}, {-5, -2, "-0.05"}, {0, -2, "0.00"},      {7, 0, "7"},
      {7, 1, "70"},          {1, -4, "0.0001"}, {std::numeric_limits<int64_t>::min(), -2, "-92233720368547758.08"},
  };
  for (const auto& c : kCases) EXPECT_EQ(RenderScaled(c.v, c.scale), c.written) << c.v;
}

// What the engine makes of our double literals: a decimal mantissa and exponent read with one
// rounding, or an integer times powers of two.
double EngineReads(const std::string& literal) {
  // A CAST literal reads its integer mantissa and then applies one ldexp for each POWER(2E0, n)
  // factor in turn. Any other literal is read by strtod with a single rounding.
  if (literal.rfind("CAST(", 0) == 0) {
    double v = static_cast<double>(std::strtoll(literal.c_str() + 5, nullptr, 10));
    // 11 is the length of "POWER(2E0, ", so atoi starts at the exponent.
    for (size_t at = literal.find("POWER(2E0, "); at != std::string::npos; at = literal.find("POWER(2E0, ", at + 1)) {
      v = std::ldexp(v, std::atoi(literal.c_str() + at + 11));
    }
    return v;
  }
  return std::strtod(literal.c_str(), nullptr);
}

TEST(RenderDouble, ShortDecimalWhereExactOtherwisePowersOfTwo) {
  // A decimal form is written when it reads back exactly, as 12345E-2 does. Otherwise the literal
  // is the integer mantissa times powers of two, as for 1/3.
  EXPECT_EQ(RenderDouble(123.45), "12345E-2");
  EXPECT_EQ(RenderDouble(0.1), "1E-1");
  EXPECT_EQ(RenderDouble(1e22), "1E22");
  EXPECT_EQ(RenderDouble(0.0), "0E0");
  EXPECT_EQ(RenderDouble(-0.0), "-0E0");
  EXPECT_EQ(RenderDouble(1.0 / 3), "CAST(6004799503160661 AS DOUBLE PRECISION) * POWER(2E0, -54)");
  // The exponent -1074 of the smallest subnormal appears as two factors of -537.
  EXPECT_EQ(RenderDouble(5e-324), "CAST(1 AS DOUBLE PRECISION) * POWER(2E0, -537) * POWER(2E0, -537)");
  // With the second argument true, 0.1f widened to double still writes 1E-1.
  EXPECT_EQ(RenderDouble(static_cast<double>(0.1f), true), "1E-1");
  EXPECT_THROW(RenderDouble(std::nan("")), ValueRenderError);
  EXPECT_THROW(RenderDouble(HUGE_VAL), ValueRenderError);

  // A fixed seed gives the same 20000 bit patterns on every run; non-finite patterns are skipped.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    const std::string literal = RenderDouble(v);
    ASSERT_EQ(EngineReads(literal), v) << literal;
    if (literal.rfind("CAST(", 0) != 0) {
      const size_t e = literal.find('E');
      // The mantissa is counted without its leading '-' and must stay within 15 digits, and the
      // exponent within 22 either way.
      ASSERT_LE(literal.substr(0, e).find_first_not_of('-') == 0 ? e : e - 1, 15u) << literal;
      ASSERT_LE(std::abs(std::atoi(literal.c_str() + e + 1)), 22) << literal;
    }
  }
}

// Reads back a text expression: literals, ASCII_CHAR terms, x'..' pieces, casts and parentheses.
std::string EvaluateExpression(const std::string& e, size_t& longestLiteral) {
  // Appends each decoded piece to out. longestLiteral records the longest quoted or hex literal
  // body, measured in source characters, so a doubled quote counts as two.
  std::string out;
  for (size_t i = 0; i < e.size();) {
    if (e[i] == '\'') {
      size_t start = i;
      for (++i; i < e.size(); ++i) {
        if (e[i] == '\'' && i + 1 < e.size() && e[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else if (e[i] == '\'') {
          break;
        } else {
          out += e[i];
        }
      }
      longestLiteral = std::max(longestLiteral, i - start - 1);
      ++i;
    } else if (e.compare(i, 2, "x'") == 0) {
      const size_t end = e.find('\'', i + 2);
      // Two hex digits make one byte.
      for (size_t h = i + 2; h < end; h += 2) out += static_cast<char>(std::stoi(e.substr(h, 2), nullptr, 16));
      longestLiteral = std::max(longestLiteral, end - i - 2);
      i = end + 1;
    } else if (e.compare(i, 11, "ASCII_CHAR(") == 0) {
      out += static_cast<char>(std::atoi(e.c_str() + i + 11));
      i = e.find(')', i) + 1;
    } else if (e.compare(i, 4, " AS ") == 0) {
      i = e.find(')', i) + 1;  // the cast's type
    } else {
      ++i;  // CAST(, parentheses, " || "
    }
  }
  return out;
}

// Each CR and each LF becomes its own ASCII_CHAR term between quoted pieces, and an empty string
// is written ''.
TEST(RenderTextExpression, LineBreaksAndLongValuesReadBackByteForByte) {
  EXPECT_EQ(RenderTextExpression("a\r\nb", false), "'a' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b'");
  EXPECT_EQ(RenderTextExpression("a\rb\n", false), "'a' || ASCII_CHAR(13) || 'b' || ASCII_CHAR(10)");
  EXPECT_EQ(RenderTextExpression("", false), "''");

  std::string many;
  for (int i = 0; i < 3000; ++i) many += "line '" + std::to_string(i) + "'\r\n";
  std::string big(200000, 'x');
  big[70000] = '\n';
  big[100] = '\'';
  std::string utf8;
  for (int i = 0; i < 20000; ++i) utf8 += "\xD0\x96";  // 40,000 bytes of two-byte characters
  // Every value must read back byte for byte with no literal over 65535 characters. Past
  // kMaxConcatenationBytes, the whole expression is cast to BLOB SUB_TYPE TEXT.
  for (const std::string& value : {many, big, utf8}) {
    size_t longest = 0;
    const std::string e = RenderTextExpression(value, true);
    EXPECT_EQ(EvaluateExpression(e, longest), value);
    EXPECT_LE(longest, 65535u);
    if (value.size() > kMaxConcatenationBytes) {
      EXPECT_EQ(e.rfind("CAST(", 0), 0u);
      EXPECT_NE(e.find(" AS BLOB SUB_TYPE TEXT)"), std::string::npos);
    }
  }
  // No literal splits a UTF-8 character.
  const std::string e = RenderTextExpression(utf8, true);
  // The byte after each quote must not be a UTF-8 continuation byte (10xxxxxx), so no piece begins
  // in the middle of a character.
  for (size_t at = e.find('\''); at != std::string::npos; at = e.find('\'', at + 1)) {
    if (at + 1 < e.size()) {
      EXPECT_NE(static_cast<uint8_t>(e[at + 1]) & 0xC0, 0x80) << at;
    }
  }

  // 50000 binary bytes come out as a cast of x'..' pieces whose hex bodies stay within 65535
  // digits.
  const std::string binary(50000, '\x01');
  size_t longest = 0;
  const std::string b = RenderBinaryExpression(binary, true);
  EXPECT_EQ(b.rfind("CAST(x'", 0), 0u);
  EXPECT_EQ(EvaluateExpression(b, longest), binary);
  EXPECT_LE(longest, 65535u);
}

TEST(RenderValue, PumpCutsTextToTheDestinationLength) {
  FieldValue text = Kind(ValueKind::Text);
  text.bytes = "ABCDEFGHIJKL";
  ValueTarget t = Target(1);
  t.maxChars = 5;
  // maxChars 5 cuts the 12-character text to its first five.
  EXPECT_EQ(RenderValue(text, t), "'ABCDE'");
  // Under 65001 the cut counts two-byte characters, so keeping 2 leaves 4 bytes.
  EXPECT_EQ(CutToChars("\xD0\x96\xD0\x96\xD0\x96", 2, 65001), "\xD0\x96\xD0\x96");
}

}  // namespace
}  // namespace lithodex
