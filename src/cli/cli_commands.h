// The viewing subcommands. Each takes its own argv (argv[0] is the subcommand's name, the
// database file comes first after it) and writes to the context's streams.
#pragma once

#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_settings.h"
#include "reader/view_table.h"

namespace lithodex {

struct CliContext {
  const CliSettings& settings;
  std::ostream& out;
  std::ostream& err;
  bool progressBar = true;  // drawn only when stderr is a terminal
};

int CmdInfo(int argc, char** argv, CliContext& ctx);
int CmdLog(int argc, char** argv, CliContext& ctx);
int CmdPages(int argc, char** argv, CliContext& ctx);
int CmdPage(int argc, char** argv, CliContext& ctx);
int CmdRecord(int argc, char** argv, CliContext& ctx);
int CmdRelations(int argc, char** argv, CliContext& ctx);
int CmdRows(int argc, char** argv, CliContext& ctx);

// The whole command line: dispatches on argv[1]; errors go to ctx.err with a non-zero status.
int RunCli(int argc, char** argv, CliContext& ctx);

// Shared by the subcommands.
void WriteTable(std::ostream& out, const ViewTable& table, OutputFormat format);
// The database file argument: present, and the first positional word.
const std::string& DatabaseArg(const CommandArgs& args, const char* usage);
// A relation given by id or by name; a CliError names it when the database has no such one.
class TDbOds;
int32_t ResolveRelation(const TDbOds& reader, const std::string& text);
// ReadPage, or a CliError that says why the page cannot be shown.
void ReadPageOrThrow(TDbOds& reader, int32_t page, std::vector<uint8_t>& buffer);

}  // namespace lithodex
