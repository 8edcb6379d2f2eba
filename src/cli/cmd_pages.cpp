// pages: the page list of one relation's data pages, or of every page.
#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "reader/view_page_list.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli pages DATABASE [--relation ID | --all] [--format text|tsv|json]\n"
    "The page list: page, seq (low byte of dpg_sequence), type. Default: the data pages of\n"
    "relation 0; --relation ID those of relation ID (a number or a name); --all every page of\n"
    "the file.\n";
}

// Relation 0 is the default and -1 is passed for --all. --relation takes a number or a name that
// ResolveRelation looks up in the open database, which is why the file is opened before the option
// is read. DATABASE is the only positional argument.
int CmdPages(int argc, char** argv, CliContext& ctx) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {"--relation", "--format"}, {"--all"});
  if (args.Has("--help")) {
    ctx.out << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  if (args.positional.size() > 1) throw CliError("unexpected argument \"" + args.positional[1] + "\"", 2);
  // Giving both flags is a usage error with status 2.
  if (args.Has("--all") && args.Has("--relation")) throw CliError("--relation and --all exclude each other", 2);
  const OutputFormat format = ParseFormat(args, false);
  OpenedDatabase db;
  OpenDatabaseOrThrow(path, db, ctx.err, ctx.progressBar);
  int32_t relation = 0;
  if (args.Has("--all")) {
    relation = -1;
  } else if (const auto it = args.options.find("--relation"); it != args.options.end()) {
    relation = ResolveRelation(*db.reader, it->second);
  }
  WriteTable(ctx.out, PageListTable(*db.reader, relation), format);
  return 0;
}

}  // namespace lithodex
