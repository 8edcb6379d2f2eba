// Column definitions, column order and the INSERT line of the extraction and of the pump.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "export/column_definition.h"
#include "export/insert_line.h"
#include "export/pump_script.h"
#include "ods/dsc.h"

namespace lithodex {
namespace {

// Sets only the name, storage type and byte length; every other member keeps its default, so each
// case sets just what it tests.
TTableFieldDef Field(const char* name, int16_t dtype, int16_t length = 0) {
  TTableFieldDef f;
  f.field_name = name;
  f.dtype = dtype;
  f.length = length;
  return f;
}

// Maps charset ids to a name and a byte count per character. The 4 given for UTF8 turns an 80-byte
// CHAR into CHAR(20) below.
const std::map<int32_t, TCharsetItem> kCharsets = {
    {0, {"NONE", 1}}, {1, {"OCTETS", 1}}, {4, {"UTF8", 4}}, {52, {"WIN1251", 1}}};

// Each case pairs one field with the single definition expected. The database charset is WIN1251,
// so a column of charset 52 writes no CHARACTER SET clause, while charsets 4 and 0 write UTF8 and
// NONE.
TEST(ColumnDefinition, TableOfCases) {
  struct Case {
    TTableFieldDef f;
    const char* written;
  };
  std::vector<Case> cases;
  auto add = [&](TTableFieldDef f, const char* written) { cases.push_back({std::move(f), written}); };
  {
    auto f = Field("NAME", dtype_varying, 20);
    f.char_length = 20;
    f.charset = 52;
    add(f, "NAME VARCHAR(20)");
  }
  {
    auto f = Field("CODE", dtype_text, 80);  // char_length 0: bytes / bytes per character
    f.charset = 4;
    add(f, "CODE CHAR(20) CHARACTER SET UTF8");
  }
  {
    auto f = Field("RAW", dtype_varying, 10);
    add(f, "RAW VARCHAR(10) CHARACTER SET NONE");
  }
  {
    // Sub-type 1 writes NUMERIC with the scale's sign turned round: precision 9 and scale -2 give
    // NUMERIC(9, 2).
    auto f = Field("AMOUNT", dtype_long);
    f.sub_type = 1;
    f.precision = 9;
    f.scale = -2;
    add(f, "AMOUNT NUMERIC(9, 2)");
  }
  {
    // Sub-type 2 writes DECIMAL; with no precision of its own, int64 yields the 18.
    auto f = Field("PRICE", dtype_int64);
    f.sub_type = 2;
    f.scale = -3;
    add(f, "PRICE DECIMAL(18, 3)");  // precision 0: the storage type's
  }
  {
    // The precision 4 here comes from the short.
    auto f = Field("OLD", dtype_short);  // a scale without sub-type, as dialect 1 left it
    f.scale = -1;
    add(f, "OLD NUMERIC(4, 1)");
  }
  // Int64 and quad both write BIGINT.
  add(Field("BIG", dtype_int64), "BIG BIGINT");
  add(Field("QUAD", dtype_quad), "QUAD BIGINT");
  add(Field("R", dtype_real), "R FLOAT");
  add(Field("D", dtype_sql_date), "D DATE");
  {
    // A text blob writes SUB_TYPE TEXT and no segment size. Its charset 52 matches the database,
    // so no charset clause follows.
    auto f = Field("NOTE", dtype_blob);
    f.sub_type = 1;
    f.segment_length = 80;
    f.charset = 52;
    add(f, "NOTE BLOB SUB_TYPE TEXT");
  }
  {
    // A blob with the default sub-type writes its segment size; sub-type 2 below writes plain BLOB
    // with neither clause.
    auto f = Field("IMG", dtype_blob);
    f.segment_length = 100;
    add(f, "IMG BLOB SEGMENT SIZE 100");
  }
  {
    auto f = Field("BLR", dtype_blob);
    f.sub_type = 2;
    add(f, "BLR BLOB");
  }
  {
    // The default taken from source comes before NOT NULL, which null_flag 1 adds.
    auto f = Field("QTY", dtype_long);
    f.null_flag = 1;
    f.source = "DEFAULT 0";
    add(f, "QTY INTEGER DEFAULT 0 NOT NULL");
  }
  {
    auto f = Field("STATE", dtype_varying, 5);
    f.charset = 52;
    f.domain_default = "default 'A;B'";  // refused: a ';'
    add(f, "STATE VARCHAR(5)");
  }
  {
    // The trailing CR LF is stripped and the rest of the domain default is written.
    auto f = Field("KIND", dtype_varying, 5);
    f.charset = 52;
    f.domain_default = "DEFAULT 'x'\r\n";
    add(f, "KIND VARCHAR(5) DEFAULT 'x'");
  }
  {
    // A default that carries a comma and a second column is dropped whole, and the column is
    // written with its type alone.
    auto f = Field("EVIL", dtype_long);
    f.source = "DEFAULT 0, X INTEGER";
    add(f, "EVIL INTEGER");
  }
  {
    // A computed column writes COMPUTED BY and no type. A source without outer parentheses, as in
    // FULL_NAME, gets them added.
    auto f = Field("TOTAL", dtype_double);
    f.computed = true;
    f.computed_source = "(QTY * PRICE)";
    add(f, "TOTAL COMPUTED BY (QTY * PRICE)");
  }
  {
    auto f = Field("FULL_NAME", dtype_varying, 40);
    f.computed = true;
    f.computed_source = "a || ' ' || b";
    add(f, "FULL_NAME COMPUTED BY (a || ' ' || b)");
  }
  {
    auto f = Field("SQL_STATE", dtype_text, 5);
    f.computed = true;
    f.computed_source = "(A | B)";  // older syntax: written as a stored column
    add(f, "SQL_STATE CHAR(5) CHARACTER SET NONE");
  }
  // DATE is quoted, as SqlIdentifier does for that name.
  add(Field("DATE", dtype_timestamp), "\"DATE\" TIMESTAMP");

  const CharsetContext context{&kCharsets, "WIN1251", 1251};
  for (const Case& c : cases) {
    // A fresh notes vector for each case keeps one case's notes out of the next.
    std::vector<std::string> notes;
    EXPECT_EQ(ColumnDefinition(c.f, context, notes), c.written);
  }
}

// Each refusal returns false and puts a reason into why. The refused inputs are unbalanced quotes
// or parentheses, a ';', a comment, and a clause that is not a DEFAULT. A doubled quote inside a
// literal is balanced, and an accepted clause is copied to clause unchanged.
TEST(ColumnDefinition, RefusedClausesSayWhy) {
  std::string clause;
  std::string why;
  EXPECT_FALSE(CheckDefaultClause("DEFAULT 'a", clause, why));
  EXPECT_EQ(why, "its quotes do not balance");
  // The ")" closes a parenthesis that was never opened, and ';' starts a second statement.
  EXPECT_FALSE(CheckDefaultClause("DEFAULT 0) ; DROP TABLE T", clause, why));
  EXPECT_FALSE(CheckDefaultClause("DEFAULT 0 -- x", clause, why));
  EXPECT_FALSE(CheckDefaultClause("CHECK (1 = 1)", clause, why));
  EXPECT_TRUE(CheckDefaultClause("DEFAULT 'It''s'", clause, why));
  EXPECT_EQ(clause, "DEFAULT 'It''s'");
  EXPECT_FALSE(CheckComputedSource("(A))", clause, why));
  EXPECT_FALSE(CheckComputedSource("(A) /* x */", clause, why));

  // A refused default drops only that clause and leaves exactly one note, naming the column and
  // the reason.
  TTableFieldDef f = Field("X", dtype_long);
  f.source = "DEFAULT (0";
  std::vector<std::string> notes;
  const CharsetContext context{&kCharsets, "", 1252};
  EXPECT_EQ(ColumnDefinition(f, context, notes), "X INTEGER");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "column X: default not written (its parentheses do not balance)");
}

// Field ids 0, 2 and 3 at positions 1, 0 and 2: id 1 was dropped; 3 is computed.
TRelationFieldDefs DroppedColumnRelation() {
  // fields[1] is never set, so it keeps an empty name and stands for the dropped field, still
  // inside count 4. fields[0] keeps the default id 0.
  TRelationFieldDefs defs;
  defs.count = 4;
  defs.fields[0] = Field("ID", dtype_long);
  defs.fields[0].f_pos = 1;
  defs.fields[2] = Field("NOTE", dtype_varying, 20);
  defs.fields[2].f_pos = 0;
  defs.fields[2].f_id = 2;
  defs.fields[3] = Field("TWICE", dtype_long);
  defs.fields[3].f_pos = 2;
  defs.fields[3].f_id = 3;
  defs.fields[3].computed = true;
  defs.fields[3].computed_source = "(ID * 2)";
  return defs;
}

// namesByPosition has one slot per counted field and leaves empty the slot no field claims.
// FieldIdsByPosition skips that slot and lists ids in position order, and positionById[0] == 1
// places ID at position 1.
TEST(ColumnMaps, PositionsIdsAndTheDroppedColumn) {
  TRelationFieldDefs defs = DroppedColumnRelation();
  const ColumnMaps m = BuildColumnMaps(defs);
  EXPECT_EQ(m.namesByPosition, (std::vector<std::string>{"NOTE", "ID", "TWICE", ""}));
  EXPECT_EQ(m.idByPosition[0], 2);
  EXPECT_EQ(m.positionById[0], 1);
  EXPECT_EQ(FieldIdsByPosition(m), (std::vector<int32_t>{2, 0, 3}));

  // TWICE now shares position 1 with ID yet still follows it, so the order stays 2, 0, 3.
  defs.fields[3].f_pos = 1;  // two fields claim position 1: the later one goes last
  EXPECT_EQ(FieldIdsByPosition(BuildColumnMaps(defs)), (std::vector<int32_t>{2, 0, 3}));

  // One trailing ", " is removed. Text that does not end in one is left as it is, so a second call
  // changes nothing.
  std::string text = "A, B, ";
  TrimTrailingSeparator(text);
  EXPECT_EQ(text, "A, B");
  TrimTrailingSeparator(text);
  EXPECT_EQ(text, "A, B");
}

// Builds a record's values in field-id order.
RecordValues Values(std::initializer_list<FieldValue> v) { return RecordValues(v); }
FieldValue Int(int64_t v) {
  FieldValue f;
  f.kind = ValueKind::Integer;
  f.integer = v;
  return f;
}
FieldValue Text(std::string s) {
  FieldValue f;
  f.kind = ValueKind::Text;
  f.bytes = std::move(s);
  return f;
}

TEST(InsertLine, PositionOrderNoComputedColumnNullWhereNotReached) {
  TRelationFieldDefs defs = DroppedColumnRelation();
  defs.fields[0].sub_type = 1;
  defs.fields[0].scale = -2;
  const InsertPlan plan = PlanRelationInsert("ORDER", defs, 1252);
  EXPECT_EQ(BuildInsertLine(plan, Values({Int(12345), FieldValue{}, Text("O'Neil\r\nLtd"), Int(0)})),
            "INSERT INTO \"ORDER\" (NOTE, ID) VALUES ('O''Neil' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Ltd', 123.45);");
  // The record's data ended after field 0: the rest is NULL, not 0.
  EXPECT_EQ(BuildInsertLine(plan, Values({Int(-5)})), "INSERT INTO \"ORDER\" (NOTE, ID) VALUES (NULL, -0.05);");

  // A text of kMaxStatementBytes alone already pushes the statement past its limit, so
  // BuildInsertLine throws rather than writing it.
  const std::string huge(kMaxStatementBytes, 'x');
  EXPECT_THROW(BuildInsertLine(plan, Values({Int(1), FieldValue{}, Text(huge)})), ValueRenderError);
}

// Six INTEGER fields, A to F, whose positions run 5 down to 0, so F comes first. D gets scale -2,
// yet a value pumped into it below keeps its own scale.
TRelationFieldDefs PumpDestination() {
  TRelationFieldDefs d;
  d.count = 6;
  const char* names[] = {"A", "B", "C", "D", "E", "F"};
  for (int i = 0; i < 6; ++i) {
    d.fields[i] = Field(names[i], dtype_long);
    d.fields[i].f_id = static_cast<int16_t>(i);
    d.fields[i].f_pos = static_cast<int16_t>(5 - i);  // positions run against the ids
  }
  // E becomes CHAR(5) at position 1, between F at 0 and D at 2.
  d.fields[4] = Field("E", dtype_text, 5);
  d.fields[4].f_pos = 1;
  d.fields[3].sub_type = 1;
  d.fields[3].scale = -2;
  return d;
}

// The source order is ID, TITLE VARCHAR(12) and PRICE with scale -2. Against these values, 7, a
// 12-character text and 12345 render as 7, the text and 123.45.
TRelationFieldDefs PumpSource() {
  TRelationFieldDefs s;
  s.count = 3;
  s.fields[0] = Field("ID", dtype_long);
  s.fields[1] = Field("TITLE", dtype_varying, 12);
  s.fields[2] = Field("PRICE", dtype_long);
  s.fields[2].sub_type = 1;
  s.fields[2].scale = -2;
  return s;
}

// Plans table DST from PumpSource into PumpDestination with the given mapping, copies the
// planner's notes out when asked, and renders one record from the plan.
std::string PumpLine(const TConvertItemArray& mapping, const RecordValues& values,
                     std::vector<std::string>* notesOut = nullptr) {
  std::vector<std::string> notes;
  const InsertPlan plan = PlanPumpInsert("DST", PumpSource(), PumpDestination(), mapping, nullptr, 1252, notes);
  if (notesOut != nullptr) *notesOut = notes;
  return BuildInsertLine(plan, values);
}

// Each mapping row reads {enabled, source field index, destination field index}; a row given as {}
// stays disabled.
TEST(PumpInsert, MappingCases) {
  const RecordValues v = Values({Int(7), Text("ABCDEFGHIJKL"), Int(12345)});
  // No enabled row.
  EXPECT_EQ(PumpLine({{false, 0, 1}, {}, {}}, v), "INSERT INTO DST DEFAULT VALUES;");
  // Destination position order, whatever the order of the rows: F is position 0, B position 4.
  EXPECT_EQ(PumpLine({{true, 0, 1}, {false, 0, 0}, {true, 2, 5}}, v),
            "INSERT INTO DST (F, B) VALUES (123.45, 7);");
  // Text cut to CHAR(5); text into INTEGER in quotes, uncut; a number keeps its own scale.
  EXPECT_EQ(PumpLine({{true, 0, 3}, {true, 1, 4}, {true, 2, 0}}, v),
            "INSERT INTO DST (E, D, A) VALUES ('ABCDE', 7, 123.45);");
  EXPECT_EQ(PumpLine({{false, 0, 0}, {true, 1, 2}, {}}, v), "INSERT INTO DST (C) VALUES ('ABCDEFGHIJKL');");
  // A mapping array shorter than the source's fields; a destination that does not exist.
  std::vector<std::string> notes;
  // Destination 9 is past the six fields, so the only enabled row is skipped with a note. With no
  // column left, the line falls back to DEFAULT VALUES.
  EXPECT_EQ(PumpLine({{true, 0, 9}}, v, &notes), "INSERT INTO DST DEFAULT VALUES;");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "mapping 0: destination field 9 does not exist");
  // Two rows on one destination: the later row fills it.
  EXPECT_EQ(PumpLine({{true, 0, 1}, {false, 0, 0}, {true, 2, 1}}, v), "INSERT INTO DST (B) VALUES (123.45);");
}

}  // namespace
}  // namespace lithodex
