// Opening every real database: the header lines, and a page type map that agrees with the
// first byte of every page read independently of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "reader/db_ods.h"
#include "reader/log.h"
#include "support/load.h"
#include "support/log_capture.h"
#include "support/fixtures.h"

namespace lithodex {
namespace {

using testing::LogCapture;

// Counts of pages by first byte, read straight from the file.
std::array<int64_t, 256> CountTypes(const std::string& path, int32_t pageSize, int64_t& pages) {
  std::array<int64_t, 256> counts{};
  std::ifstream in(path, std::ios::binary);
  std::vector<char> page(static_cast<size_t>(pageSize));
  pages = 0;
  while (in.read(page.data(), pageSize)) {
    ++counts[static_cast<uint8_t>(page[0])];
    ++pages;
  }
  return counts;
}

TEST(FixtureOpen, HeaderLinesAndPageTypesOfEveryRealDatabase) {
  const auto fixtures = testing::Fixtures();
  if (fixtures.empty()) GTEST_SKIP() << "no fixtures folder";
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    LogCapture log;
    TDbOds db;
    testing::Load(db, f.path);
    ASSERT_GE(log.lines.size(), 8u);
    EXPECT_EQ(log.lines[0], "pag_type: 1");
    EXPECT_EQ(log.lines[3], "hdr_page_size: " + std::to_string(f.pageSize));
    EXPECT_EQ(db.PageSize(), f.pageSize);

    if (f.OdsMajor() >= 12) {
      // No page of these carries checksum 12345: the load ends after the header lines.
      EXPECT_EQ(log.lines.size(), 8u);
      EXPECT_FALSE(db.CatalogueLoaded());
      continue;
    }
    const int major = std::stoi(f.ods);
    const int minor = std::stoi(f.ods.substr(f.ods.find('.') + 1));
    EXPECT_EQ(db.CurrODS, major * 16 + minor);
    EXPECT_EQ(log.lines[6], "hdr_ods_minor: " + std::to_string(minor));

    int64_t pages = 0;
    const auto expected = CountTypes(f.path, f.pageSize, pages);
    ASSERT_EQ(db.PageCount(), pages);
    std::array<int64_t, 256> got{};
    for (const uint8_t t : db.PageNoToType) ++got[t];
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace lithodex

namespace lithodex {
namespace {

// Every record format of every real database reads as whole 12-byte entries.
TEST(FixtureFormats, EveryFormatDescriptorReadsWhole) {
  const auto fixtures = testing::Ods10And11Fixtures();
  if (fixtures.empty()) GTEST_SKIP() << "no fixtures folder";
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    LogCapture log;
    TDbOds db;
    testing::Load(db, f.path);
    ASSERT_TRUE(db.CatalogueLoaded());
    EXPECT_FALSE(db.RelationFormats.empty());
    for (const std::string& line : log.lines) {
      EXPECT_EQ(line.find("descriptor"), std::string::npos) << line;
    }
    const auto at = std::find(log.lines.begin(), log.lines.end(), "Retrieving formats");
    ASSERT_NE(at, log.lines.end());
    ASSERT_NE(at + 1, log.lines.end());
    EXPECT_EQ(*(at + 1), "done");
  }
}

}  // namespace
}  // namespace lithodex
