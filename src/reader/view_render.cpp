/*
 * Renders the views' tables and header lines as aligned text, tab-separated values or JSON, and
 * splits hex dumps into lines. Utf8SequenceLength checks one UTF-8 sequence at a time.
 * DisplayLength uses it to count characters rather than bytes, so text columns line up for
 * multi-byte cells. JsonString uses it to copy well-formed sequences as they are and to replace
 * each stray byte with U+FFFD. No function keeps state between calls.
 */
#include "reader/view_render.h"

#include <algorithm>
#include <cstdio>

namespace lithodex {

namespace {

// Length of the UTF-8 sequence starting at s[i] when it is well formed, else 0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  // cp collects the code point from the continuation bytes so that overlong forms and surrogates
  // can be rejected once the sequence is read.
  const auto b0 = static_cast<uint8_t>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so the range starts at
  // 0xC2. Lone continuation bytes (0x80 to 0xBF) and 0xF5 to 0xFF take the final return 0.
  if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; cp = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; cp = b0 & 0x0F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; cp = b0 & 0x07; }
  else return 0;
  // A sequence cut off by the end of the string counts as malformed.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, UTF-16 surrogates and anything past U+10FFFF. E0
  // 80 80, for example, decodes to cp 0, which is below 0x800, so it gives 0.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

// A malformed byte counts as one character, the same unit JsonString replaces. C3 A9 counts 1, and
// a lone A9 also counts 1.
size_t DisplayLength(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    // Stepping at least one byte keeps the loop moving on malformed input.
    i += n == 0 ? 1 : n;
    ++count;
  }
  return count;
}

}  // namespace

std::string RenderTableText(const ViewTable& table) {
  // Only columns that have a caption are measured. A cell past the captions is still written, but
  // with width 0.
  std::vector<size_t> widths(table.columns.size(), 0);
  auto measure = [&](const std::vector<std::string>& row) {
    for (size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], DisplayLength(row[c]));
  };
  measure(table.columns);
  for (const auto& row : table.rows) measure(row);
  std::string out;
  auto emit = [&](const std::vector<std::string>& row) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The last cell is left unpadded, so lines carry no trailing blanks.
      if (c + 1 < row.size()) {
        const size_t width = c < widths.size() ? widths[c] : 0;
        // The padding is the column width minus the cell's length, plus the two separating blanks.
        // With width 5 and cell "ab", that is 3 + 2 = 5 blanks. The min keeps an unmeasured column
        // (width 0) at exactly two blanks.
        line.append(width - std::min(width, DisplayLength(row[c])) + 2, ' ');
      }
    }
    out += line;
    out += '\n';
  };
  emit(table.columns);
  for (const auto& row : table.rows) emit(row);
  return out;
}

// The backslash is doubled as well, so a cell that holds a literal "\t" reads back differently
// from an escaped tab.
std::string TsvCell(std::string_view text) {
  std::string cell;
  cell.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\t': cell += "\\t"; break;
      case '\n': cell += "\\n"; break;
      case '\r': cell += "\\r"; break;
      case '\\': cell += "\\\\"; break;
      default: cell += c;
    }
  }
  return cell;
}

std::string RenderTableTsv(const ViewTable& table) {
  std::string out;
  auto emit = [&](const std::vector<std::string>& row) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += '\t';
      out += TsvCell(row[c]);
    }
    out += '\n';
  };
  emit(table.columns);
  for (const auto& row : table.rows) emit(row);
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      // Each bad byte is replaced separately. Take the string E2 82 with nothing after it: E2
      // fails because its sequence runs past the end, and 82 fails as a lone continuation byte,
      // which gives two U+FFFD.
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n == 1) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (b < 0x20 || b == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
          } else {
            out += static_cast<char>(b);
          }
      }
    } else {
      // Multi-byte sequences are copied unescaped, since JSON strings may hold any UTF-8.
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

// Cells past the captions are dropped, and a short row gives an object with fewer keys. A table
// with no rows renders as "[]" and a newline.
std::string RenderTableJson(const ViewTable& table) {
  std::string out = "[";
  for (size_t r = 0; r < table.rows.size(); ++r) {
    out += r == 0 ? "\n  {" : ",\n  {";
    const auto& row = table.rows[r];
    for (size_t c = 0; c < row.size() && c < table.columns.size(); ++c) {
      if (c > 0) out += ", ";
      out += JsonString(table.columns[c]);
      out += ": ";
      out += JsonString(row[c]);
    }
    out += "}";
  }
  out += table.rows.empty() ? "]\n" : "\n]\n";
  return out;
}

std::string RenderLinesText(const std::vector<ViewLine>& lines) {
  std::string out;
  for (const ViewLine& line : lines) {
    out += line.text;
    out += '\n';
  }
  return out;
}

ViewTable LinesTable(const std::vector<ViewLine>& lines) {
  ViewTable table{{"name", "value", "offset", "width", "text"}, {}};
  for (const ViewLine& line : lines) {
    // A line without bytes (offset -1) leaves both offset and width blank, not "-1" and "0".
    table.rows.push_back({line.name, line.value, line.offset >= 0 ? std::to_string(line.offset) : "",
                          line.offset >= 0 ? std::to_string(line.width) : "", line.text});
  }
  return table;
}

// An empty dump gives no lines. A final line feed adds no empty last line, because the loop stops
// once start reaches the end. Stripping a trailing CR makes CR LF and bare LF split alike.
std::vector<std::string> DumpLines(std::string_view dump) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string_view::npos) end = dump.size();
    std::string_view line = dump.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace lithodex
