// log: the Log tab of the window after File, Open, line for line.
#include "cli/cli_commands.h"
#include "cli/cli_database.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli log DATABASE\n"
    "Loads the database as the window's File, Open does and prints its log: \"opening PATH\",\n"
    "the header and loading lines, and \"done\". A load that fails prints the lines written\n"
    "until then, and the error on stderr.\n";
}

int CmdLog(int argc, char** argv, CliContext& ctx) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {}, {});
  if (args.Has("--help")) {
    ctx.out << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  if (args.positional.size() > 1) throw CliError("unexpected argument \"" + args.positional[1] + "\"", 2);
  OpenedDatabase db;
  // OpenDatabase does not throw, so the log collected up to the failure can be printed first.
  OpenDatabase(path, db, ctx.err, ctx.progressBar);
  for (const std::string& line : db.log) ctx.out << line << '\n';
  // The error is raised only after the log is out. RunCli writes it to stderr, with the path in
  // front unless the message already names it.
  if (db.failed) throw CliError(db.error.find(path) != std::string::npos ? db.error : path + ": " + db.error);
  return 0;
}

}  // namespace lithodex
