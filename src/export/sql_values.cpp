/*
 * Turns one decoded field value into SQL text that the engine reads back as the same value.
 * RenderValue picks the form from the value's kind and the receiving column described by
 * ValueTarget: integers, scaled decimals, doubles, quoted dates and times, text or hex bytes. Text
 * is recoded to the script's code page and cut to a character count before it is written. Text and
 * bytes are split into terms and groups so that no literal or concatenation passes the engine's
 * limits, and JoinGroups casts the first group to a blob when the whole value is too long for one
 * concatenation. A value with no faithful form throws ValueRenderError.
 */
#include "export/sql_values.h"

#include <algorithm>
#include <charconv>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ods/dsc.h"
#include "reader/number_text.h"
#include "reader/codepage.h"
#include "reader/isc_date.h"

namespace lithodex {

namespace {

// CutToChars counts code points only for this code page; every other code page is cut at maxChars
// bytes.
constexpr int32_t kUtf8CodePage = 65001;
// Pieces of a long value. A literal may hold 65,535 bytes and a concatenation 32,765;
// keeping every group under 32,000 leaves room for the terms between pieces.
constexpr size_t kTextGroupBytes = 32000;
constexpr size_t kBinaryPieceBytes = 16000;  // 32,000 hex digits
// Terms per concatenation group: keeps the engine's expression tree shallow for text with
// many line breaks.
constexpr size_t kTermsPerGroup = 200;

// Zero-pads to at least two digits: 7 gives "07".
std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// The month and year are unpadded and the day is padded, so day 5 of March 2021 gives "3/05/2021".
// Years outside 1..9999 throw instead of being written.
std::string DatePart(int32_t iscDate) {
  const CivilDate d = IscDayToCivil(iscDate);
  if (d.year < 1 || d.year > 9999) {
    throw ValueRenderError("date of year " + std::to_string(d.year) + " is outside 1..9999");
  }
  return std::to_string(d.month) + "/" + TwoDigits(d.day) + "/" + std::to_string(d.year);
}

// A tick count of a whole day or more is not a time of day and throws. Example: hour 9, minute 5,
// second 3 and fraction 50 give "9:05:03.0050"; a zero fraction is left off.
std::string TimePart(uint32_t iscTime) {
  if (iscTime >= kIscTicksPerDay) {
    throw ValueRenderError("time of day " + std::to_string(iscTime) + " is a day or more");
  }
  const ClockTime t = IscTimeToClock(iscTime);
  std::string out = std::to_string(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
  if (t.fraction != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%04d", t.fraction);
    out += buf;
  }
  return out;
}

// One term of a text expression: a run of bytes for a literal, or a single CR or LF.
struct TextTerm {
  // Views the caller's bytes, so those bytes must outlive the term.
  std::string_view run;
  // A nonzero value marks a CR or LF term, which is written as ASCII_CHAR and ignores run.
  char lineBreak = 0;
  // A line break counts as the one byte it stands for when groups are filled.
  size_t Bytes() const { return lineBreak != 0 ? 1 : run.size(); }
};

// Does not split a UTF-8 sequence: the pieces are concatenated back byte for byte, but a
// reader of the script sees whole characters in each literal.
size_t PieceEnd(std::string_view text, size_t start, size_t maxBytes) {
  // Example: with maxBytes 32000, if the byte at start + 32000 is the second byte of a two-byte
  // character, the walk back stops on its lead byte. The piece then ends before that lead byte,
  // and the whole character moves to the next piece.
  size_t end = std::min(text.size(), start + maxBytes);
  if (end < text.size()) {
    size_t back = end;
    while (back > start + 1 && (static_cast<uint8_t>(text[back]) & 0xC0) == 0x80) --back;
    // When every byte from start + 1 onward is a continuation byte there is no boundary to cut at,
    // so the piece keeps its full length instead of shrinking to one byte.
    if (back > start + 1 || (static_cast<uint8_t>(text[back]) & 0xC0) != 0x80) end = back;
  }
  return end;
}

// Each CR and each LF becomes its own term, and the runs between them are cut into pieces of at
// most kTextGroupBytes. Empty text gives no terms.
std::vector<TextTerm> SplitText(std::string_view text) {
  std::vector<TextTerm> terms;
  terms.reserve(1);
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      terms.push_back(TextTerm{{}, c});
      ++i;
      continue;
    }
    // find returns npos when a break is absent, so the min falls back to the end of the text.
    const size_t runEnd = std::min({text.find('\r', i), text.find('\n', i), text.size()});
    while (i < runEnd) {
      // PieceEnd sees the text only up to runEnd, so it treats the break as the end and never
      // shortens a run's last piece because of the bytes after it.
      const size_t end = PieceEnd(text.substr(0, runEnd), i, kTextGroupBytes);
      terms.push_back(TextTerm{text.substr(i, end - i), 0});
      i = end;
    }
  }
  return terms;
}

void AppendTermText(std::string& out, const TextTerm& t) {
  if (t.lineBreak == '\r') {
    out += "ASCII_CHAR(13)";
    return;
  }
  if (t.lineBreak == '\n') {
    out += "ASCII_CHAR(10)";
    return;
  }
  out.reserve(out.size() + t.run.size() + 2);
  out += '\'';
  size_t from = 0;
  // Each pass copies up to and including a quote and then adds a second quote, so it's becomes
  // 'it''s'. An empty run gives ''.
  for (size_t q = t.run.find('\''); q != std::string_view::npos; q = t.run.find('\'', q + 1)) {
    out.append(t.run, from, q + 1 - from);
    out += '\'';
    from = q + 1;
  }
  out.append(t.run, from);
  out += '\'';
}

std::string TermText(const TextTerm& t) {
  std::string out;
  AppendTermText(out, t);
  return out;
}

// Each byte becomes two upper-case digits, high nibble first: bytes 0x0A 0xFF give x'0AFF'. The
// reserve covers two digits per byte plus the x and the two quotes.
std::string HexLiteral(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "x'";
  out.reserve(bytes.size() * 2 + 3);
  for (const char c : bytes) {
    const auto u = static_cast<uint8_t>(c);
    out += kHex[u >> 4];
    out += kHex[u & 15];
  }
  out += '\'';
  return out;
}

// Groups of terms, each a concatenation the engine computes as a string; a value longer than
// a string may be is built on a blob, one group at a time.
std::string JoinGroups(const std::vector<std::string>& groups, const std::vector<size_t>& groupTerms,
                       size_t totalBytes, bool blob, const char* blobCast) {
  // No groups means empty text, which is written as ''.
  if (groups.empty()) return "''";
  if (groups.size() == 1) {
    // A single group is cast only when the column is a blob and the value is longer than one
    // concatenation may hold. totalBytes counts the raw bytes, not the doubled quotes.
    if (blob && totalBytes > kMaxConcatenationBytes) {
      return std::string("CAST(") + groups[0] + " AS " + blobCast + ")";
    }
    return groups[0];
  }
  const bool onBlob = blob && totalBytes > kMaxConcatenationBytes;
  std::string out;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) out += " || ";
    const bool wrap = groupTerms[g] > 1 || (g == 0 && onBlob);
    // Casting the first group makes every following || append onto a blob, and groups of more than
    // one term are parenthesized so each is computed as a string first. Example: 40,000 bytes of
    // text with no line breaks, for a blob column, become CAST('…32,000 bytes…' AS BLOB SUB_TYPE
    // TEXT) || '…8,000 bytes…'.
    if (g == 0 && onBlob) {
      out += "CAST(" + groups[g] + " AS " + blobCast + ")";
    } else if (wrap) {
      out += "(" + groups[g] + ")";
    } else {
      out += groups[g];
    }
  }
  return out;
}

}  // namespace

