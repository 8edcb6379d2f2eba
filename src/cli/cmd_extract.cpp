// extract: the whole database as SQL scripts in a directory.
#include <iostream>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "cli/export_commands.h"
#include "export/sql_extract.h"
#include "reader/log.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli extract DATABASE DIRECTORY --target NAME\n"
    "Writes Database.sql (CREATE DATABASE NAME), ExtFunc.sql and one script per user relation\n"
    "(CONNECT NAME, CREATE TABLE, one INSERT per stored record) into DIRECTORY, created when\n"
    "missing. The user name and password of the scripts come from the settings file, section\n"
    "[sql], or LITHODEX_SQL_USER and LITHODEX_SQL_PASSWORD. What the extraction logs (records\n"
    "it could not write, clauses it left out) goes to stderr.\n";
}

int RunExtract(int argc, char** argv, const CliSettings& settings) {
  // Only --target takes a value. There are no flags besides the built-in help.
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {"--target"}, {});
  if (args.Has("--help")) {
    std::cout << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  // There must be exactly two positional words: the database and the output directory.
  if (args.positional.size() < 2) throw CliError(std::string("missing DIRECTORY\n") + kUsage, 2);
  if (args.positional.size() > 2) throw CliError("unexpected argument \"" + args.positional[2] + "\"", 2);
  const auto target = args.options.find("--target");
  // "--target=" passes the parser with an empty value, so the empty case is checked here as well.
  if (target == args.options.end() || target->second.empty()) {
    throw CliError(std::string("missing --target NAME\n") + kUsage, 2);
  }
  OpenedDatabase db;
  // Lines logged while the database opens go into db.log, not to stderr. Only the extraction's
  // lines, from the next line on, are printed.
  OpenDatabaseOrThrow(path, db, std::cerr, StderrIsTerminal());
  const LogCallback previous = SetLogCallback([](const std::string& line) { std::cerr << line << '\n'; });
  try {
    TerminalProgress progress(std::cerr, StderrIsTerminal());
    ExtractDatabaseSql(*db.reader, target->second, args.positional[1],
                       SqlScriptSettings{settings.sqlUserName, settings.sqlPassword}, progress);
  } catch (...) {
    SetLogCallback(previous);
    throw;
  }
  SetLogCallback(previous);
  return 0;
}

}  // namespace lithodex
