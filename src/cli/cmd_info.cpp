// info: the header lines and a summary of the file: structure version, pages by type,
// relations with their data pages, character set.
#include <map>

#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "reader/record_census.h"
#include "reader/view_page_list.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli info DATABASE\n"
    "The header lines logged at open, then the structure version, page size, pages by type,\n"
    "the database's character set and code page, and every relation of the relation list with\n"
    "its data page count and the number of its records stored in an older format than the\n"
    "relation's current one.\n";

constexpr size_t kHeaderLogLines = 8;

// Records of a relation whose rhd_format differs from the highest format RDB$FORMATS has for
// it; -1 when the relation has no known format.
int64_t RecordsInOtherFormats(TDbOds& reader, int32_t relation) {
  int32_t current = -1;
  for (const auto& [key, format] : reader.RelationFormats) {
    // Keys pair a relation id with a format number. The highest format found for the relation is
    // taken as its current one.
    if (key.first == relation && key.second > current) current = key.second;
  }
  if (current < 0) return -1;
  const int64_t count = CountRecordsNotInFormat(reader, relation, current);
  return count;
}

}  // namespace

int CmdInfo(int argc, char** argv, CliContext& ctx) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {}, {});
  if (args.Has("--help")) {
    ctx.out << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  if (args.positional.size() > 1) throw CliError("unexpected argument \"" + args.positional[1] + "\"", 2);
  OpenedDatabase db;
  OpenDatabaseOrThrow(path, db, ctx.err, ctx.progressBar);
  TDbOds& reader = *db.reader;

  // The log starts with "opening PATH", then the header lines.
  for (size_t i = 1; i < db.log.size() && i <= kHeaderLogLines; ++i) ctx.out << db.log[i] << '\n';
  ctx.out << '\n';
  const HeaderPage& h = reader.GlobalHdr;
  ctx.out << "ODS: " << (h.hdr_ods_version & 0x7FF) << "." << h.hdr_ods_minor << '\n';
  ctx.out << "page size: " << h.hdr_page_size << '\n';
  ctx.out << "pages: " << reader.PageCount() << '\n';
  std::map<uint8_t, int64_t> byType;
  for (const uint8_t type : reader.PageNoToType) ++byType[type];
  ctx.out << "pages by type:";
  int64_t brokenCount = 0;
  for (const auto& [type, count] : byType) {
    // Type codes above 10 are not page types PageListTypeText names. They are counted together as
    // broken.
    if (type > 10) {
      brokenCount += count;
      continue;
    }
    ctx.out << ' ' << PageListTypeText(type) << ' ' << count << ',';
  }
  if (brokenCount > 0) ctx.out << " broken " << brokenCount << ',';
  ctx.out << '\n';
  ctx.out << "character set: " << (reader.CodepageName.empty() ? "(not set)" : reader.CodepageName) << '\n';
  ctx.out << "code page: " << reader.Codepage << '\n';
  ctx.out << "relations:" << (reader.CatalogueLoaded() ? "" : " (the catalogue could not be loaded)") << '\n';
  for (const std::string& entry : db.relations.Entries()) {
    int32_t id = -1;
    try {
      // An entry is "id" or "id name", so the id is the text before the first space. An entry that
      // does not start with a number is skipped.
      id = std::stoi(entry.substr(0, entry.find(' ')));
    } catch (const std::exception&) {
      continue;
    }
    const auto pages = reader.RelationDPList.find(id);
    // A relation with no data page list is shown with 0 pages.
    const size_t dataPages = pages == reader.RelationDPList.end() ? 0 : pages->second.RelPages.size();
    ctx.out << "  " << entry << ": " << dataPages << (dataPages == 1 ? " data page" : " data pages");
    const int64_t older = RecordsInOtherFormats(reader, id);
    // Both -1 (no known format) and 0 print nothing.
    if (older > 0) ctx.out << ", " << older << (older == 1 ? " record" : " records") << " in an older format";
    ctx.out << '\n';
  }
  return 0;
}

}  // namespace lithodex