std::string RenderScaled(int64_t v, int scale) { return ExactDecimalText(v, scale); }

std::string RenderDouble(double v, bool asFloat) {
  // NaN and the infinities throw.
  if (!std::isfinite(v)) throw ValueRenderError("a double that is not a finite number has no SQL literal");
  // Zero keeps its sign: -0.0 gives "-0E0".
  if (v == 0) return std::signbit(v) ? "-0E0" : "0E0";
  // The engine reads an integer mantissa of up to 15 digits times 10^e (|e| <= 22) exactly:
  // both are exact doubles and one division or multiplication rounds once. The shortest
  // digits that read back (to the same float, for a FLOAT column) decide whether that form fits.
  char buf[64];
  // With no precision given, to_chars writes the shortest digits that read back to the same value.
  // For a FLOAT column the value is narrowed first, so the digits are those of the float.
  const auto written = asFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                               : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view text(buf, static_cast<size_t>(written.ptr - buf));
  const size_t e = text.find('e');
  if (e != std::string_view::npos) {
    const bool negative = text[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
      if (text[i] != '.') digits += text[i];
    }
    int exponent = 0;
    // from_chars does not accept a leading '+', so the sign is skipped.
    const char* expBegin = buf + e + 1 + (text[e + 1] == '+' ? 1 : 0);
    std::from_chars(expBegin, written.ptr, exponent);
    // Moves the decimal point to the end of the digits: "1.2345e+03" gives digits 12345 and exp10
    // = 3 - 4 = -1, which is written as "12345E-1".
    int exp10 = exponent - static_cast<int>(digits.size() - 1);
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exp10;
    }
    // Example: 0.1 gives "1E-1". 2^-100, about 7.9E-31, has an exponent far below -22 and so takes
    // the binary form below.
    if (digits.size() <= 15 && exp10 >= -22 && exp10 <= 22) {
      std::string out = negative ? "-" : "";
      out += digits;
      out += 'E';
      out += std::to_string(exp10);
      return out;
    }
  }
  int exp2 = 0;
  // frexp gives |v| = fraction x 2^exp2 with fraction in [0.5, 1). Scaling by 2^53 turns the
  // fraction into an integer mantissa of at most 53 bits, and subtracting 53 from exp2 keeps the
  // product equal to |v|.
  const double fraction = std::frexp(std::fabs(v), &exp2);
  auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
  exp2 -= 53;
  // Dropping trailing zero bits leaves the smallest odd mantissa. Example: 2^-100 has fraction 0.5
  // and exp2 -99, giving mantissa 2^52 and exp2 -152. That shrinks to mantissa 1 and exp2 -100,
  // written CAST(1 AS DOUBLE PRECISION) * POWER(2E0, -100).
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++exp2;
  }
  std::string out = "CAST(" + std::string(v < 0 ? "-" : "") + std::to_string(mantissa) + " AS DOUBLE PRECISION)";
  if (exp2 == 0) return out;
  // From -1022 upward, 2^exp2 is a normal double and exact, so one factor is enough.
  if (exp2 >= -1022) return out + " * POWER(2E0, " + std::to_string(exp2) + ")";
  // 2^exp2 alone would be subnormal or zero; two factors keep each step exact.
  const int first = exp2 / 2;
  // first is exp2 / 2, truncated toward zero: exp2 = -1074 splits into -537 and -537.
  return out + " * POWER(2E0, " + std::to_string(first) + ") * POWER(2E0, " +
         std::to_string(exp2 - first) + ")";
}

