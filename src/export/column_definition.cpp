/*
 * Turns a field definition into column text for a SQL script: the type, a character set clause, a
 * checked default, NOT NULL, or a COMPUTED BY expression. Stored default and computed texts pass
 * through ScanClause before they are copied. Anything dropped or replaced is explained by a line
 * appended to the caller's notes. Names and catalogue texts are converted to the script's code
 * page only when they hold non-ASCII bytes. BuildColumnMaps and FieldIdsByPosition order field ids
 * by column position.
 */
#include "export/column_definition.h"

#include <algorithm>

#include "export/sql_identifiers.h"
#include "ods/dsc.h"
#include "ods/intl_charsets.h"
#include "reader/codepage.h"

namespace lithodex {

const char* const SqlBlobSubTypeNames[8] = {
    "TEXT", "BLR", "ACL", "RANGES", "SUMMARY", "FORMAT", "TRANSACTION_DESCRIPTION",
    "EXTERNAL_FILE_DESCRIPTION"};

namespace {

constexpr int16_t kCharsetNone = 0;
constexpr int16_t kCharsetOctets = 1;

bool IsIntegerStorage(int16_t dtype) {
  return dtype == dtype_byte || dtype == dtype_short || dtype == dtype_long || dtype == dtype_quad ||
         dtype == dtype_int64;
}

bool IsTextType(const TTableFieldDef& f) {
  return f.dtype == dtype_text || f.dtype == dtype_cstring || f.dtype == dtype_varying ||
         (f.dtype == dtype_blob && f.sub_type == 1);
}

bool HasNonAscii(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

// The database's own charset table wins when it gives a non-empty name; an empty result is
// reported as unknown by ColumnTypeText.
std::string CharsetName(int16_t id, const CharsetContext& context) {
  if (context.charsets != nullptr) {
    const auto it = context.charsets->find(id);
    if (it != context.charsets->end() && !it->second.name.empty()) return it->second.name;
  }
  return std::string(CharsetMainName(id));
}

// NUMERIC and DECIMAL stored as integers: the precision the catalogue left at 0 is the
// storage type's whole range.
int DefaultPrecision(int16_t dtype) {
  switch (dtype) {
    case dtype_byte:
    case dtype_short:
      return 4;
    case dtype_long:
      return 9;
    default:
      return 18;
  }
}

// Sub-type 1 is written as NUMERIC and sub-type 2 as DECIMAL; a negative scale on its own also
// makes a scaled integer, which is written as NUMERIC.
bool IsScaledInteger(const TTableFieldDef& f) {
  return IsIntegerStorage(f.dtype) && (f.sub_type == 1 || f.sub_type == 2 || f.scale < 0);
}

// Walks a stored source text: quotes and parentheses must balance, and nothing may end the
// statement, start a comment or (outside parentheses) begin another column. Line breaks and
// tabs outside quotes become blanks.
bool ScanClause(std::string_view text, bool allowTopLevelComma, std::string& clean, std::string& why) {
  clean.clear();
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A ';' even inside quotes: a script reader that splits statements naively must not see
    // the statement end there.
    if (c == ';') {
      why = "it holds a ';'";
      return false;
    }
    if (quote != 0) {
      if (c == '\r' || c == '\n') {
        why = "a line break inside a quoted text";
        return false;
      }
      clean += c;
      if (c == quote) quote = 0;  // a doubled quote closes and reopens: still balanced
      continue;
    }
    if ((c == '-' && i + 1 < text.size() && text[i + 1] == '-') ||
        (c == '/' && i + 1 < text.size() && text[i + 1] == '*')) {
      why = "it holds a comment";
      return false;
    }
    if (c == '|') {
      // "||" is the only operator with this character; a lone one is older syntax this
      // engine does not read.
      if (i + 1 >= text.size() || text[i + 1] != '|') {
        why = "it holds a lone '|'";
        return false;
      }
      clean += "||";
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) {
      why = "its parentheses do not balance";
      return false;
    }
    if (c == ',' && depth == 0 && !allowTopLevelComma) {
      why = "it holds more than one clause";
      return false;
    }
    // Example: with allowTopLevelComma false, "(1,\n2)" passes because the comma is inside
    // parentheses, and it comes out as "(1, 2)".
    clean += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  }
  if (quote != 0) {
    why = "its quotes do not balance";
    return false;
  }
  if (depth != 0) {
    why = "its parentheses do not balance";
    return false;
  }
  return true;
}

// Strips bytes up to 32, that is spaces and control characters, from both ends; an all-blank text
// gives an empty string.
std::string Trimmed(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= 32) ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

// True when the text's first "(" closes at its last character.
bool FullyEnclosed(std::string_view s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    if (c == '(') ++depth;
    // Example: "(a)+(b)" falls to depth 0 at index 2 and fails, so CheckComputedSource wraps it;
    // "(a+b)" passes unchanged.
    if (c == ')' && --depth == 0 && i + 1 < s.size()) return false;
  }
  return true;
}

}  // namespace

