// relations: the relation chooser's entries, optionally with each relation's fields.
#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "reader/view_record.h"
#include "reader/view_render.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli relations DATABASE [--fields] [--format text|tsv|json]\n"
    "The relation chooser's entries (\"0 RDB$PAGES\", ...): relation 0 and every relation with\n"
    "pointer pages, named once RDB$RELATIONS names it. --fields adds each relation's field\n"
    "definitions as the Struct tab shows them.\n";

// Parses the text before the first space, such as 0 from "0 RDB$PAGES"; an entry with no space is
// parsed whole. std::stoi stops at the first non-digit. Text it cannot parse, or that overflows,
// gives -1.
int32_t EntryId(const std::string& entry) {
  try {
    return std::stoi(entry.substr(0, entry.find(' ')));
  } catch (const std::exception&) {
    return -1;
  }
}

// Everything after the first space, or an empty name when the entry has no space.
std::string EntryName(const std::string& entry) {
  const size_t space = entry.find(' ');
  return space == std::string::npos ? std::string() : entry.substr(space + 1);
}

}  // namespace

// In text without --fields the entries are printed verbatim. In text with --fields each entry is
// followed by its field table, with blank lines between entries, and an entry without definitions
// shows as its line alone. The tabular formats list id, name and entry. With --fields they give
// one row per field, prefixed by relation id and name, and leave out relations without
// definitions.
int CmdRelations(int argc, char** argv, CliContext& ctx) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {"--format"}, {"--fields"});
  if (args.Has("--help")) {
    ctx.out << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  if (args.positional.size() > 1) throw CliError("unexpected argument \"" + args.positional[1] + "\"", 2);
  const OutputFormat format = ParseFormat(args, false);
  const bool withFields = args.Has("--fields");
  OpenedDatabase db;
  OpenDatabaseOrThrow(path, db, ctx.err, ctx.progressBar);
  const TDbOds& reader = *db.reader;
  const std::vector<std::string>& entries = db.relations.Entries();

  if (format == OutputFormat::Text && !withFields) {
    for (const std::string& entry : entries) ctx.out << entry << '\n';
    return 0;
  }
  if (format == OutputFormat::Text) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) ctx.out << '\n';
      ctx.out << entries[i] << '\n';
      const auto defs = reader.RelationToFieldDefs.find(EntryId(entries[i]));
      if (defs == reader.RelationToFieldDefs.end()) continue;
      ViewTable table{StructColumns(), {}};
      // At most 256 fields are listed per relation, however large count is.
      for (int32_t f = 0; f < defs->second.count && f < 256; ++f) {
        table.rows.push_back(StructRow(defs->second.fields[static_cast<size_t>(f)]));
      }
      ctx.out << RenderTableText(table);
    }
    return 0;
  }
  ViewTable table{{"id", "name", "entry"}, {}};
  if (withFields) {
    // With --fields the column list is replaced, so the entry column appears only without it.
    table.columns = {"relation", "relation_name"};
    for (const std::string& c : StructColumns()) table.columns.push_back(c);
  }
  for (const std::string& entry : entries) {
    const int32_t id = EntryId(entry);
    if (!withFields) {
      table.rows.push_back({std::to_string(id), EntryName(entry), entry});
      continue;
    }
    const auto defs = reader.RelationToFieldDefs.find(id);
    if (defs == reader.RelationToFieldDefs.end()) continue;
    for (int32_t f = 0; f < defs->second.count && f < 256; ++f) {
      std::vector<std::string> row{std::to_string(id), EntryName(entry)};
      for (std::string& cell : StructRow(defs->second.fields[static_cast<size_t>(f)])) row.push_back(std::move(cell));
      table.rows.push_back(std::move(row));
    }
  }
  WriteTable(ctx.out, table, format);
  return 0;
}

}  // namespace lithodex