// Each of these wraps its text in single quotes; a timestamp joins the date and the time with one
// space.
std::string RenderDate(int32_t iscDate) { return "'" + DatePart(iscDate) + "'"; }
std::string RenderTime(uint32_t iscTime) { return "'" + TimePart(iscTime) + "'"; }
std::string RenderTimestamp(int32_t iscDate, uint32_t iscTime) {
  return "'" + DatePart(iscDate) + " " + TimePart(iscTime) + "'";
}

std::string RenderTextExpression(std::string_view bytes, bool blob) {
  const std::vector<TextTerm> terms = SplitText(bytes);
  // A single plain run that needs no blob cast is written as a bare literal. Empty text has no
  // terms and falls through to JoinGroups, which returns ''.
  if (terms.size() == 1 && terms[0].lineBreak == 0 && !(blob && bytes.size() > kMaxConcatenationBytes)) {
    return TermText(terms[0]);
  }
  std::vector<std::string> groups;
  std::vector<size_t> groupTerms;
  size_t groupBytes = 0;
  for (const TextTerm& t : terms) {
    // A new group starts on the first term, after 200 terms, or when the next term would take the
    // group past 32,000 bytes. No piece is longer than that, so every term fits in a group.
    // Example: "a\nb" makes the single group 'a' || ASCII_CHAR(10) || 'b'.
    if (groups.empty() || groupTerms.back() >= kTermsPerGroup || groupBytes + t.Bytes() > kTextGroupBytes) {
      groups.emplace_back();
      groupTerms.push_back(0);
      groupBytes = 0;
    }
    if (groupTerms.back() > 0) groups.back() += " || ";
    AppendTermText(groups.back(), t);
    ++groupTerms.back();
    groupBytes += t.Bytes();
  }
  return JoinGroups(groups, groupTerms, bytes.size(), blob, "BLOB SUB_TYPE TEXT");
}

