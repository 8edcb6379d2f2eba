// The catalogue we bootstrap from the file, against the engine's own view of the same
// logical database (its twin written by a newer engine, or the sample database it was made
// from): relation names, and each relation's field names, positions, types and lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ods/dsc.h"
#include "reader/db_ods.h"
#include "reader/log.h"
#include "support/fixtures.h"
#include "support/load.h"
#include "support/log_capture.h"

namespace lithodex {
namespace {

struct ExpectedField {
  int position = 0;
  std::string name;
  int fieldType = 0;
  int length = 0;
  int scale = 0;
  bool computed = false;
};

// relation name -> fields, from _catalogue.txt
std::map<std::string, std::vector<ExpectedField>> ReadCatalogue(const std::filesystem::path& file) {
  std::map<std::string, std::vector<ExpectedField>> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> c;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '|')) c.push_back(cell);
    if (c.size() < 12) continue;
    ExpectedField f;
    f.position = std::stoi(c[2]);
    f.name = c[4];
    f.fieldType = std::stoi(c[5]);
    f.length = std::stoi(c[7]);
    f.scale = std::stoi(c[8]);
    f.computed = c.size() > 12 && c[12] == "computed";
    out[c[1]].push_back(f);
  }
  return out;
}

struct Twin {
  const char* file;
  const char* expected;
  std::vector<std::string> absent;  // "RELATION" or "RELATION.FIELD" the older twin never had
  bool dialect1 = false;  // exact numerics of more than 9 digits are stored as doubles
};

TEST(FixtureCatalogue, RelationsAndFieldsMatchTheEnginesView) {
  const std::string dir = testing::FixturesDir();
  if (dir.empty()) GTEST_SKIP() << "no fixtures folder";
  const Twin twins[] = {
      // The test database grew between engine versions: the older twins' catalogues have no
      // T5, and their T2 ends at C16 (RDB$RELATION_FIELDS holds no C16 of AR nor C17 of T2).
      {"ods11.0_4k_fdbtests_fbtest20.fdb", "ods12.0_8k_fdbtests_fbtest30", {"T5", "AR.C16", "T2.C17"}},
      {"ods11.2_4k_fdbtests_fbtest25.fdb", "ods12.0_8k_fdbtests_fbtest30", {"T5", "AR.C16", "T2.C17"}},
      // A dialect 1 database (hdr_flags 0): NUMERIC(15,2) columns are DOUBLE PRECISION there.
      {"ods11.1_8k_fmxbook_EMPLOYEE.GDB", "employee-example", {}, true},
      {"ods11.2_4k_fbtqa_core_6023-ods-11_2.fdb", "employee-example", {}},
  };
  testing::LogCapture quiet;
  for (const Twin& t : twins) {
    SCOPED_TRACE(t.file);
    const auto expected = ReadCatalogue(std::filesystem::path(dir) / "expected" / t.expected / "_catalogue.txt");
    ASSERT_FALSE(expected.empty());
    TDbOds db;
    testing::Load(db, (std::filesystem::path(dir) / t.file).string());
    ASSERT_TRUE(db.CatalogueLoaded());
    for (const auto& [name, fields] : expected) {
      SCOPED_TRACE(name);
      const auto isAbsent = [&](const std::string& what) {
        return std::find(t.absent.begin(), t.absent.end(), what) != t.absent.end();
      };
      if (isAbsent(name)) {
        EXPECT_EQ(db.RelationNameToId.count(name), 0u);
        continue;
      }
      const auto id = db.RelationNameToId.find(name);
      ASSERT_NE(id, db.RelationNameToId.end());
      const auto defs = db.RelationToFieldDefs.find(id->second);
      ASSERT_NE(defs, db.RelationToFieldDefs.end());
      for (const ExpectedField& e : fields) {
        SCOPED_TRACE(e.name);
        const TTableFieldDef* found = nullptr;
        for (int32_t i = 0; i < defs->second.count; ++i) {
          if (defs->second.fields[static_cast<size_t>(i)].field_name == e.name) found = &defs->second.fields[static_cast<size_t>(i)];
        }
        if (isAbsent(name + "." + e.name)) {
          EXPECT_EQ(found, nullptr);
          continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->f_pos, e.position);
        EXPECT_EQ(found->length, e.length);
        if (t.dialect1 && e.fieldType == 16) {
          EXPECT_EQ(found->dtype, dtype_double);
        } else {
          EXPECT_EQ(found->dtype, BlrTypeToDtype(static_cast<uint16_t>(e.fieldType)));
          EXPECT_EQ(found->scale, e.scale);
        }
        EXPECT_EQ(found->computed, e.computed);
      }
    }
  }
}

}  // namespace
}  // namespace lithodex
