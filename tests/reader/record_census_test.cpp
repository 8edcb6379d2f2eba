// Counting records by format from what the load saw of every page, against fetching them.
#include <gtest/gtest.h>

#include <map>

#include "builder/catalogue_builder.h"
#include "builder/temp_dir.h"
#include "ods/dsc.h"
#include "reader/db_ods.h"
#include "reader/log.h"
#include "reader/record_census.h"
#include "reader/record_selection.h"
#include "support/fixtures.h"
#include "support/load.h"
#include "support/log_capture.h"

namespace lithodex {
namespace {

using testing::CatalogueBuilder;
using testing::Value;

// Records the scripts would write, by rhd_format, fetched one by one.
std::map<int32_t, int64_t> FormatsBySelection(TDbOds& db, int32_t relation) {
  // Each record SelectRelationRecords delivers adds one to the count for its `format`, and the
  // error callback drops its messages, so only delivered records are counted.
  std::map<int32_t, int64_t> out;
  SelectRelationRecords(
      db, relation, [&](int32_t, int32_t, const FetchedRecord& r) { ++out[r.format]; },
      [](int32_t, int32_t, const std::string&) {});
  return out;
}

// For every format from 0 to 3, the census of records not in that format must equal all fetched
// records minus those fetched in it. A format with no records (`found` at end) must therefore
// yield the whole total.
void ExpectCensusAgrees(TDbOds& db, int32_t relation) {
  const auto byFormat = FormatsBySelection(db, relation);
  int64_t total = 0;
  // The total is summed from the per-format counts, so it covers exactly the records the fetch
  // path delivered.
  for (const auto& [f, n] : byFormat) total += n;
  for (int32_t format = 0; format < 4; ++format) {
    const auto found = byFormat.find(format);
    EXPECT_EQ(CountRecordsNotInFormat(db, relation, format), total - (found == byFormat.end() ? 0 : found->second))
        << "relation " << relation << " format " << format;
  }
}

// Only live records count, so the deleted row and the back version are left out. In the
// expectations below, one live record is in format 1 and three are in format 2, so "not in 2" is 1
// and "not in 1" is 3.
TEST(RecordCensus, CountsLiveRecordsOfOtherFormatsAndSkipsTheRest) {
  CatalogueBuilder b;
  const int32_t rel = b.AddUserRelation(130, "T", {{.name = "A", .dtype = dtype_long}});
  b.AddRow(rel, {Value::Int(1)});
  b.AddRow(rel, {Value::Int(2)}, {.flags = 0x0001});  // deleted
  b.AddFormat(rel, {{.name = "A", .dtype = dtype_long}, {.name = "B", .dtype = dtype_short}});
  b.AddRow(rel, {Value::Int(3), Value::Int(4)});
  b.AddRow(rel, {Value::Int(5), Value::Int(6)});
  b.AddRow(rel, {Value::Int(7), Value::Int(8)}, {.flags = 0x0002});  // back version
  // The last row goes on a second data page, so the census has to look past the first page to
  // reach the count of three.
  b.NewDataPage(rel);
  b.AddRow(rel, {Value::Int(9), Value::Int(10)});
  testing::TempDir dir;
  b.WriteTo(dir.File("t.fdb"));

  TDbOds db;
  testing::Load(db, dir.File("t.fdb"));
  EXPECT_EQ(CountRecordsNotInFormat(db, rel, 2), 1);
  EXPECT_EQ(CountRecordsNotInFormat(db, rel, 1), 3);
  ExpectCensusAgrees(db, rel);
}

// The test is skipped when no fixture files exist. LogCapture keeps the loader's log lines out of
// the test output while it is alive.
TEST(RecordCensus, AgreesWithFetchingOnEveryRealDatabase) {
  const auto fixtures = testing::Ods10And11Fixtures();
  if (fixtures.empty()) GTEST_SKIP() << "no fixtures folder";
  testing::LogCapture quiet;
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    TDbOds db;
    testing::Load(db, f.path);
    // Every relation with field definitions is checked, system relations included.
    for (const auto& [relation, defs] : db.RelationToFieldDefs) ExpectCensusAgrees(db, relation);
  }
}

}  // namespace
}  // namespace lithodex
