/*
 * Dispatches the command line to the subcommands and gives them the helpers they share: table
 * output, the DATABASE argument and relation lookup. RunCli picks the handler by argv[1] and
 * passes argv shifted by one, so each handler sees its own name as argv[0]. It turns exceptions
 * into a message on the error stream and an exit status. extract and pump take the settings
 * instead of the context.
 */
#include <exception>

#include "cli/cli_commands.h"
#include "cli/export_commands.h"
#include "reader/db_ods.h"
#include "reader/view_render.h"

namespace lithodex {

namespace {

constexpr const char* kUsage =
    "usage: lithodex-cli COMMAND DATABASE [ARGS] [--format text|tsv|json]\n"
    "\n"
    "Reads a Firebird database file directly (ODS 10 and 11), without an engine, never writing to it.\n"
    "\n"
    "commands:\n"
    "  info DATABASE                     header lines and a summary of pages and relations\n"
    "  log DATABASE                      the loading log, line for line\n"
    "  pages DATABASE [--relation ID | --all]   the page list (default: relation 0)\n"
    "  page DATABASE N                   a page's header lines; a data page's record list,\n"
    "                                    a blob page's data\n"
    "  record DATABASE PAGE LINE [--relation ID]  one record: header, raw and unpacked bytes,\n"
    "                                    field structure and values\n"
    "  relations DATABASE [--fields]     the relations, with --fields their field definitions\n"
    "  rows DATABASE RELATION [--format psv]  every record the SQL extraction would write\n"
    "  extract, pump                     the SQL scripts (see their --help)\n"
    "\n"
    "COMMAND --help shows a command's own options.\n";

}  // namespace

void WriteTable(std::ostream& out, const ViewTable& table, OutputFormat format) {
  // Psv has no case here, so it is written with the text renderer, the same as Text.
  switch (format) {
    case OutputFormat::Tsv: out << RenderTableTsv(table); break;
    case OutputFormat::Json: out << RenderTableJson(table); break;
    default: out << RenderTableText(table); break;
  }
}

const std::string& DatabaseArg(const CommandArgs& args, const char* usage) {
  // The result refers into args, so args must outlive any use of it.
  if (args.positional.empty()) throw CliError(std::string("missing DATABASE\n") + usage, 2);
  return args.positional.front();
}

int32_t ResolveRelation(const TDbOds& reader, const std::string& text) {
  // Only a string of digits alone counts as an id. "-1" and "7a" are looked up as names.
  const bool numeric = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (numeric) {
    // A digit string too large for int32_t, such as "99999999999", makes ParseInt32Arg throw a
    // CliError.
    const int32_t id = ParseInt32Arg(text, "relation");
    // An id is accepted if any one of the three tables knows it, so a relation with data pages but
    // no name still resolves.
    if (reader.RelationIdToName.count(id) != 0 || reader.RelationDPList.count(id) != 0 ||
        reader.RelationToFieldDefs.count(id) != 0) {
      return id;
    }
    throw CliError("no relation with id " + text + " in " + reader.FileName());
  }
  if (const auto it = reader.RelationNameToId.find(text); it != reader.RelationNameToId.end()) return it->second;
  // Unquoted names are upper case in the catalogue; accept them as typed in lower case.
  for (const auto& [name, id] : reader.RelationNameToId) {
    // The names are compared letter by letter, ignoring case, so "wide" finds "WIDE". The map is
    // walked in name order, so when two stored names differ only in case, the first in that order
    // wins.
    if (name.size() == text.size() &&
        std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); })) {
      return id;
    }
  }
  throw CliError("no relation named \"" + text + "\" in " + reader.FileName());
}

int RunCli(int argc, char** argv, CliContext& ctx) {
  if (argc < 2) {
    ctx.err << kUsage;
    // With no command the usage goes to the error stream with status 2. An explicit help request,
    // below, sends it to the normal output with status 0.
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    ctx.out << kUsage;
    return 0;
  }
  using Handler = int (*)(int, char**, CliContext&);
  struct Entry {
    const char* name;
    Handler handler;
  };
  static constexpr Entry kCommands[] = {
      {"info", CmdInfo},     {"log", CmdLog},           {"pages", CmdPages}, {"page", CmdPage},
      {"record", CmdRecord}, {"relations", CmdRelations}, {"rows", CmdRows},
  };
  try {
    if (command == "extract") return RunExtract(argc - 1, argv + 1, ctx.settings);
    if (command == "pump") return RunPump(argc - 1, argv + 1, ctx.settings);
    for (const Entry& e : kCommands) {
      if (command == e.name) return e.handler(argc - 1, argv + 1, ctx);
    }
    ctx.err << "lithodex-cli: unknown command \"" << command << "\"\n\n" << kUsage;
    return 2;
  } catch (const CliError& e) {
    // Output already written is flushed first, so it comes before the error line.
    ctx.out.flush();
    ctx.err << "lithodex-cli " << command << ": " << e.what() << "\n";
    // The status is the one the CliError carries: 2 for usage faults, 1 otherwise.
    return e.Status();
  } catch (const std::exception& e) {
    ctx.out.flush();
    ctx.err << "lithodex-cli " << command << ": " << e.what() << "\n";
    // Any other failure, such as a read error inside the reader, exits with 1.
    return 1;
  }
}

}  // namespace lithodex