// Fields are read by id up to count, clamped to 0..256. A named field takes the slot at its f_pos.
// A field whose position is negative or already taken is appended after the last slot, in id
// order. Example with count 3 and f_pos 1, 1, -1: id 0 takes slot 1, id 1 goes to slot 3 and id 2
// to slot 4, leaving slots 0 and 2 empty.
ColumnMaps BuildColumnMaps(const TRelationFieldDefs& fields) {
  ColumnMaps m;
  const size_t count = static_cast<size_t>(std::clamp<int32_t>(fields.count, 0, 256));
  m.namesByPosition.assign(count, std::string());
  m.positionById.assign(count, 0);
  m.idByPosition.assign(count, 0);
  std::vector<size_t> displaced;
  for (size_t id = 0; id < count; ++id) {
    const TTableFieldDef& f = fields.fields[id];
    if (f.field_name.empty()) continue;
    if (f.f_pos < 0) {
      displaced.push_back(id);
      continue;
    }
    const auto pos = static_cast<size_t>(f.f_pos);
    // A position past count grows the slot vectors; positionById is indexed by id and keeps its
    // size.
    if (pos >= m.namesByPosition.size()) {
      m.namesByPosition.resize(pos + 1);
      m.idByPosition.resize(pos + 1, 0);
    }
    if (!m.namesByPosition[pos].empty()) {
      displaced.push_back(id);
      continue;
    }
    m.namesByPosition[pos] = f.field_name;
    m.idByPosition[pos] = static_cast<int32_t>(id);
    m.positionById[id] = f.f_pos;
  }
  for (const size_t id : displaced) {
    const auto pos = static_cast<int32_t>(m.namesByPosition.size());
    m.namesByPosition.push_back(fields.fields[id].field_name);
    m.idByPosition.push_back(static_cast<int32_t>(id));
    m.positionById[id] = pos;
  }
  return m;
}

// Empty slots are skipped, so the example above gives ids 0, 1, 2.
std::vector<int32_t> FieldIdsByPosition(const ColumnMaps& maps) {
  std::vector<int32_t> ids;
  for (size_t pos = 0; pos < maps.namesByPosition.size(); ++pos) {
    if (!maps.namesByPosition[pos].empty()) ids.push_back(maps.idByPosition[pos]);
  }
  return ids;
}

// Removes one trailing ", " left by a join loop; any other text is left unchanged.
void TrimTrailingSeparator(std::string& text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) text.resize(text.size() - 2);
}

// Pure ASCII text, code page 0 and code page 65001 (UTF-8) keep the UTF-8 bytes as they are; any
// other code page gets a conversion.
std::string ScriptCatalogueText(std::string_view utf8Text, int32_t scriptCodePage) {
  if (!HasNonAscii(utf8Text) || scriptCodePage == 0 || scriptCodePage == 65001) return std::string(utf8Text);
  return Utf8ToCodePage(utf8Text, scriptCodePage);
}

std::string ScriptName(std::string_view utf8Name, int32_t scriptCodePage) {
  return ScriptCatalogueText(SqlIdentifier(utf8Name), scriptCodePage);
}

