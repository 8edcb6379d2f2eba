// The script-writing subcommands. argv[0] is the subcommand's name, the database file follows.
#pragma once

#include "cli/cli_settings.h"

namespace lithodex {

int RunExtract(int argc, char** argv, const CliSettings& settings);
int RunPump(int argc, char** argv, const CliSettings& settings);

}  // namespace lithodex
