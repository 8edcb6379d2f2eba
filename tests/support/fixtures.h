// Where the real databases written by real engines live, and what MANIFEST.tsv says of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lithodex::testing {

struct FixtureFile {
  std::string name;  // file name inside the fixtures folder
  std::string path;  // full path
  std::string ods;   // "10.0", "11.2", ...
  int32_t pageSize = 0;
  int64_t sizeBytes = 0;
  std::string charset;
  int OdsMajor() const { return std::stoi(ods); }
};

// The fixtures folder (env LITHODEX_FIXTURES, else the build's default), or empty when absent.
std::string FixturesDir();

// Every file of MANIFEST.tsv that exists; empty when the folder is absent.
std::vector<FixtureFile> Fixtures();

// The fixtures of ODS 10 and 11.
std::vector<FixtureFile> Ods10And11Fixtures();

}  // namespace lithodex::testing
