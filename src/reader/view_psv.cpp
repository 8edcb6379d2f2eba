/*
 * Renders relation columns and decoded values as pipe-separated text. PsvColumns picks and orders
 * the field ids, PsvHeader writes their names, and PsvRow joins one PsvValue per column. PsvRow
 * puts "** array **" where a column decoded as null has a null flag saying it is not null. Text
 * goes through ColumnCodePage for conversion to UTF-8 and then through PsvText for escaping;
 * anything that is not clean UTF-8 is written as \xhh bytes.
 */
#include "reader/view_psv.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "ods/dsc.h"
#include "ods/intl_charsets.h"
#include "reader/codepage.h"
#include "reader/db_ods.h"
#include "reader/isc_date.h"
#include "reader/number_text.h"
#include "reader/record_decode.h"

namespace lithodex {

namespace {

constexpr int32_t kUtf8CodePage = 65001;
constexpr int32_t kOctetsCharset = 1;

// Accepts only well-formed UTF-8 without control characters. Lone continuation bytes and lead
// bytes C0, C1 and F5..FF are refused at once. Overlong 3- and 4-byte forms, surrogates and code
// points above 10FFFF are refused after decoding. C1 controls can only come from 2-byte forms: C2
// 85 decodes to 0x85 and is refused, while C3 A9 decodes to 0xE9 and passes.
bool IsCleanUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
      if ((b0 < 0x20 && b0 != '\t' && b0 != '\n' && b0 != '\r') || b0 == 0x7F) return false;
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; cp = b0 & 0x07; }
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const auto b = static_cast<uint8_t>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    if (cp >= 0x80 && cp < 0xA0) return false;  // C1 control characters
    i += n;
  }
  return true;
}

std::string HexEscaped(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Every byte becomes four characters with lower-case digits, so a line feed is written \x0a.
  out.reserve(bytes.size() * 4);
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The engine's dump writes "%.Ng" with the fewest digits (15 to 17 for a double, 6 to 9 for a
// float) that read back to the same value: 100000, not 1e+05.
std::string ShortestDouble(double value, bool single) {
  char buf[64];
  const int lo = single ? 6 : 15;
  const int hi = single ? 9 : 17;
  // Precision grows until the text reads back to the same value, and at the upper bound the text
  // is returned unchecked. For 0.1 as a double, the first try at precision 15 already gives "0.1".
  for (int p = lo;; ++p) {
    const auto result = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::general, p)
                               : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, p);
    if (p == hi) return std::string(buf, result.ptr);
    if (single) {
      float back = 0;
      // The single path narrows the value to float first, so a REAL is judged at float precision.
      if (std::from_chars(buf, result.ptr, back).ec == std::errc() && back == static_cast<float>(value)) return std::string(buf, result.ptr);
    } else {
      double back = 0;
      if (std::from_chars(buf, result.ptr, back).ec == std::errc() && back == value) return std::string(buf, result.ptr);
    }
  }
}

std::string DateText(int32_t iscDate) {
  const CivilDate d = IscDayToCivil(iscDate);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month, d.day);
  return buf;
}

std::string TimeText(uint32_t iscTime) {
  const ClockTime t = IscTimeToClock(iscTime);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02d:%02d.%04d", static_cast<long long>(t.hour), t.minute, t.second,
                t.fraction);
  return buf;
}

std::string TextValue(const TDbOds& reader, const TTableFieldDef& field, const FieldValue& value) {
  std::string_view bytes = value.bytes;
  // Only CHAR (dtype_text) columns lose trailing blanks, and not in OCTETS, where a blank byte is
  // data.
  if (field.dtype == dtype_text && field.charset != kOctetsCharset) {
    while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  }
  // Blob descriptions skip conversion. With code page 0 or UTF-8 the bytes go to PsvText as they
  // are, which escapes them as hex unless they are already clean UTF-8.
  const int32_t codePage = value.blobDescription ? 0 : ColumnCodePage(reader, field.charset);
  if (codePage == 0 || codePage == kUtf8CodePage) return PsvText(bytes);
  return PsvText(CodePageToUtf8(bytes, codePage));
}

}  // namespace

std::vector<int32_t> PsvColumns(const TRelationFieldDefs& fields) {
  std::vector<int32_t> ids;
  // The declared count is clamped to the fields present, so a count larger than the vector never
  // indexes past it.
  const int32_t count = std::clamp(fields.count, 0, static_cast<int32_t>(fields.fields.size()));
  for (int32_t i = 0; i < count; ++i) {
    const TTableFieldDef& f = fields.fields[static_cast<size_t>(i)];
    if (!f.field_name.empty() && !f.computed) ids.push_back(i);
  }
  // stable_sort keeps ids with equal f_pos in id order.
  std::stable_sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
    return fields.fields[static_cast<size_t>(a)].f_pos < fields.fields[static_cast<size_t>(b)].f_pos;
  });
  return ids;
}

