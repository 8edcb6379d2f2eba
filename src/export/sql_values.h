// Decoded field values as SQL literals the engine reads back to the same value.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "reader/field_value.h"

namespace lithodex {

// The engine's limits on what one statement may hold.
constexpr size_t kMaxStatementBytes = 10485760;
constexpr size_t kMaxConcatenationBytes = 32765;

// A value that has no faithful SQL form (a NaN, a date past year 9999, ...). The record that
// holds it is logged and not written.
class ValueRenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the value is written into: the column's storage type decides the literal's form, the
// value's own column decides which code page its text bytes are in.
struct ValueTarget {
  int16_t dtype = 0;       // the receiving column's storage type
  int16_t scale = 0;       // the receiving column's scale, with `scaled`
  bool scaled = false;     // NUMERIC/DECIMAL stored as an integer: write v x 10^scale
  bool binary = false;     // OCTETS text or a blob of other than text: x'..' bytes
  bool blob = false;       // the column is a blob: no length limit but the statement's
  int32_t textCodePage = 0;    // code page of the value's text bytes; 0: none, bytes as stored
  int32_t scriptCodePage = 0;  // code page of the script; 0: bytes as stored
  int32_t maxChars = -1;   // text is cut to this many characters (the pump); -1: no cut
};

// The literal or expression for one value. Throws ValueRenderError when there is none.
std::string RenderValue(const FieldValue& value, const ValueTarget& target);

// v x 10^scale written exactly, with -scale digits after the point (scale <= 0).
std::string RenderScaled(int64_t v, int scale);

// A literal that the engine reads back as exactly this double: a short decimal
// (mantissa E exponent) where one is exact, otherwise the binary mantissa times a power of two.
// asFloat: the column is single precision; the shortest decimal that rounds to the same float.
std::string RenderDouble(double v, bool asFloat = false);

// 'm/dd/yyyy', 'h:nn:ss[.ffff]', 'm/dd/yyyy h:nn:ss[.ffff]' (quotes included).
std::string RenderDate(int32_t iscDate);
std::string RenderTime(uint32_t iscTime);
std::string RenderTimestamp(int32_t iscDate, uint32_t iscTime);

// Text bytes (already in the script's code page) as a string expression: single quotes
// doubled, CR and LF as ASCII_CHAR(13) and ASCII_CHAR(10) terms, long values in pieces
// concatenated and cast to a blob where they pass the engine's concatenation limit.
std::string RenderTextExpression(std::string_view bytes, bool blob);

// Bytes as x'..' pieces; long values concatenated onto a binary blob.
std::string RenderBinaryExpression(std::string_view bytes, bool blob);

// Text bytes of one code page in another; the same bytes when either is 0 or they are equal.
std::string RecodeText(std::string_view bytes, int32_t fromCodePage, int32_t toCodePage);

// At most maxChars characters of text in the code page (UTF-8 counts code points).
std::string CutToChars(std::string_view bytes, int32_t maxChars, int32_t codePage);

}  // namespace lithodex
