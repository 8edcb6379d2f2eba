// Loads a database with sinks that ignore status and relation entries.
#pragma once

#include <string>

#include "reader/db_ods.h"
#include "reader/sinks.h"

namespace lithodex::testing {

inline void Load(TDbOds& db, const std::string& path) {
  NullProgressSink progress;
  NullRelationListSink relations;
  db.LoadDatabase(path, progress, relations);
}

}  // namespace lithodex::testing
