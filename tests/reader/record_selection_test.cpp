// Which lines of a relation's pages the scripts write.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "builder/record_builder.h"
#include "ods/page_types.h"
#include "ods/record_header.h"
#include "reader/record_selection.h"
#include "record_test_db.h"

namespace lithodex {
namespace {

using testing::DbBuilder;
using testing::RecordHeader;

// One data page holds a live, a deleted, a chain, a delta, an empty and a broken line, and a
// second data page is flagged orphan. Only the live and delta heads may be selected, and only the
// broken line may report an error.
TEST(SelectRelationRecords, LiveHeadsOfReadableDataPagesOnly) {
  constexpr int32_t kRel = 140;
  DbBuilder db;
  const int32_t page = db.AddDataPage(kRel, 0);
  const int32_t orphan = db.AddDataPage(kRel, 1);
  const int32_t blobPage = db.AddBlobPage(0, 0, {});
  // Eight bytes of record data; the handler checks the same length back through dataLength.
  const ByteBuffer data = {0, 0, 0, 0, 7, 0, 0, 0};
  const ByteBuffer packed = testing::PackRecordData(Bytes(data.data(), data.size()));
  auto add = [&](int32_t p, uint16_t flags) {
    RecordHeader h;
    h.flags = flags;
    const ByteBuffer piece = testing::RecordPiece(h, Bytes(packed.data(), packed.size()));
    return db.AddLine(p, Bytes(piece.data(), piece.size()));
  };
  const int32_t live = add(page, 0);
  add(page, rhd_deleted);
  add(page, rhd_chain);
  const int32_t delta = add(page, rhd_delta);
  db.AddEmptyLine(page);
  const int32_t broken = add(page, 0);
  db.SetLineEntry(page, broken, 4000, 200);  // runs past the page
  add(orphan, 0);
  db.SetFlags(orphan, kPageFlagOrphan);

  testing::OpenedDb o(db);
  // Registering a blob page and a page number past the file adds pages that must yield neither
  // records nor errors, as the single expected error shows.
  for (const int32_t p : {page, orphan, blobPage, 99999}) o.Register(kRel, p);
  o.reader.RelationToFieldDefs[kRel].fields[0].dtype = 9;
  o.reader.RelationToFieldDefs[kRel].count = 1;

  std::vector<std::pair<int32_t, int32_t>> selected;
  std::vector<std::string> errors;
  SelectRelationRecords(
      o.reader, kRel,
      [&](int32_t p, int32_t line, const FetchedRecord& rec) {
        selected.push_back({p, line});
        EXPECT_EQ(rec.dataLength, 8);
      },
      [&](int32_t, int32_t line, const std::string& message) { errors.push_back(std::to_string(line) + " " + message); });
  EXPECT_EQ(selected, (std::vector<std::pair<int32_t, int32_t>>{{page, live}, {page, delta}}));
  ASSERT_EQ(errors.size(), 1u);
  // The error's prefix must be the broken line's number, so that line is the one that failed.
  EXPECT_EQ(errors[0].substr(0, 2), std::to_string(broken) + " ");

  // An exception out of the record handler is handed on per record; the walk goes on.
  int calls = 0;
  errors.clear();
  // In the second walk the handler throws for both selected records, so errors collects the two
  // exceptions plus the broken line, three in all.
  SelectRelationRecords(
      o.reader, kRel, [&](int32_t, int32_t, const FetchedRecord&) { ++calls; throw std::runtime_error("boom"); },
      [&](int32_t, int32_t, const std::string& message) { errors.push_back(message); });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(errors.size(), 3u);
}

}  // namespace
}  // namespace lithodex
