// Every record of every user relation of the real ODS 10/11 databases decodes, and the
// employee rows match what the engine itself returns for their twin databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reader/db_ods.h"
#include "reader/isc_date.h"
#include "reader/log.h"
#include "reader/number_text.h"
#include "reader/record_decode.h"
#include "reader/view_psv.h"
#include "reader/record_selection.h"
#include "support/fixtures.h"

namespace lithodex {
namespace {

// Collects log lines instead of printing them and restores the previous callback when destroyed,
// so it must live until loading and decoding are done.
struct QuietLog {
  std::vector<std::string> lines;
  LogCallback previous;
  QuietLog() {
    previous = SetLogCallback([this](const std::string& l) { lines.push_back(l); });
  }
  ~QuietLog() { SetLogCallback(previous); }
};

std::string Scaled(int64_t v, int scale) { return ExactDecimalText(v, scale); }

// The engine dump's notation for the kinds the employee tables hold.
std::string Render(const FieldValue& v, const TTableFieldDef& f) {
  char buf[64];
  switch (v.kind) {
    case ValueKind::Null:
    case ValueKind::Unassigned: return "<null>";
    case ValueKind::SmallInt:
    case ValueKind::Integer:
    case ValueKind::Int64: return Scaled(v.integer, f.scale);
    case ValueKind::Double:  // dialect 1 keeps NUMERIC(10,2) as a double with scale -2
      // Rounds to -scale decimals before printing. For example, 3.14159 at scale -2 gives
      // round(314.159) / 100, printed as "3.14".
      std::snprintf(buf, sizeof buf, "%.*f", f.scale < 0 ? -f.scale : 0,
                    std::round(v.real * std::pow(10.0, -f.scale)) / std::pow(10.0, -f.scale));
      return buf;
    case ValueKind::Text: {
      std::string s = v.bytes;
      // Trailing blanks of dtype 1 are cut. An all-blank value gives npos + 1 = 0, which empties
      // it.
      if (f.dtype == 1) s.erase(s.find_last_not_of(' ') + 1);
      return PsvText(s);
    }
    case ValueKind::Date: {
      const CivilDate d = IscDayToCivil(v.iscDate);
      std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month, d.day);
      return buf;
    }
    case ValueKind::DateTime: {
      const CivilDate d = IscDayToCivil(v.iscDate);
      const ClockTime t = IscTimeToClock(v.iscTime);
      // The time prints with a four-digit fraction after the seconds.
      std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02lld:%02d:%02d.%04d", static_cast<long long>(d.year), d.month,
                    d.day, static_cast<long long>(t.hour), t.minute, t.second, t.fraction);
      return buf;
    }
    default: return "?";
  }
}

// A backslash is kept together with the character after it, so an escaped '|' never splits a cell.
// An empty line gives one empty cell.
std::vector<std::string> SplitRow(const std::string& line) {
  std::vector<std::string> cells(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      cells.back() += line[i];
      cells.back() += line[++i];
    } else if (line[i] == '|') {
      cells.emplace_back();
    } else {
      cells.back() += line[i];
    }
  }
  return cells;
}

// Joins the first `keyColumns` cells, each followed by '|'. A one-column key like "2" becomes
// "2|", which is the form the lire/franc keys below use.
std::string KeyOf(const std::vector<std::string>& row, size_t keyColumns) {
  std::string key;
  for (size_t k = 0; k < keyColumns && k < row.size(); ++k) key += row[k] + "|";
  return key;
}

// Rows of an expected table, keyed by their first columns, cut to the columns named.
std::map<std::string, std::vector<std::string>> ExpectedRows(const std::string& path,
                                                            const std::vector<std::string>& columns,
                                                            size_t keyColumns) {
  std::map<std::string, std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  // A file without a header line gives an empty map.
  if (!std::getline(in, line)) return rows;
  const std::vector<std::string> header = SplitRow(line);
  std::vector<size_t> at;
  // A column name missing from the header maps to header.size(), so every row reads "" for it.
  for (const auto& c : columns) at.push_back(static_cast<size_t>(std::find(header.begin(), header.end(), c) - header.begin()));
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = SplitRow(line);
    std::vector<std::string> picked;
    for (const size_t i : at) picked.push_back(i < cells.size() ? cells[i] : "");
    // Rows with the same key overwrite each other, so the last one wins.
    rows[KeyOf(picked, keyColumns)] = picked;
  }
  return rows;
}

// Returns -1 for an unknown name, which the tests' ASSERT_GE catches.
int32_t RelationId(const TDbOds& db, const std::string& name) {
  const auto it = db.RelationNameToId.find(name);
  return it == db.RelationNameToId.end() ? -1 : it->second;
}

TEST(RecordFixture, EveryRecordOfEveryUserRelationDecodes) {
  const auto fixtures = testing::Ods10And11Fixtures();
  if (fixtures.empty()) GTEST_SKIP() << "no fixtures folder";
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    QuietLog log;
    TDbOds db;
    NullProgressSink progress;
    NullRelationListSink relations;
    db.LoadDatabase(f.path, progress, relations);
    ASSERT_TRUE(db.CatalogueLoaded());
    int64_t records = 0;
    for (const auto& [id, fields] : db.RelationToFieldDefs) {
      // Ids below 128 are skipped, leaving the user relations the test is about.
      if (id < 128) continue;
      SelectRelationRecords(
          db, id,
          [&](int32_t page, int32_t line, const FetchedRecord& record) {
            ++records;
            EXPECT_FALSE(record.damaged) << "page " << page << " line " << line << ": " << record.damage;
            const RecordValues values = DecodeRelationRecord(db, id, fields, record);
            // A decode must return one value per field and none truncated, or the record is
            // reported with its page and line.
            ASSERT_EQ(values.size(), static_cast<size_t>(fields.count));
            for (const FieldValue& v : values) EXPECT_FALSE(v.truncated) << "page " << page << " line " << line;
          },
          [&](int32_t page, int32_t line, const std::string& message) {
            ADD_FAILURE() << "page " << page << " line " << line << ": " << message;
          });
    }
    // Every record of these files has its format in RDB$FORMATS.
    for (const auto& l : log.lines) EXPECT_EQ(l.find("not found in RDB$FORMATS"), std::string::npos) << l;
    // These two fixtures are exempt from the at-least-one-record check; every other file must
    // yield records.
    if (f.name.find("HOSPITAL") == std::string::npos && f.name.find("DADOS") == std::string::npos) {
      EXPECT_GT(records, 0);
    }
  }
}