// Gives 0 when the charset has no text code page or when its code page is not valid.
int32_t ColumnTextCodePage(int16_t charset) {
  const int32_t cp = CharsetTextCodePage(charset);
  return cp > 0 && IsValidCodePage(cp) ? cp : 0;
}

// Gives -1 for non-character types, and a declared char_length wins. Otherwise the byte length is
// read as unsigned 16 bits, reduced by one for a CSTRING's terminating zero, and divided by the
// charset's bytes per char (1 when unknown), with a minimum of 1. Example: a VARCHAR of 40 bytes
// in a 4-byte charset gives 10.
int32_t ColumnCharLength(const TTableFieldDef& f, const std::map<int32_t, TCharsetItem>* charsets) {
  if (f.dtype != dtype_text && f.dtype != dtype_cstring && f.dtype != dtype_varying) return -1;
  if (f.char_length > 0) return f.char_length;
  int32_t bytesPerChar = 1;
  if (charsets != nullptr) {
    const auto it = charsets->find(f.charset);
    if (it != charsets->end() && it->second.bytes_per_char > 0) bytesPerChar = it->second.bytes_per_char;
  }
  int32_t bytes = static_cast<uint16_t>(f.length);
  if (f.dtype == dtype_cstring && bytes > 0) --bytes;  // the terminating zero
  return std::max<int32_t>(1, bytes / bytesPerChar);
}

