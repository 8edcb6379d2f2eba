// A relation's columns as the scripts write them: the order of the columns, each column's
// definition in CREATE TABLE, and how each column's values are written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/sql_values.h"
#include "reader/catalogue_types.h"

namespace lithodex {

// Names of the blob sub-types 1..8 in a column definition.
extern const char* const SqlBlobSubTypeNames[8];

// namesByPosition[f_pos] = field_name, positionById[f_id] = f_pos, idByPosition[f_pos] = f_id.
// A field whose position is negative or already held by another field is given the first
// position after all others, so that no column is lost from the list.
struct ColumnMaps {
  std::vector<std::string> namesByPosition;
  std::vector<int32_t> positionById;
  std::vector<int32_t> idByPosition;
};
ColumnMaps BuildColumnMaps(const TRelationFieldDefs& fields);

// Field ids of the named fields in ascending position.
std::vector<int32_t> FieldIdsByPosition(const ColumnMaps& maps);

// Removes one trailing ", ".
void TrimTrailingSeparator(std::string& text);

// What the column definitions need from the catalogue.
struct CharsetContext {
  const std::map<int32_t, TCharsetItem>* charsets = nullptr;
  std::string databaseCharset;  // CodepageName; empty: NONE
  int32_t scriptCodePage = 0;
};

// The column definition, e.g. QTY INTEGER DEFAULT 0 NOT NULL; the name and any stored
// source text in the script's code page. Each part left out for a reason adds a line to notes.
std::string ColumnDefinition(const TTableFieldDef& f, const CharsetContext& context,
                             std::vector<std::string>& notes);

// The type part alone, e.g. NUMERIC(9, 2) or VARCHAR(20) CHARACTER SET WIN1251.
std::string ColumnTypeText(const TTableFieldDef& f, const CharsetContext& context,
                           std::vector<std::string>& notes);

// A stored DEFAULT clause or COMPUTED BY expression as it may be written into a column
// definition: one clause, quotes and parentheses balanced, no statement end and no comment.
// On success `clause` holds it on one line; otherwise `why` says what was refused.
bool CheckDefaultClause(std::string_view source, std::string& clause, std::string& why);
bool CheckComputedSource(std::string_view source, std::string& expression, std::string& why);

// How the values of column f are written (f both the value's and the receiving column).
ValueTarget ColumnValueTarget(const TTableFieldDef& f, int32_t scriptCodePage);

// The code page of the text stored in a column of this character set; 0 when its bytes are
// not text of a known code page (NONE, OCTETS).
int32_t ColumnTextCodePage(int16_t charset);

// The column's length in characters (CHAR, VARCHAR); -1 for other types.
int32_t ColumnCharLength(const TTableFieldDef& f, const std::map<int32_t, TCharsetItem>* charsets);

// A name of the catalogue (UTF-8) as an identifier in the script's code page.
std::string ScriptName(std::string_view utf8Name, int32_t scriptCodePage);
// Text of the catalogue (UTF-8) in the script's code page.
std::string ScriptCatalogueText(std::string_view utf8Text, int32_t scriptCodePage);

}  // namespace lithodex
