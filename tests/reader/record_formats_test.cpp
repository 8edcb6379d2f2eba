// Records keep the format they were written in: each decodes with its own RDB$FORMATS entry,
// in databases written end to end by the builder and loaded like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/catalogue_builder.h"
#include "builder/temp_dir.h"
#include "ods/dsc.h"
#include "reader/db_ods.h"
#include "reader/log.h"
#include "reader/record_decode.h"
#include "reader/record_selection.h"
#include "support/load.h"
#include "support/log_capture.h"

namespace lithodex {
namespace {

using testing::CatalogueBuilder;
using testing::UserField;
using testing::Value;

// Owns one written-and-loaded database per test. Members are built in declaration order, so the
// temporary directory and the log capture exist before the constructor writes f.fdb and loads it,
// and the capture sees every line the load logs.
struct Loaded {
  testing::TempDir dir;
  testing::LogCapture log;
  TDbOds db;
  explicit Loaded(CatalogueBuilder& b) {
    b.WriteTo(dir.File("f.fdb"));
    testing::Load(db, dir.File("f.fdb"));
  }

  // Every record of the relation, decoded, as texts by field id ("U" unassigned, "N" null).
  std::vector<std::vector<std::string>> Rows(int32_t relation) {
    // Walks the relation's records through SelectRelationRecords and decodes each against the
    // relation's current field list. Kinds without a case here print "?", so an unexpected kind
    // fails the comparison instead of passing silently.
    std::vector<std::vector<std::string>> out;
    const TRelationFieldDefs& defs = db.RelationToFieldDefs.at(relation);
    SelectRelationRecords(
        db, relation,
        [&](int32_t, int32_t, const FetchedRecord& r) {
          std::vector<std::string> row;
          for (const FieldValue& v : DecodeRelationRecord(db, relation, defs, r)) {
            switch (v.kind) {
              case ValueKind::Unassigned: row.push_back("U"); break;
              case ValueKind::Null: row.push_back("N"); break;
              case ValueKind::Text: row.push_back(v.bytes); break;
              // The s/i prefix shows which integer kind the decoder chose, so a SMALLINT read as
              // INTEGER, or the reverse, shows up as a mismatch.
              case ValueKind::SmallInt: row.push_back("s" + std::to_string(v.integer)); break;
              case ValueKind::Integer: row.push_back("i" + std::to_string(v.integer)); break;
              default: row.push_back("?"); break;
            }
          }
          out.push_back(row);
        },
        [](int32_t, int32_t, const std::string& m) { ADD_FAILURE() << m; });
    return out;
  }
};

using Rows = std::vector<std::vector<std::string>>;

// These helpers give each field the same position and field id, so the field ids in the expected
// rows are also column positions.
UserField Long(const char* name, int16_t id) { return {.name = name, .dtype = dtype_long, .position = id, .fieldId = id}; }
UserField Short(const char* name, int16_t id) { return {.name = name, .dtype = dtype_short, .position = id, .fieldId = id}; }
UserField Varying(const char* name, int16_t id) {
  return {.name = name, .dtype = dtype_varying, .length = 10, .charset = 0, .charLength = 10, .position = id, .fieldId = id};
}

TEST(RecordFormats, EachRecordDecodesWithTheFormatItWasWrittenIn) {
  struct Case {
    const char* what;
    std::vector<UserField> before, after;
    std::vector<Value> oldRow, newRow;
    Rows expected;  // by field id of the current list
  };
  // FULL keeps field id 2 but becomes computed and leaves the stored format; the last case checks
  // records written before and after that change.
  UserField computed = Varying("FULL", 2);
  computed.computedSource = "(NAME || 'x')";
  computed.storedInFormat = false;
  // Worked NUMERIC(9,2) case: the old record stores 91.125 as a double, and decoding it under the
  // current scale of -2 gives 9112.5, printed as i9113, while the new record already holds the
  // scaled integer 4250. In the SMALLINT case the old -5 is stored as a short but reported as an
  // Integer, as the current list says.
  const std::vector<Case> cases = {
      {"a column added", {Long("ID", 0), Varying("NAME", 1)}, {Long("ID", 0), Varying("NAME", 1), Short("QTY", 2)},
       {Value::Int(1), Value::Text("a")}, {Value::Int(2), Value::Text("b"), Value::Int(5)},
       {{"i1", "a", "U"}, {"i2", "b", "s5"}}},
      {"a column dropped", {Long("ID", 0), Short("OLD", 1), Varying("NAME", 2)}, {Long("ID", 0), Varying("NAME", 2)},
       {Value::Int(1), Value::Int(7), Value::Text("x")}, {Value::Int(2), Value::Text("y")},
       {{"i1", "N", "x"}, {"i2", "N", "y"}}},
      {"SMALLINT to INTEGER", {Long("ID", 0), Short("A", 1)}, {Long("ID", 0), Long("A", 1)},
       {Value::Int(1), Value::Int(-5)}, {Value::Int(2), Value::Int(100000)},
       {{"i1", "i-5"}, {"i2", "i100000"}}},
      {"DOUBLE PRECISION to NUMERIC(9,2)", {Long("ID", 0), {.name = "A", .dtype = dtype_double, .position = 1, .fieldId = 1}},
       {Long("ID", 0), {.name = "A", .dtype = dtype_long, .scale = -2, .subType = 1, .precision = 9, .position = 1, .fieldId = 1}},
       {Value::Int(1), Value::Real(91.125)}, {Value::Int(2), Value::Int(4250)},
       {{"i1", "i9113"}, {"i2", "i4250"}}},
      {"a column made computed", {Long("ID", 0), Varying("NAME", 1), Varying("FULL", 2)},
       {Long("ID", 0), Varying("NAME", 1), computed},
       {Value::Int(1), Value::Text("a"), Value::Text("old")}, {Value::Int(2), Value::Text("b"), Value::Null()},
       {{"i1", "a", "old"}, {"i2", "b", "N"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogueBuilder b;
    const int32_t rel = b.AddUserRelation(130, "T", c.before);
    // Order matters here. The first row is written under the relation's first format, AddFormat
    // then records the changed field list, and the second row is written under that new format.
    b.AddRow(rel, c.oldRow);
    b.AddFormat(rel, c.after);
    b.AddRow(rel, c.newRow);
    Loaded loaded(b);
    Rows got = loaded.Rows(rel);
    // A dropped field id has no slot filled by the catalogue: it decodes as nothing (Null).
    EXPECT_EQ(got, c.expected);
    // Every record must have found its own format; a record that fell back would log "not found in
    // RDB$FORMATS".
    for (const std::string& line : loaded.log.lines) EXPECT_EQ(line.find("not found in RDB$FORMATS"), std::string::npos) << line;
  }
}

// Both records name format 9, which the catalogue never defines. Their bytes are encoded in the
// layout of the current field list, so decoding by that list must still give the written values.
TEST(RecordFormats, AnUnknownFormatFallsBackToTheFieldListAndSaysSoOnce) {
  CatalogueBuilder b;
  const int32_t rel = b.AddUserRelation(130, "T", {Long("ID", 0), Short("QTY", 1)});
  const testing::FieldSpec layout[] = {{dtype_long, 4}, {dtype_short, 2}};
  for (int i = 0; i < 2; ++i) {
    const Value values[] = {Value::Int(10 + i), Value::Int(3)};
    const ByteBuffer data = testing::EncodeRecordData(layout, values, b.Ods());
    testing::RecordHeader header;
    header.format = 9;
    b.AddPiece(rel, testing::RecordPiece(header, testing::PackRecordData(data)));
  }
  Loaded loaded(b);
  EXPECT_EQ(loaded.Rows(rel), (Rows{{"i10", "s3"}, {"i11", "s3"}}));
  int mentions = 0;
  // Two records miss the same format, yet the message must appear only once.
  for (const std::string& line : loaded.log.lines) mentions += line.find("format 9 not found") != std::string::npos;
  EXPECT_EQ(mentions, 1);
}

}  // namespace
}  // namespace lithodex
