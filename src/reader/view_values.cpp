/*
 * Turns decoded field values into the text the record view shows. ViewCodePage picks the code page
 * for text values, ViewValueText switches on the value's kind, and HexBytes renders binary
 * content.
 */
#include "reader/view_values.h"

#include "reader/codepage.h"
#include "reader/db_ods.h"
#include "reader/isc_date.h"

namespace lithodex {

int32_t ViewCodePage(const TDbOds& reader) {
  // A code page of zero or less, or one IsValidCodePage rejects, falls back to the ANSI code page.
  return reader.Codepage > 0 && IsValidCodePage(reader.Codepage) ? reader.Codepage : AnsiCodePage();
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    // High nibble first: byte 0x3A gives "3A".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::string ViewValueText(const FieldValue& value, int32_t codePage) {
  switch (value.kind) {
    case ValueKind::Unassigned: return "empty";
    case ValueKind::Null: return "NULL";
    case ValueKind::Byte:
    case ValueKind::SmallInt:
    case ValueKind::Integer:
    case ValueKind::Int64: return std::to_string(value.integer);
    case ValueKind::Double: return FormatDouble15(value.real);
    case ValueKind::DateTime: return FormatIscDateTime(value.iscDate, value.iscTime);
    case ValueKind::Date: return FormatIscDate(value.iscDate);
    case ValueKind::Time: return FormatIscTime(value.iscTime);
    case ValueKind::Text: return CodePageToUtf8(value.bytes, codePage);
    case ValueKind::Bytes: return HexBytes(value.bytes);
    // Each row becomes one hex run, with a single blank between runs. No rows gives an empty
    // string.
    case ValueKind::ByteRows: {
      std::string text;
      for (const auto& row : value.rows) {
        if (!text.empty()) text += ' ';
        text += HexBytes(std::string_view(reinterpret_cast<const char*>(row.data()), row.size()));
      }
      return text;
    }
  }
  // Reached only for a kind outside the listed enumerators.
  return {};
}

}  // namespace lithodex