// The employee tables of these files are the engine's employee data, written by Firebird 2.x
// in record formats that differ from each other (FULL_NAME computed or stored).
struct EmployeeCase {
  const char* fixture;
  const char* expectedDir;
  const char* table;
  std::vector<std::string> columns;
  size_t keyColumns;  // the first columns that identify a row
};

TEST(RecordFixture, EmployeeRowsMatchTheEngine) {
  const std::string dir = testing::FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "no fixtures folder";
  const std::vector<std::string> employee = {"EMP_NO", "FIRST_NAME", "LAST_NAME", "PHONE_EXT", "HIRE_DATE",
                                             "DEPT_NO", "JOB_CODE", "JOB_GRADE", "JOB_COUNTRY", "SALARY"};
  const std::vector<std::string> job = {"JOB_CODE", "JOB_GRADE", "JOB_COUNTRY", "JOB_TITLE", "MIN_SALARY",
                                        "MAX_SALARY", "JOB_REQUIREMENT"};
  const std::vector<EmployeeCase> cases = {
      {"ods11.0_4k_fdbtests_fbtest20.fdb", "ods12.0_8k_fdbtests_fbtest30", "EMPLOYEE", employee, 1},
      {"ods11.2_4k_fdbtests_fbtest25.fdb", "ods12.0_8k_fdbtests_fbtest30", "EMPLOYEE", employee, 1},
      {"ods11.1_8k_fmxbook_EMPLOYEE.GDB", "employee-example", "EMPLOYEE", employee, 1},
      {"ods11.2_4k_fbtqa_core_6023-ods-11_2.fdb", "employee-example", "JOB", job, 3},
      {"ods11.2_4k_fdbtests_fbtest25.fdb", "ods12.0_8k_fdbtests_fbtest30", "JOB", job, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.table);
    const std::string path = dir + "/" + c.fixture;
    // A fixture file that does not exist is passed over without failing.
    if (!std::ifstream(path)) continue;
    QuietLog log;
    TDbOds db;
    NullProgressSink progress;
    NullRelationListSink relations;
    db.LoadDatabase(path, progress, relations);
    const int32_t rel = RelationId(db, c.table);
    ASSERT_GE(rel, 0);
    const TRelationFieldDefs& fields = db.RelationToFieldDefs.at(rel);
    std::vector<int32_t> ids;
    for (const auto& name : c.columns) {
      int32_t id = -1;
      // If two fields share a name, the last index wins.
      for (int32_t i = 0; i < fields.count; ++i) {
        if (fields.fields[static_cast<size_t>(i)].field_name == name) id = i;
      }
      ASSERT_GE(id, 0) << name;
      ids.push_back(id);
    }
    const auto expected =
        ExpectedRows(dir + "/expected/" + c.expectedDir + "/" + c.table + ".tsv", c.columns, c.keyColumns);
    ASSERT_FALSE(expected.empty());
    size_t matched = 0;
    SelectRelationRecords(
        db, rel,
        [&](int32_t, int32_t, const FetchedRecord& record) {
          const RecordValues values = DecodeRelationRecord(db, rel, fields, record);
          std::vector<std::string> row;
          for (const int32_t id : ids) row.push_back(Render(values[static_cast<size_t>(id)], fields.fields[static_cast<size_t>(id)]));
          const std::string key = KeyOf(row, c.keyColumns);
          const auto it = expected.find(key);
          // The ASSERT returns only from this callback, so the remaining records are still
          // compared.
          ASSERT_NE(it, expected.end()) << key;
          for (size_t k = 0; k < row.size(); ++k) {
            std::string want = it->second[k];
            // The older files keep Italian and French salaries in lire and francs, the engine's
            // dump in euros.
            const bool lireOrFrancs = key == "121|" || key == "134|" || key.find("|Italy|") != std::string::npos ||
                                      key.find("|France|") != std::string::npos;
            if (c.columns[k].find("SALARY") != std::string::npos && lireOrFrancs) continue;
            // The example build's text blobs end without the line break the older files keep.
            if (c.columns[k] == "JOB_REQUIREMENT") {
              for (std::string* t : {&row[k], &want}) {
                while (t->size() >= 2 && t->compare(t->size() - 2, 2, "\\n") == 0) t->resize(t->size() - 2);
              }
            }
            EXPECT_EQ(row[k], want) << key << " " << c.columns[k];
          }
          ++matched;
        },
        [&](int32_t page, int32_t line, const std::string& message) {
          ADD_FAILURE() << "page " << page << " line " << line << ": " << message;
        });
    // Every expected row must be matched. The count goes up once per delivered record, so extra
    // records also make it differ.
    EXPECT_EQ(matched, expected.size());
  }
}

}  // namespace
}  // namespace lithodex
