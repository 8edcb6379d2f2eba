// Every view over every real database, and the psv rows of the fbtest twins against the
// engine's own dump of their ODS 12 sibling.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cli/cli_database.h"
#include "cli/cli_run.h"
#include "ods/page_geometry.h"
#include "ods/page_types.h"
#include "reader/view_page_header.h"
#include "reader/view_page_list.h"
#include "reader/view_record.h"
#include "reader/view_values.h"
#include "support/fixtures.h"

namespace lithodex::testing {
namespace {

// Runs every page through the header view and every line of every data page through the record
// view, in process. Only exit statuses, line counts and a few texts are checked; the other views
// just have to return.
TEST(CliFixtures, EveryPageAndLineOfEveryDatabase) {
  const std::vector<FixtureFile> files = Fixtures();
  if (files.empty()) GTEST_SKIP() << "no fixtures";
  for (const FixtureFile& f : files) {
    SCOPED_TRACE(f.name);
    // The --all listing has one header line plus one line per page, and that count is compared
    // with the reader's page count below.
    const CliResult pages = RunCliInProcess({"pages", f.path, "--all"});
    ASSERT_EQ(pages.status, 0) << pages.err;

    std::ostringstream err;
    OpenedDatabase db;
    OpenDatabase(f.path, db, err, false);
    ASSERT_FALSE(db.failed) << db.error;
    TDbOds& reader = *db.reader;
    EXPECT_EQ(SplitLines(pages.out).size(), static_cast<size_t>(reader.PageCount()) + 1);
    const int32_t codePage = ViewCodePage(reader);
    int64_t shownPages = 0, shownLines = 0;
    ByteBuffer buffer;
    for (int32_t n = 0; n < reader.PageCount(); ++n) {
      // Pages the reader cannot read are skipped without counting them as shown.
      if (!reader.ReadPage(n, buffer)) continue;
      // The view is cut to the page size because the buffer may be larger.
      const Bytes page(buffer.data(), static_cast<size_t>(reader.PageSize()));
      const std::vector<ViewLine> lines = PageHeaderLines(page);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().text, "PIP: used");
      ++shownPages;
      // Reads the type byte as signed so it compares with the pag_ constants.
      const int8_t type = static_cast<int8_t>(page[pag::type]);
      // The dump's result is discarded; the call only has to run on every blob page.
      if (type == pag_blob) BlobPageDump(page, codePage);
      if (type != pag_data) continue;
      RecordListTable(page);
      const int32_t relation = U16At(page, dpg::relation);
      const auto defs = reader.RelationToFieldDefs.find(relation);
      // A relation the catalogue does not describe still has its lines built, with null field
      // definitions.
      const TRelationFieldDefs* fields = defs == reader.RelationToFieldDefs.end() ? nullptr : &defs->second;
      for (int32_t line = 0; line < DataPageLineCount(page); ++line) {
        const RecordView view = BuildRecordView(reader, page, line, relation, fields, codePage);
        if (view.shown) ++shownLines;
      }
    }
    // ODS 12 and 13 pages carry checksum 0: none of them is shown.
    if (f.OdsMajor() <= 11) {
      // Each ODS 10 and 11 database must show at least one page and one record line.
      EXPECT_GT(shownPages, 0);
      EXPECT_GT(shownLines, 0);
    }
  }
}

TEST(CliFixtures, RecordSubcommandOnTheFirstLinesOfEachDataPage) {
  // A few subprocess runs per database for the exit status; the in-process sweep covers the rest.
  for (const FixtureFile& f : Ods10And11Fixtures()) {
    SCOPED_TRACE(f.name);
    const CliResult pages = RunCliInProcess({"pages", f.path, "--relation", "0", "--format", "tsv"});
    ASSERT_EQ(pages.status, 0) << pages.err;
    const std::vector<std::string> rows = SplitLines(pages.out);
    ASSERT_GT(rows.size(), 1u);
    // Row 0 is the tsv header, so row 1 is the first page of relation 0, and its first cell up to
    // the tab is the page number.
    const std::string firstPage = rows[1].substr(0, rows[1].find('\t'));
    const CliResult page = RunCliProcess({"page", f.path, firstPage});
    EXPECT_EQ(page.status, 0) << page.err;
    const CliResult record = RunCliProcess({"record", f.path, firstPage, "0"});
    EXPECT_EQ(record.status, 0) << record.err;
    // rfind with position 0 tests whether the output starts with the record header's first field.
    EXPECT_EQ(SplitLines(record.out).front().rfind("rhd_transaction ", 0), 0u) << record.out;
  }
}

// ---- psv rows against the engine's dump ---------------------------------------------------

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  // Binary mode keeps any carriage returns in the lines. A file that cannot be opened yields an
  // empty vector.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Splits on unescaped bars. A backslash and the character after it stay in the cell as they are,
// so "a\|b|c" gives "a\|b" and "c". An empty line gives one empty cell.
std::vector<std::string> SplitPsv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      cell += line[i];
      cell += line[++i];
    } else if (line[i] == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  cells.push_back(cell);
  return cells;
}

