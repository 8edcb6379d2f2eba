#include "reader/hex_dump.h"

#include <algorithm>
#include <string_view>

#include "reader/codepage.h"

namespace lithodex {

namespace {

constexpr int32_t kBytesPerLine = 16;
constexpr std::string_view kSeparator = "  |  ";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Control bytes and the C1 range show as "?"; 127 and the upper letters of a code page pass.
char Printable(uint8_t b) { return (b >= 32 && b <= 127) || b >= 192 ? static_cast<char>(b) : '?'; }

}  // namespace

std::string HexDump(const uint8_t* data, int32_t count, int32_t codePage) {
  if (data == nullptr || count <= 0) return {};

  std::string out;
  const size_t lines = (static_cast<size_t>(count) + kBytesPerLine - 1) / kBytesPerLine;
  // Hex, separator, up to 16 characters of up to 3 UTF-8 bytes each (BMP), CR LF.
  out.reserve(lines * (3 * kBytesPerLine + kSeparator.size() + 3 * kBytesPerLine + 2));

  char chars[kBytesPerLine];
  for (int32_t start = 0; start < count; start += kBytesPerLine) {
    const int32_t n = std::min(kBytesPerLine, count - start);
    const uint8_t* line = data + start;
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t b = line[i];
      const char hex[3] = {kHexDigits[b >> 4], kHexDigits[b & 0x0F], ' '};
      out.append(hex, 3);
      chars[i] = Printable(b);
    }
    out += kSeparator;
    // Converted per line, so a multi-byte character cut by the line end shows as "?".
    AppendCodePageToUtf8(out, std::string_view(chars, static_cast<size_t>(n)), codePage);
    out += "\r\n";
  }
  return out;
}

}  // namespace lithodex
