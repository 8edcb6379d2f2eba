// A reader opened on a database written by the test builder, without a catalogue: the tests
// register the pages and field lists they need themselves.
#pragma once

#include <memory>
#include <string>

#include "builder/db_builder.h"
#include "builder/temp_dir.h"
#include "reader/db_ods.h"
#include "reader/sinks.h"

namespace lithodex::testing {

struct OpenedDb {
  TempDir dir;
  TDbOds reader;

  // Writes the database and opens it. hdr_PAGES stays 0 (the header page), so the load stops
  // after the opening phase; the page types are scanned here.
  explicit OpenedDb(DbBuilder& db) {
    const std::string path = dir.File("test.fdb");
    db.WriteTo(path);
    NullProgressSink progress;
    NullRelationListSink relations;
    reader.LoadDatabase(path, progress, relations);
    reader.ScanPageTypes(progress);
  }
  void Register(int32_t relationId, int32_t page) {
    reader.AddRelationPage(relationId, page, reader.RelationDPList);
  }
};

}  // namespace lithodex::testing