// The inverse of SplitPsv: cells keep their escapes, so joining with bars rebuilds the line.
std::string JoinPsv(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i ? "|" : "") + cells[i];
  return line;
}

// Where the twins written by Firebird 2.0 and 2.5 hold other data than the Firebird 3 one.
// Checked at the byte level: the older files hold the pre-euro currencies and salaries in
// their records (no back version holds the euro values), and have no Romania or Russia rows
// anywhere; AR.C16 and T2.C17 are BOOLEAN columns and T5 a table that only the Firebird 3
// file has.
struct KnownDifference {
  // Rows that only this reader produces for the table.
  std::set<std::string> oursOnly;
  // Rows that only the engine's dump holds, after projection onto our columns.
  std::set<std::string> expectedOnly;
};
// Keyed by table name. A table missing from the map must match exactly.
const std::map<std::string, KnownDifference>& TwinDifferences() {
  static const std::map<std::string, KnownDifference> known = {
      {"COUNTRY",
       {{"Austria|Schilling", "Belgium|BFranc", "France|FFranc", "Germany|D-Mark", "Italy|Lira",
         "Netherlands|Guilder"},
        {"Austria|Euro", "Belgium|Euro", "France|Euro", "Germany|Euro", "Italy|Euro", "Netherlands|Euro",
         "Romania|RLeu", "Russia|Ruble"}}},
      {"EMPLOYEE",
       {{"121|Roberto|Ferrari|1|1993-07-12 00:00:00.0000|125|SRep|4|Italy|99000000.00",
         "134|Jacques|Glon|<null>|1993-08-23 00:00:00.0000|123|SRep|4|France|390500.00"},
        {"121|Roberto|Ferrari|1|1993-07-12 00:00:00.0000|125|SRep|4|Italy|33000.00",
         "134|Jacques|Glon|<null>|1993-08-23 00:00:00.0000|123|SRep|4|France|38500.00"}}},
      {"SALARY_HISTORY",
       {{"121|1993-12-20 00:00:00.0000|elaine|90000000.00|10", "134|1993-12-20 00:00:00.0000|elaine|355000.00|10"},
        {"121|1993-12-20 00:00:00.0000|elaine|30000.00|10", "134|1993-12-20 00:00:00.0000|elaine|35000.00|10"}}},
  };
  return known;
}
// Keys take the form "table.column", the same form the test builds to check columns it left out.
const std::set<std::string> kTwinOnlyColumns = {"AR.C16", "T2.C17"};
const std::set<std::string> kTwinOnlyTables = {"T5"};

// JOB differs in the salary range of two rows; those lines are long, so they are matched by
// their start.
bool IsKnownJobDifference(const std::string& line) {
  // Starts-with match on the row prefix, so it covers both the reader's row and the engine's row.
  return line.rfind("SRep|4|France|Sales Representative|", 0) == 0 ||
         line.rfind("SRep|4|Italy|Sales Representative|", 0) == 0;
}

// Collects "table.column" keys from catalogue lines of at least 13 cells whose thirteenth cell is
// "computed", taking the table from the second cell and the column from the fifth.
std::set<std::string> ComputedColumns(const std::filesystem::path& catalogue) {
  std::set<std::string> computed;
  for (const std::string& line : ReadLines(catalogue)) {
    const std::vector<std::string> c = SplitPsv(line);
    if (c.size() >= 13 && c[12] == "computed") computed.insert(c[1] + "." + c[4]);
  }
  return computed;
}

