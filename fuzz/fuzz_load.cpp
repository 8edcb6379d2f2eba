// libFuzzer target: a mutated database file goes through the whole load, then every record of
// every relation is fetched and decoded. Any crash, hang or sanitizer report is a bug.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "reader/db_ods.h"
#include "reader/log.h"
#include "reader/record_decode.h"
#include "reader/record_fetch.h"
#include "reader/record_selection.h"

using namespace lithodex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    SetLogCallback([](const std::string&) {});
    return true;
  }();
  (void)quiet;

  const int fd = memfd_create("lithodex-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    TDbOds db;
    NullProgressSink progress;
    NullRelationListSink relations;
    db.LoadDatabase(path, progress, relations);
    for (const auto& entry : db.RelationToFieldDefs) {
      const int32_t relationId = entry.first;
      const TRelationFieldDefs& fields = entry.second;
      SelectRelationRecords(
          db, relationId,
          [&](int32_t, int32_t, const FetchedRecord& record) {
            (void)DecodeRelationRecord(db, relationId, fields, record);
          },
          [](int32_t, int32_t, const std::string&) {});
    }
    // Every line of every data page, as the record view reaches them, whatever the relation.
    ByteBuffer page;
    FetchedLine line;
    FetchedRecord record;
    for (int32_t p = 0; p < db.PageCount(); ++p) {
      if (db.PageNoToType[static_cast<size_t>(p)] != 5 || !db.ReadPage(p, page)) continue;
      const Bytes bytes(page.data(), static_cast<size_t>(db.PageSize()));
      const int32_t count = U16At(bytes, 22);
      for (int32_t l = 0; l < count; ++l) {
        FetchLine(bytes, l, line);
        FetchRecord(db, bytes, l, 1, record);
      }
    }
  } catch (const std::exception&) {
    // Refusing a file with an error is a fine outcome.
  }
  close(fd);
  return 0;
}
