// Writes the demo database in every structure family and several page sizes into DIR, as
// starting points for the fuzzer: lithodex-seed-dbs DIR
#include <cstdio>
#include <exception>
#include <string>

#include "builder/demo_database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  struct Seed {
    const char* name;
    lithodex::testing::DbOptions options;
  };
  const Seed seeds[] = {
      {"demo_ods10.1_1k.fdb", {.pageSize = 1024, .odsMajor = 10, .odsMinor = 1, .odsMinorOriginal = 1}},
      {"demo_ods11.0_2k.fdb", {.pageSize = 2048, .odsMajor = 11, .odsMinor = 0, .odsMinorOriginal = 0}},
      {"demo_ods11.2_4k.fdb", {.pageSize = 4096, .odsMajor = 11, .odsMinor = 2, .odsMinorOriginal = 2}},
  };
  try {
    for (const auto& s : seeds) lithodex::testing::WriteDemoDatabase(std::string(argv[1]) + "/" + s.name, s.options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
