// The built-in system relation layouts against real databases. A field slot with the wrong
// width shifts every later field of a record: positions and ids of RDB$RELATION_FIELDS repeat,
// and the owner names of RDB$RELATIONS turn into bytes of their neighbours.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "reader/catalogue_load.h"
#include "reader/db_ods.h"
#include "reader/field_value.h"
#include "reader/sinks.h"
#include "support/fixtures.h"

namespace lithodex {
namespace {

bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (const char ch : s) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '$';
    if (!ok) return false;
  }
  return true;
}

TEST(SystemLayoutsOnRealFiles, RelationFieldsAndRelationsDecodeConsistently) {
  const auto files = lithodex::testing::Ods10And11Fixtures();
  if (files.empty()) GTEST_SKIP() << "fixtures folder absent";
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    TDbOds db;
    NullProgressSink progress;
    NullRelationListSink relations;
    db.LoadDatabase(f.path, progress, relations);
    ASSERT_TRUE(db.CatalogueLoaded());

    // Old InterBase catalogues leave some positions null; only stored values must be distinct.
    std::set<std::pair<std::string, int32_t>> positions, ids;
    int fieldRecords = 0;
    ExtractRelationsData(db, rel_rfr, rel_rfr, CO_RRF, 32, [&](const RecordValues& v, TDbOds&) {
      ASSERT_GE(v.size(), 10u);
      ++fieldRecords;
      const std::string relation = ValueAsText(v[1]);
      EXPECT_TRUE(IsIdentifier(relation)) << relation;
      if (v[6].kind != ValueKind::Null) {
        EXPECT_TRUE(positions.insert({relation, ValueAsInt(v[6])}).second)
            << relation << "." << ValueAsText(v[0]) << " repeats position " << ValueAsInt(v[6]);
      }
      if (v[9].kind != ValueKind::Null) {
        EXPECT_TRUE(ids.insert({relation, ValueAsInt(v[9])}).second)
            << relation << "." << ValueAsText(v[0]) << " repeats field id " << ValueAsInt(v[9]);
      }
    }, progress);
    EXPECT_GT(fieldRecords, 100);

    int relationRecords = 0;
    ExtractRelationsData(db, rel_relations, rel_relations, CO_RRN, 32,
                         [&](const RecordValues& v, TDbOds&) {
      ASSERT_GE(v.size(), 16u);
      ++relationRecords;
      EXPECT_TRUE(IsIdentifier(ValueAsText(v[8]))) << ValueAsText(v[8]);
      if (v[13].kind != ValueKind::Null) {
        EXPECT_TRUE(IsIdentifier(ValueAsText(v[13])))
            << ValueAsText(v[8]) << " owner '" << ValueAsText(v[13]) << "'";
      }
    }, progress);
    EXPECT_GT(relationRecords, 20);
  }
}

}  // namespace
}  // namespace lithodex