std::string RenderBinaryExpression(std::string_view bytes, bool blob) {
  // Empty bytes are written as '', and up to 16,000 bytes as one x'..' literal.
  if (bytes.empty()) return "''";
  if (bytes.size() <= kBinaryPieceBytes) return HexLiteral(bytes);
  std::vector<std::string> groups;
  std::vector<size_t> groupTerms;
  // Each 16,000-byte piece is its own one-term group, so the pieces are joined without
  // parentheses. Example: 40,000 bytes give pieces of 16,000, 16,000 and 8,000 bytes, and the
  // first is cast to BLOB SUB_TYPE 0 when the column is a blob.
  for (size_t i = 0; i < bytes.size(); i += kBinaryPieceBytes) {
    groups.push_back(HexLiteral(bytes.substr(i, kBinaryPieceBytes)));
    groupTerms.push_back(1);
  }
  return JoinGroups(groups, groupTerms, bytes.size(), blob, "BLOB SUB_TYPE 0");
}

std::string RecodeText(std::string_view bytes, int32_t fromCodePage, int32_t toCodePage) {
  // If either code page is 0, or both are the same, the bytes pass through unchanged; otherwise
  // the text goes through a wide-character form.
  if (fromCodePage == 0 || toCodePage == 0 || fromCodePage == toCodePage) return std::string(bytes);
  return WideToCodePage(CodePageToWide(bytes, fromCodePage), toCodePage);
}

std::string CutToChars(std::string_view bytes, int32_t maxChars, int32_t codePage) {
  // A negative maxChars means no cut.
  if (maxChars < 0) return std::string(bytes);
  if (codePage != kUtf8CodePage) {
    // Every code page except UTF-8 is cut by byte count.
    return std::string(bytes.substr(0, std::min(bytes.size(), static_cast<size_t>(maxChars))));
  }
  int32_t chars = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) {
      // Counts lead bytes, and a lead byte met after maxChars characters cuts the text before it.
      // Example: "héllo" with maxChars 2: h and the lead byte of é make the count 1 and then 2,
      // the l finds chars == 2, and the result is the three bytes of "hé".
      if (chars == maxChars) return std::string(bytes.substr(0, i));
      ++chars;
    }
  }
  return std::string(bytes);
}

std::string RenderValue(const FieldValue& value, const ValueTarget& target) {
  switch (value.kind) {
    case ValueKind::Unassigned:
    // Unassigned and null values are both written as NULL.
    case ValueKind::Null:
      return "NULL";
    case ValueKind::Byte:
    case ValueKind::SmallInt:
    case ValueKind::Integer:
    case ValueKind::Int64:
      // A NUMERIC/DECIMAL column stored as an integer gets the value with the column's scale
      // applied.
      if (target.scaled) return RenderScaled(value.integer, target.scale);
      return std::to_string(value.integer);
    case ValueKind::Double:
      // A FLOAT column gets the shortest digits of the value as a float.
      return RenderDouble(value.real, target.dtype == dtype_real);
    case ValueKind::DateTime:
      // A date-time value sent to a DATE or TIME column keeps only that part; every other column
      // gets the full timestamp.
      if (target.dtype == dtype_sql_date) return RenderDate(value.iscDate);
      if (target.dtype == dtype_sql_time) return RenderTime(value.iscTime);
      return RenderTimestamp(value.iscDate, value.iscTime);
    case ValueKind::Date:
      return RenderDate(value.iscDate);
    case ValueKind::Time:
      return RenderTime(value.iscTime);
    case ValueKind::Text: {
      // Binary targets take the bytes as hex, with no recoding and no cut.
      if (target.binary && !value.blobDescription) return RenderBinaryExpression(value.bytes, target.blob);
      // Blob descriptions keep their bytes as they are. Other text is recoded from its column's
      // code page to the script's, and the character cut comes after recoding, so it counts in the
      // script's code page.
      std::string text = value.blobDescription
                             ? value.bytes
                             : RecodeText(value.bytes, target.textCodePage, target.scriptCodePage);
      text = CutToChars(text, target.maxChars, target.scriptCodePage);
      return RenderTextExpression(text, target.blob);
    }
    case ValueKind::Bytes:
      return RenderBinaryExpression(value.bytes, target.blob);
    case ValueKind::ByteRows:
      throw ValueRenderError("a value of 12-byte rows has no SQL literal");
  }
  // Reached only for a kind value that the switch does not name.
  throw ValueRenderError("value of unknown kind");
}

}  // namespace lithodex