TEST(CliFixtures, PsvRowsMatchTheEngineDump) {
  const std::string dir = FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "no fixtures";
  const std::filesystem::path expected = std::filesystem::path(dir) / "expected" / "ods12.0_8k_fdbtests_fbtest30";
  const std::set<std::string> computed = ComputedColumns(expected / "_catalogue.txt");
  for (const char* twin : {"ods11.0_4k_fdbtests_fbtest20.fdb", "ods11.2_4k_fdbtests_fbtest25.fdb"}) {
    const std::string path = (std::filesystem::path(dir) / twin).string();
    for (const auto& entry : std::filesystem::directory_iterator(expected)) {
      if (entry.path().extension() != ".tsv") continue;
      const std::string table = entry.path().stem().string();
      SCOPED_TRACE(std::string(twin) + " " + table);
      const CliResult r = RunCliInProcess({"rows", path, table, "--format", "psv"});
      // A table that only the Firebird 3 file has must make the rows command fail for the twin.
      if (kTwinOnlyTables.count(table) != 0) {
        EXPECT_NE(r.status, 0);
        continue;
      }
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.err.empty()) << r.err;
      std::vector<std::string> ours = SplitLines(r.out);
      std::vector<std::string> theirs = ReadLines(entry.path());
      ASSERT_FALSE(ours.empty());
      ASSERT_FALSE(theirs.empty());

      // Project the engine's rows onto our columns; what we leave out must be computed or a
      // column the twins do not have.
      const std::vector<std::string> ourColumns = SplitPsv(ours.front());
      // Each column we print must exist in the dump, and pick records its index there so engine
      // rows can be reordered to our column order.
      const std::vector<std::string> theirColumns = SplitPsv(theirs.front());
      std::vector<size_t> pick;
      for (const std::string& c : ourColumns) {
        const auto it = std::find(theirColumns.begin(), theirColumns.end(), c);
        ASSERT_NE(it, theirColumns.end()) << "column " << c << " not in the engine's dump";
        pick.push_back(static_cast<size_t>(it - theirColumns.begin()));
      }
      // Dump columns we do not print are allowed only when they are computed or absent from the
      // twins.
      for (const std::string& c : theirColumns) {
        if (std::find(ourColumns.begin(), ourColumns.end(), c) != ourColumns.end()) continue;
        const std::string key = table + "." + c;
        EXPECT_TRUE(computed.count(key) != 0 || kTwinOnlyColumns.count(key) != 0) << "column " << key << " missing";
      }
      // Multisets skip the header line and keep duplicate rows, so row counts matter as well as
      // row contents.
      std::multiset<std::string> mine(ours.begin() + 1, ours.end());
      std::multiset<std::string> engine;
      for (size_t i = 1; i < theirs.size(); ++i) {
        const std::vector<std::string> cells = SplitPsv(theirs[i]);
        std::vector<std::string> projected;
        // A dump row with fewer cells than a picked index gets empty cells.
        for (const size_t k : pick) projected.push_back(k < cells.size() ? cells[k] : "");
        engine.insert(JoinPsv(projected));
      }
      std::set<std::string> oursOnly, engineOnly;
      // A line is listed whenever its two counts differ, even if both sides hold it. Two copies in
      // ours against one in the dump puts it in oursOnly.
      for (const std::string& l : mine) {
        if (engine.count(l) != mine.count(l)) oursOnly.insert(l);
      }
      for (const std::string& l : engine) {
        if (engine.count(l) != mine.count(l)) engineOnly.insert(l);
      }
      // JOB's two known rows are dropped from both sides before the comparison.
      if (table == "JOB") {
        std::erase_if(oursOnly, IsKnownJobDifference);
        std::erase_if(engineOnly, IsKnownJobDifference);
      }
      const auto known = TwinDifferences().find(table);
      const KnownDifference none;
      // Tables without known differences compare against an empty pair of sets.
      const KnownDifference& k = known == TwinDifferences().end() ? none : known->second;
      EXPECT_EQ(oursOnly, k.oursOnly);
      EXPECT_EQ(engineOnly, k.expectedOnly);
    }
  }
}

}  // namespace
}  // namespace lithodex::testing
