// Running lithodex-cli: as a subprocess (exit codes, streams) or in-process (fast loops).
#pragma once

#include <string>
#include <vector>

namespace lithodex::testing {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The built program, with `args` after it; stdin is /dev/null.
CliResult RunCliProcess(const std::vector<std::string>& args);

// The same command line run inside the test process.
CliResult RunCliInProcess(const std::vector<std::string>& args);

std::vector<std::string> SplitLines(const std::string& text);

}  // namespace lithodex::testing
