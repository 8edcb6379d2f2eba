// pump: INSERT statements that copy one relation of a database into a relation of another.
#include <iostream>
#include <sstream>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "cli/export_commands.h"
#include "export/pump_script.h"
#include "reader/log.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli pump SOURCE DESTINATION --from RELATION --to RELATION\n"
    "                        --map FROM:TO[,FROM:TO...] --output FILE\n"
    "Writes FILE: one INSERT into the destination relation per stored record of the source\n"
    "relation, then COMMIT. Relations are given by id or name; each FROM:TO maps a source\n"
    "field to a destination field, each by field id or name. The script is in the\n"
    "destination's code page; what the pump logs goes to stderr.\n";

// Text that starts with a digit or '-' is parsed as a number and returned unchecked; ParseMapping
// checks its range. Otherwise the first id below both count and the vector's size whose name
// matches exactly is returned. An empty text can only match a slot with an empty name, which
// ParseMapping then refuses.
int32_t ResolveField(const TRelationFieldDefs& defs, const std::string& text, const std::string& what) {
  if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) != 0 || text[0] == '-')) {
    return ParseInt32Arg(text, what);
  }
  for (int32_t id = 0; id < defs.count && id < static_cast<int32_t>(defs.fields.size()); ++id) {
    if (defs.fields[static_cast<size_t>(id)].field_name == text) return id;
  }
  throw CliError("no " + what + " named \"" + text + "\"");
}

// The returned reference points into the reader's map, so it stays valid only while that reader
// lives; text is used only in the message.
const TRelationFieldDefs& FieldsOf(const TDbOds& reader, int32_t relation, const std::string& text) {
  const auto it = reader.RelationToFieldDefs.find(relation);
  if (it == reader.RelationToFieldDefs.end()) {
    throw CliError("relation " + text + " has no field definitions in " + reader.FileName());
  }
  return it->second;
}

// One row per source field id, as the mapping dialog's list has them.
TConvertItemArray ParseMapping(const std::string& text, const TRelationFieldDefs& src,
                               const TRelationFieldDefs& dst) {
  // A negative count gives an empty array, so every FROM is then out of range.
  TConvertItemArray items(static_cast<size_t>(std::max(src.count, 0)));
  std::stringstream list(text);
  std::string pair;
  // Pairs are split on ','. A trailing comma adds no pair, but an empty pair in the middle has no
  // ':' and fails. Each pair splits at its first ':', so "A:B:C" maps A to "B:C". Example:
  // "0:2,NAME:1" enables items[0] as 0 to 2, and the item at NAME's id as that id to 1.
  while (std::getline(list, pair, ',')) {
    const size_t colon = pair.find(':');
    if (colon == std::string::npos) throw CliError("--map: \"" + pair + "\" is not FROM:TO", 2);
    const int32_t from = ResolveField(src, pair.substr(0, colon), "source field");
    const int32_t to = ResolveField(dst, pair.substr(colon + 1), "destination field");
    if (from < 0 || from >= src.count || src.fields[static_cast<size_t>(from)].field_name.empty()) {
      throw CliError("--map: the source relation has no field " + std::to_string(from));
    }
    if (to < 0 || to >= dst.count || dst.fields[static_cast<size_t>(to)].field_name.empty()) {
      throw CliError("--map: the destination relation has no field " + std::to_string(to));
    }
    TConvertItem& row = items[static_cast<size_t>(from)];
    // Naming a source field twice, even once by id and once by name, is refused with status 2.
    if (row.enabled) throw CliError("--map: source field " + std::to_string(from) + " is mapped twice", 2);
    row = TConvertItem{true, from, to};
  }
  return items;
}

// A missing option and an option given an empty value are both reported as missing.
const std::string& Option(const CommandArgs& args, const std::string& name) {
  const auto it = args.options.find(name);
  if (it == args.options.end() || it->second.empty()) throw CliError("missing " + name + "\n" + kUsage, 2);
  return it->second;
}
}  // namespace

// Writes through std::cout and std::cerr directly rather than through a CliContext. Both
// databases, both relations, their field definitions and the mapping are all checked before
// WritePumpScript runs.
int RunPump(int argc, char** argv, const CliSettings&) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {"--from", "--to", "--map", "--output"}, {});
  if (args.Has("--help")) {
    std::cout << kUsage;
    return 0;
  }
  const std::string& srcPath = DatabaseArg(args, kUsage);
  if (args.positional.size() < 2) throw CliError(std::string("missing DESTINATION\n") + kUsage, 2);
  if (args.positional.size() > 2) throw CliError("unexpected argument \"" + args.positional[2] + "\"", 2);
  const std::string& fromText = Option(args, "--from");
  const std::string& toText = Option(args, "--to");
  const std::string& mapText = Option(args, "--map");
  const std::string& output = Option(args, "--output");

  OpenedDatabase src;
  OpenDatabaseOrThrow(srcPath, src, std::cerr, StderrIsTerminal());
  OpenedDatabase dst;
  OpenDatabaseOrThrow(args.positional[1], dst, std::cerr, StderrIsTerminal());
  const int32_t srcRelation = ResolveRelation(*src.reader, fromText);
  const int32_t dstRelation = ResolveRelation(*dst.reader, toText);
  const TConvertItemArray mapping = ParseMapping(mapText, FieldsOf(*src.reader, srcRelation, fromText),
                                                 FieldsOf(*dst.reader, dstRelation, toText));

  // While the pump runs, its log lines go to stderr. The previous callback is put back both when
  // WritePumpScript returns and when it throws, before the exception moves on.
  const LogCallback previous = SetLogCallback([](const std::string& line) { std::cerr << line << '\n'; });
  bool written = false;
  try {
    // The progress object lives inside the try block, so it is destroyed before the callback is
    // restored on either path.
    TerminalProgress progress(std::cerr, StderrIsTerminal());
    written = WritePumpScript(*src.reader, *dst.reader, srcRelation, dstRelation, mapping, output, progress);
  } catch (...) {
    SetLogCallback(previous);
    throw;
  }
  SetLogCallback(previous);
  // A false return means nothing was written, and the message names both possible causes.
  if (!written) {
    throw CliError("relation " + fromText + " has no data page list, or " + toText +
                   " has no name in the destination: nothing written");
  }
  return 0;
}

}  // namespace lithodex
