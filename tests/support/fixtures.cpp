/*
 * Finds the fixtures folder from LITHODEX_FIXTURES or else the build's default, accepting it only
 * if it holds MANIFEST.tsv. Fixtures reads that tab-separated manifest into FixtureFile entries,
 * skipping the header line, rows under nine columns and files not on disk. Ods10And11Fixtures
 * filters that list by the ODS column's major number.
 */
#include "support/fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lithodex::testing {

std::string FixturesDir() {
  std::string dir;
  if (const char* env = std::getenv("LITHODEX_FIXTURES"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
#ifdef LITHODEX_FIXTURES_DIR
    dir = LITHODEX_FIXTURES_DIR;
#endif
  }
  std::error_code ec;
  // The error_code overload keeps exists from throwing on an unreadable path.
  if (dir.empty() || !std::filesystem::exists(std::filesystem::path(dir) / "MANIFEST.tsv", ec)) return {};
  return dir;
}

std::vector<FixtureFile> Fixtures() {
  std::vector<FixtureFile> out;
  const std::string dir = FixturesDir();
  if (dir.empty()) return out;
  std::ifstream manifest(std::filesystem::path(dir) / "MANIFEST.tsv");
  std::string line;
  std::getline(manifest, line);  // header
  while (std::getline(manifest, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 9) continue;
    FixtureFile f;
    f.name = cols[0];
    f.path = (std::filesystem::path(dir) / cols[0]).string();
    f.ods = cols[1];
    // std::stoi and std::stoll throw on a non-numeric cell.
    f.pageSize = std::stoi(cols[2]);
    f.sizeBytes = std::stoll(cols[3]);
    f.charset = cols[8];
    if (std::filesystem::exists(f.path)) out.push_back(f);
  }
  return out;
}

std::vector<FixtureFile> Ods10And11Fixtures() {
  std::vector<FixtureFile> out;
  for (auto& f : Fixtures()) {
    if (f.OdsMajor() == 10 || f.OdsMajor() == 11) out.push_back(f);
  }
  return out;
}

}  // namespace lithodex::testing