std::string PsvHeader(const TRelationFieldDefs& fields, const std::vector<int32_t>& columns) {
  std::string line;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) line += '|';
    // Names are escaped like values, so a pipe in a name cannot split the caption.
    line += PsvText(fields.fields[static_cast<size_t>(columns[c])].field_name);
  }
  return line;
}

std::string PsvText(std::string_view bytes) {
  if (!IsCleanUtf8(bytes)) return HexEscaped(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '|': out += "\\|"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ScaledDecimal(int64_t value, int scale) { return ExactDecimalText(value, scale); }

int32_t ColumnCodePage(const TDbOds& reader, int32_t charsetId) {
  int32_t codePage = CharsetTextCodePage(charsetId);
  // Only ids outside the built-in table are looked up by name in the reader's Charsets. A known id
  // that maps to 0 stays unconverted.
  if (codePage == 0 && (charsetId < 0 || charsetId >= kCharsetCount)) {
    // A character set the built-in table does not know: its name may still be a known alias.
    const auto it = reader.Charsets.find(charsetId);
    int32_t knownId = 0;
    if (it != reader.Charsets.end() && CharsetIdByName(it->second.name, knownId)) {
      codePage = CharsetTextCodePage(knownId);
    }
  }
  // A code page that IsValidCodePage rejects also yields 0, as does a negative one, so the text
  // passes unconverted.
  if (codePage > 0 && codePage != kUtf8CodePage && !IsValidCodePage(codePage)) return 0;
  return codePage < 0 ? 0 : codePage;
}

std::string PsvValue(const TDbOds& reader, const TTableFieldDef& field, const FieldValue& value) {
  // This is checked before the kind, so a non-null array column prints "** array **" whatever the
  // decoder stored for it.
  if (field.dtype == dtype_array && !value.IsNullish()) return "** array **";
  switch (value.kind) {
    case ValueKind::Unassigned:
    case ValueKind::Null: return "<null>";
    case ValueKind::Byte:
    case ValueKind::SmallInt:
    case ValueKind::Integer:
    // Every integer kind, byte to int64, is printed through the field's scale.
    case ValueKind::Int64: return ScaledDecimal(value.integer, field.scale);
    case ValueKind::Double: return ShortestDouble(value.real, field.dtype == dtype_real);
    case ValueKind::DateTime: return DateText(value.iscDate) + " " + TimeText(value.iscTime);
    case ValueKind::Date: return DateText(value.iscDate);
    case ValueKind::Time: return TimeText(value.iscTime);
    case ValueKind::Text: return TextValue(reader, field, value);
    case ValueKind::Bytes: return HexEscaped(value.bytes);
    case ValueKind::ByteRows: {
      std::string bytes;
      for (const auto& row : value.rows) bytes.append(reinterpret_cast<const char*>(row.data()), row.size());
      return HexEscaped(bytes);
    }
  }
  // Kinds the switch does not handle print as null.
  return "<null>";
}

std::string PsvRow(const TDbOds& reader, int32_t relationId, const TRelationFieldDefs& fields, const std::vector<int32_t>& columns,
                   const RecordValues& values, const FetchedRecord* record) {
  std::string line;
  const FieldValue none;
  // The record's format is looked up only when a record is given. Without a record, or without
  // that format, arrays are known only from the field's own dtype.
  const TRecordFormat* format = record != nullptr ? reader.FindFormat(relationId, record->format) : nullptr;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) line += '|';
    const auto id = static_cast<size_t>(columns[c]);
    const TTableFieldDef& field = fields.fields[id];
    // Columns beyond the decoded values use a default FieldValue.
    const FieldValue& value = id < values.size() ? values[id] : none;
    // An array's domain carries the element type; the record format says it is an array.
    const bool isArray = field.dtype == dtype_array || (format != nullptr && id < format->size() &&
                                                        (*format)[id].dtype == dtype_array);
    if (isArray && value.kind == ValueKind::Null && record != nullptr &&
        !IsFieldNull(static_cast<uint32_t>(id), record->nullFlags, static_cast<int32_t>(record->nullWords))) {
      line += "** array **";
      continue;
    }
    line += PsvValue(reader, field, value);
  }
  return line;
}

}  // namespace lithodex
