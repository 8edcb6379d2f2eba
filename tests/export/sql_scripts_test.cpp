// The script files of the extraction and the pump, over a small database written for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/catalogue_builder.h"
#include "builder/temp_dir.h"
#include "support/fixtures.h"
#include "export/pump_script.h"
#include "export/sql_extract.h"
#include "ods/dsc.h"
#include "reader/db_ods.h"
#include "reader/log.h"

namespace lithodex {
namespace {

using testing::CatalogueBuilder;
using testing::RowRef;
using testing::TempDir;
using testing::UserField;
using testing::Value;

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the CR LF line ends the expected texts spell out.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps every status text and whether ShowProgress was called; the other calls do nothing.
class RecordingProgress final : public ProgressSink {
 public:
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void SetProgressMin(int64_t) override {}
  void SetProgressMax(int64_t) override {}
  void SetProgressPosition(int64_t) override {}
  void ShowProgress() override { shown = true; }
  void HideProgress() override {}
  std::vector<std::string> statuses;
  bool shown = false;
};

class ScriptFiles : public ::testing::Test {
 protected:
  static constexpr int32_t kRel = 130;

  // Builds a WIN1251 database with one relation named A/B and three rows, the second holding a
  // NaN. bad_ keeps that row's page and line for ErrorLine.
  void SetUp() override {
    CatalogueBuilder b;
    b.SetDatabaseCharset("WIN1251");
    b.AddUserRelation(kRel, "A/B",
                      {UserField{.name = "ID", .dtype = dtype_long, .notNull = true},
                       UserField{.name = "VAL", .dtype = dtype_double},
                       UserField{.name = "NOTE", .dtype = dtype_varying, .length = 10, .charset = 52}});
    b.AddRow(kRel, {Value::Int(1), Value::Real(1.5), Value::Text("a'b")});
    bad_ = b.AddRow(kRel, {Value::Int(2), Value::Real(std::nan("")), Value::Text("x")});
    b.AddRow(kRel, {Value::Int(3), Value::Real(-2), Value::Text("c\r\nd")});
    b.WriteTo(dir_.File("t.fdb"));
    NullProgressSink progress;
    NullRelationListSink relations;
    db_.LoadDatabase(dir_.File("t.fdb"), progress, relations);
    // previous_ holds the callback that was set before, and TearDown puts it back, so later tests
    // do not write into this fixture's log_.
    previous_ = SetLogCallback([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override { SetLogCallback(previous_); }

  // The exact log text for the NaN row, with relation 130 and bad_'s page and record number.
  std::string ErrorLine() const {
    return "rel 130 page " + std::to_string(bad_.page) + " rec " + std::to_string(bad_.line) +
           " msg a double that is not a finite number has no SQL literal";
  }

  TempDir dir_;
  TDbOds db_;
  RowRef bad_;
  std::vector<std::string> log_;
  LogCallback previous_;
};

TEST_F(ScriptFiles, ExtractionWritesEveryRecordButTheOneThatFailsAndLogsIt) {
  RecordingProgress progress;
  // The output sits two levels under the temporary directory, so the extraction has to create
  // both.
  const std::string out = (dir_.Path() / "out" / "deeper").string();
  // Quotes in the database name and in the password are doubled in both the CREATE and the CONNECT
  // lines.
  ExtractDatabaseSql(db_, "new 'db'.fdb", out, SqlScriptSettings{"ME", "pa'ss"}, progress);

  EXPECT_EQ(ReadFile(out + "/Database.sql"),
            "CREATE DATABASE 'new ''db''.fdb' USER 'ME' PASSWORD 'pa''ss' default character set WIN1251;\r\n"
            "COMMIT;\r\n");
  EXPECT_EQ(ReadFile(out + "/ExtFunc.sql").substr(0, 37), "DECLARE EXTERNAL FUNCTION FILE2BLOB\r\n");
  // The file name comes from SafeFileName applied to A/B. The NaN row is left out and the other
  // two keep their order. NOTE writes no charset clause because 52 matches the database's.
  EXPECT_EQ(ReadFile(out + "/A_B.sql"),
            "CONNECT 'new ''db''.fdb' USER 'ME' PASSWORD 'pa''ss';\r\n"
            "CREATE TABLE \"A/B\" (ID INTEGER NOT NULL, VAL DOUBLE PRECISION, NOTE VARCHAR(10));\r\n"
            "COMMIT;\r\n"
            "INSERT INTO \"A/B\" (ID, VAL, NOTE) VALUES (1, 15E-1, 'a''b');\r\n"
            "INSERT INTO \"A/B\" (ID, VAL, NOTE) VALUES (3, -2E0, 'c' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'd');\r\n"
            "COMMIT;\r\n");
  EXPECT_NE(std::find(log_.begin(), log_.end(), ErrorLine()), log_.end());
  EXPECT_TRUE(progress.shown);
  ASSERT_FALSE(progress.statuses.empty());
  // The last status is "done".
  EXPECT_EQ(progress.statuses.back(), "done");
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    EXPECT_EQ(entry.path().parent_path(), std::filesystem::path(out));
  }
}

// Pumping the relation into itself with an identity mapping writes only INSERT lines and a final
// COMMIT, with no CONNECT or CREATE. The NaN row is again logged and skipped.
TEST_F(ScriptFiles, PumpWritesMappedColumnsInTheDestinationsCodePage) {
  RecordingProgress progress;
  const std::string file = dir_.File("pump.sql");
  const TConvertItemArray mapping = {{true, 0, 0}, {true, 1, 1}, {true, 2, 2}};
  ASSERT_TRUE(WritePumpScript(db_, db_, kRel, kRel, mapping, file, progress));
  EXPECT_EQ(ReadFile(file),
            "INSERT INTO \"A/B\" (ID, VAL, NOTE) VALUES (1, 15E-1, 'a''b');\r\n"
            "INSERT INTO \"A/B\" (ID, VAL, NOTE) VALUES (3, -2E0, 'c' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'd');\r\n"
            "COMMIT;\r\n");
  EXPECT_NE(std::find(log_.begin(), log_.end(), ErrorLine()), log_.end());
  // An unknown source relation, 999, returns false and leaves no file behind.
  EXPECT_FALSE(WritePumpScript(db_, db_, 999, kRel, mapping, dir_.File("none.sql"), progress));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("none.sql")));
}

// Every real database of the structure versions we read extracts without an error outside a
// record, one script per relation that has data pages, names and fields.
TEST(ExtractFixtures, EveryRelationScriptIsWritten) {
  const auto fixtures = testing::Ods10And11Fixtures();
  // Skips the test when no fixture databases are found.
  if (fixtures.empty()) GTEST_SKIP() << "no fixtures";
  for (const auto& fixture : fixtures) {
    TDbOds db;
    NullProgressSink progress;
    NullRelationListSink relations;
    db.LoadDatabase(fixture.path, progress, relations);
    TempDir dir;
    // Record errors are silenced, since only an error outside a record would throw here.
    const LogCallback previous = SetLogCallback([](const std::string&) {});
    ASSERT_NO_THROW(ExtractDatabaseSql(db, "x.fdb", dir.Path().string(), {}, progress)) << fixture.name;
    SetLogCallback(previous);
    size_t expected = 2;  // Database.sql, ExtFunc.sql
    for (const auto& [id, name] : db.RelationIdToName) {
      // A relation counts when its id is 128 or more and it has both data pages and field
      // definitions; the bool adds 0 or 1.
      expected += id >= 128 && db.RelationDPList.count(id) != 0 && db.RelationToFieldDefs.count(id) != 0;
    }
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      written += entry.path().extension() == ".sql";
    }
    EXPECT_EQ(written, expected) << fixture.name;
  }
}

}  // namespace
}  // namespace lithodex