std::string ColumnTypeText(const TTableFieldDef& f, const CharsetContext& context,
                           std::vector<std::string>& notes) {
  std::string type;
  if (IsIntegerStorage(f.dtype)) {
    if (IsScaledInteger(f)) {
      // Positive scales count as 0. Example: INTEGER storage with scale -2 and precision 0 takes
      // precision 9 and gives NUMERIC(9, 2). The precision is raised to at least the scale and
      // then held within 1 to 18.
      const int scale = -std::min<int>(f.scale, 0);
      int precision = f.precision > 0 ? f.precision : DefaultPrecision(f.dtype);
      precision = std::clamp(std::max(precision, scale), 1, 18);
      type = std::string(f.sub_type == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(precision) + ", " +
             std::to_string(scale) + ")";
    } else if (f.dtype == dtype_byte || f.dtype == dtype_short) {
      type = "SMALLINT";
    } else if (f.dtype == dtype_long) {
      type = "INTEGER";
    } else {
      type = "BIGINT";
    }
  } else {
    switch (f.dtype) {
      case dtype_text:
      case dtype_cstring:
        type = "CHAR(" + std::to_string(ColumnCharLength(f, context.charsets)) + ")";
        break;
      case dtype_varying:
        type = "VARCHAR(" + std::to_string(ColumnCharLength(f, context.charsets)) + ")";
        break;
      case dtype_real:
        type = "FLOAT";
        break;
      case dtype_double:
      case dtype_d_float:
        type = "DOUBLE PRECISION";
        break;
      case dtype_sql_date:
        type = "DATE";
        break;
      case dtype_sql_time:
        type = "TIME";
        break;
      case dtype_timestamp:
        type = "TIMESTAMP";
        break;
      case dtype_blob:
        // Text sub-type 1 and negative sub-types are declared as such; any other positive sub-type
        // falls back to BLOB with a note. Segment lengths 0 and 80 add no clause.
        if (f.sub_type == 1) {
          type = "BLOB SUB_TYPE TEXT";
        } else if (f.sub_type < 0) {
          type = "BLOB SUB_TYPE " + std::to_string(f.sub_type);
        } else {
          type = "BLOB";
          if (f.sub_type != 0) {
            notes.push_back("blob sub-type " + std::to_string(f.sub_type) +
                            " is the engine's own and cannot be declared; written as BLOB");
          }
        }
        if (f.segment_length != 0 && f.segment_length != 80) {
          type += " SEGMENT SIZE " + std::to_string(f.segment_length);
        }
        break;
      default:
        type = "BLOB";
        notes.push_back("storage type " + std::to_string(f.dtype) + " (" + DtypeName(f.dtype) +
                        ") has no column type; written as BLOB");
        break;
    }
  }
  if (IsTextType(f)) {
    const std::string name = CharsetName(f.charset, context);
    // An empty database charset counts as NONE; a column whose charset name equals the database's
    // gets no clause.
    const std::string database = context.databaseCharset.empty() ? "NONE" : context.databaseCharset;
    if (name.empty()) {
      notes.push_back("character set " + std::to_string(f.charset) + " is unknown; none written");
    } else if (name != database) {
      type += " CHARACTER SET " + ScriptName(name, context.scriptCodePage);
    }
  }
  return type;
}

// The trimmed text must start with DEFAULT in any letter case, be longer than the keyword and have
// a byte of 32 or less right after it. The whole cleaned text, keyword included, becomes the
// clause. "default 0" passes, while "DEFAULTX" and "DEFAULT" alone fail.
bool CheckDefaultClause(std::string_view source, std::string& clause, std::string& why) {
  const std::string text = Trimmed(source);
  constexpr std::string_view kKeyword = "DEFAULT";
  bool keyword = text.size() > kKeyword.size();
  for (size_t i = 0; keyword && i < kKeyword.size(); ++i) {
    keyword = (text[i] & ~0x20) == kKeyword[i];
  }
  if (!keyword || static_cast<uint8_t>(text[kKeyword.size()]) > 32) {
    why = "it does not start with DEFAULT";
    return false;
  }
  return ScanClause(text, false, clause, why);
}

// Top-level commas are allowed here, and the cleaned expression is wrapped in parentheses unless
// FullyEnclosed says it already is.
bool CheckComputedSource(std::string_view source, std::string& expression, std::string& why) {
  const std::string text = Trimmed(source);
  if (text.empty()) {
    why = "its source is empty";
    return false;
  }
  std::string clean;
  if (!ScanClause(text, true, clean, why)) return false;
  expression = FullyEnclosed(clean) ? clean : "(" + clean + ")";
  return true;
}

ValueTarget ColumnValueTarget(const TTableFieldDef& f, int32_t scriptCodePage) {
  ValueTarget t;
  t.dtype = f.dtype;
  t.scale = f.scale;
  t.scaled = IsScaledInteger(f);
  t.blob = f.dtype == dtype_blob;
  // Blobs other than text sub-type 1 are binary, and so are OCTETS columns that are not blobs.
  t.binary = (t.blob && f.sub_type != 1) || (!t.blob && f.charset == kCharsetOctets);
  t.textCodePage = f.charset == kCharsetNone ? 0 : ColumnTextCodePage(f.charset);
  t.scriptCodePage = scriptCodePage;
  return t;
}

// A computed field whose source passes is written as name COMPUTED BY expression, with no type and
// no NOT NULL. One whose source fails is written as a stored column with a note; because
// f.computed stays true it gets no default, but it may get NOT NULL. Type notes are prefixed with
// the column name.
std::string ColumnDefinition(const TTableFieldDef& f, const CharsetContext& context,
                             std::vector<std::string>& notes) {
  const std::string name = ScriptName(f.field_name, context.scriptCodePage);
  std::vector<std::string> typeNotes;
  if (f.computed) {
    std::string expression;
    std::string why;
    if (CheckComputedSource(f.computed_source, expression, why)) {
      return name + " COMPUTED BY " + ScriptCatalogueText(expression, context.scriptCodePage);
    }
    notes.push_back("column " + f.field_name + ": computed source not written (" + why +
                    "); written as a stored column");
  }
  std::string def = name + " " + ColumnTypeText(f, context, typeNotes);
  for (const std::string& n : typeNotes) notes.push_back("column " + f.field_name + ": " + n);
  const std::string& source = !f.source.empty() ? f.source : f.domain_default;
  if (!f.computed && !Trimmed(source).empty()) {
    std::string clause;
    std::string why;
    if (CheckDefaultClause(source, clause, why)) {
      def += " " + ScriptCatalogueText(clause, context.scriptCodePage);
    } else {
      notes.push_back("column " + f.field_name + ": default not written (" + why + ")");
    }
  }
  if (f.null_flag != 0) def += " NOT NULL";
  return def;
}

}  // namespace lithodex
