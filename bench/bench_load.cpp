// Times a full load of a database: lithodex-bench-load FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "reader/db_ods.h"
#include "reader/log.h"

using namespace lithodex;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
    return 2;
  }
  // A count that atoi cannot read gives 0.
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  // The callback discards every log line, so logging output does not count in the timed loads.
  SetLogCallback([](const std::string&) {});
  double best = 1e300;
  try {
    for (int r = 0; r < runs; ++r) {
      // A new reader, with new sinks, is made for each run, so every run loads the whole file from
      // nothing.
      TDbOds db;
      NullProgressSink progress;
      NullRelationListSink relations;
      const auto start = std::chrono::steady_clock::now();
      db.LoadDatabase(argv[1], progress, relations);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Only the fastest run is kept; the other runs are there to smooth out noise from the cache
      // and the scheduler.
      if (s < best) best = s;
      // The page counts are the same on every run, so they are printed once, after the first load.
      if (r == 0) {
        size_t dataPages = 0;
        for (const auto& [id, item] : db.RelationDPList) dataPages += item.RelPages.size();
        std::printf("pages %d, relations with data pages %zu, data pages %zu\n", db.PageCount(),
                    db.RelationDPList.size(), dataPages);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("load %.3f s (best of %d)\n", best, runs);
  return 0;
}
