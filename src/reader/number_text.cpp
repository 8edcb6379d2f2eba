/*
 * Writes a scaled integer as exact decimal text by string work on its digits, never through
 * floating point.
 */
#include "reader/number_text.h"

namespace lithodex {

std::string ExactDecimalText(int64_t v, int scale) {
  const bool negative = v < 0;
  // Negating in uint64 also holds the magnitude of INT64_MIN, which int64 cannot.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + 48);
  if (negative) out += '-';
  if (scale >= 0) {
    out += digits;
    // A zero gets no trailing zeros, nor does a scale of 4096 or more.
    if (magnitude != 0 && scale < 4096) out.append(static_cast<size_t>(scale), '0');
    return out;
  }
  const size_t fraction = static_cast<size_t>(-static_cast<int64_t>(scale));
  // 5 at scale -2 gives "0.05"; 12345 at -2 gives "123.45".
  if (digits.size() <= fraction) {
    out += "0.";
    out.append(fraction - digits.size(), '0');
    out += digits;
  } else {
    const size_t whole = digits.size() - fraction;
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole, fraction);
  }
  return out;
}

}  // namespace lithodex
