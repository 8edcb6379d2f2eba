// Placeholder until the script writers' subcommands land; delete it together with their arrival.
#include <iostream>

#include "cli/export_commands.h"

namespace lithodex {

int RunExtract(int, char**, const CliSettings&) {
  std::cerr << "lithodex-cli: extract: not available yet\n";
  return 2;
}

int RunPump(int, char**, const CliSettings&) {
  std::cerr << "lithodex-cli: pump: not available yet\n";
  return 2;
}

}  // namespace lithodex
