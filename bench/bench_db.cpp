// Writes the benchmark database: lithodex-bench-db FILE [GIB]
// One relation of wide rows that fills at least GIB gibibytes of 4 KiB data pages (200,000 and
// more), and one relation whose rows carry text blobs of every level.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

#include "builder/catalogue_builder.h"
#include "ods/dsc.h"

using namespace lithodex;
using namespace lithodex::testing;

// Each pass of the loop adds one WIDE row and then rereads the page count, so the file ends at the
// first whole page past the target. A GIB of 1 gives 1073741824 bytes, which is 262144 pages of
// 4096 bytes. A GIB of 0, or text that atof cannot read (it returns 0), adds no WIDE rows.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [GIB]\n", argv[0]);
    return 2;
  }
  const double gib = argc > 2 ? std::atof(argv[2]) : 1.0;
  const auto start = std::chrono::steady_clock::now();
  try {
    // The page size given here must match the 4096 that the fill loop multiplies by, or the size
    // reached will not be the size asked for.
    CatalogueBuilder b({.pageSize = 4096, .odsMajor = 11, .odsMinor = 2, .odsMinorOriginal = 2});
    b.SetDatabaseCharset("WIN1252");
    const int32_t wide = b.AddUserRelation(
        128, "WIDE",
        {{.name = "ID", .dtype = dtype_long, .notNull = true},
         {.name = "AMOUNT", .dtype = dtype_double},
         {.name = "STAMP", .dtype = dtype_timestamp},
         {.name = "PAYLOAD", .dtype = dtype_varying, .length = 1000, .charset = 53, .charLength = 1000}});
    const int32_t notes = b.AddUserRelation(
        129, "NOTES",
        {{.name = "ID", .dtype = dtype_long, .notNull = true},
         {.name = "BODY", .dtype = dtype_blob, .subType = 1, .segmentLength = 80}});

    // The fixed seed gives the same payload letters on every run, so files built with the same
    // arguments match byte for byte.
    std::mt19937_64 rng(12345);
    std::string payload(900, ' ');
    const int64_t target = static_cast<int64_t>(gib * 1024 * 1024 * 1024);
    int64_t id = 0;
    // Random letters do not pack: about four rows to a page.
    while (static_cast<int64_t>(b.Db().PageCount()) * 4096 < target) {
      // Each row gets 900 fresh random capital letters, so no two payloads repeat.
      for (char& c : payload) c = static_cast<char>('A' + rng() % 26);
      b.AddRow(wide, {Value::Int(id), Value::Real(static_cast<double>(id) * 0.01),
                      Value::Stamp(58000 + static_cast<int32_t>(id % 20000), static_cast<uint32_t>(id % 864000000)),
                      Value::Text(payload)});
      ++id;
    }
    for (int i = 0; i < 3000; ++i) {
      // The level cycles 0, 1, 2 through the 3000 rows, so each level gets 1000 rows. Bodies are
      // 500, 20000 and 100000 characters long, and each is one letter repeated.
      const int level = i % 3;
      std::string body(level == 0 ? 500 : level == 1 ? 20000 : 3000000 / 30, static_cast<char>('a' + i % 26));
      b.AddRow(notes, {Value::Int(i), Value::TextBlob(body, level)});
    }
    b.WriteTo(argv[1]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The id count is taken after the loop, so it is the number of WIDE rows written.
    std::printf("wrote %s: %d pages, %lld rows in WIDE, %d data pages in WIDE, %.1f s\n", argv[1],
                b.Db().PageCount(), static_cast<long long>(id), static_cast<int>(b.DataPages(wide).size()), seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
