// The demo database: a small shop with customers and orders, written by the test builder.
// The command line's demo shows it, and the fuzzer starts from it in several versions.
#pragma once

#include <string>

#include "builder/db_builder.h"

namespace lithodex::testing {

void WriteDemoDatabase(const std::string& path, const DbOptions& options = {});

}  // namespace lithodex::testing
