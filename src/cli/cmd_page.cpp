// page: one page's header lines, and for a data page its record list, for a blob page its data.
#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "ods/page_types.h"
#include "reader/view_page_header.h"
#include "reader/view_record.h"
#include "reader/view_render.h"
#include "reader/view_values.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli page DATABASE N [--format text|tsv|json]\n"
    "The header lines of page N as the page header view writes them; a data page adds its\n"
    "record list (idx, offs, len), a blob page the hex dump of its data. With tsv or json the\n"
    "header lines come with their field names and byte ranges.\n";
}

// Checks the page number against the page count, then against the page inventory, and only then
// reads the page into buffer; each failure throws a CliError naming the page. For a file of 10
// pages, both 10 and -1 get "has pages 0 to 9". The record command calls this too, so the same
// messages appear there.
void ReadPageOrThrow(TDbOds& reader, int32_t page, std::vector<uint8_t>& buffer) {
  const std::string name = "page " + std::to_string(page);
  if (page < 0 || page >= reader.PageCount()) {
    throw CliError(name + " does not exist: " + reader.FileName() + " has pages 0 to " +
                   std::to_string(reader.PageCount() - 1));
  }
  if (!reader.IsPageUsed(page)) throw CliError(name + " is free in the page inventory");
  // A failed read reports the checksum field as it stands in the buffer after the attempt.
  if (!reader.ReadPage(page, buffer)) {
    throw CliError(name + " cannot be shown: its checksum is " + std::to_string(U16At(buffer, pag::checksum)) +
                   ", not 12345, or it cannot be read whole");
  }
}

// Takes exactly two positional arguments, DATABASE and N; a wrong count throws with status 2.
// Header lines are built for every page type, the record table only for data pages and the hex
// dump only for blob pages, and the output holds just those sections.
int CmdPage(int argc, char** argv, CliContext& ctx) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {"--format"}, {});
  if (args.Has("--help")) {
    ctx.out << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  if (args.positional.size() < 2) throw CliError(std::string("missing page number N\n") + kUsage, 2);
  if (args.positional.size() > 2) throw CliError("unexpected argument \"" + args.positional[2] + "\"", 2);
  const int32_t pageNo = ParseInt32Arg(args.positional[1], "page number");
  const OutputFormat format = ParseFormat(args, false);

  OpenedDatabase db;
  OpenDatabaseOrThrow(path, db, ctx.err, ctx.progressBar);
  TDbOds& reader = *db.reader;
  ByteBuffer buffer;
  ReadPageOrThrow(reader, pageNo, buffer);
  // The view covers PageSize bytes from the start of the buffer.
  const Bytes page(buffer.data(), static_cast<size_t>(reader.PageSize()));
  const std::vector<ViewLine> header = PageHeaderLines(page);
  // The type byte is read as signed to compare it with pag_data and pag_blob.
  const int8_t type = static_cast<int8_t>(page[pag::type]);
  const bool isData = type == pag_data;
  const bool isBlob = type == pag_blob;
  const ViewTable records = isData ? RecordListTable(page) : ViewTable{};
  const std::string blobDump = isBlob ? BlobPageDump(page, ViewCodePage(reader)) : std::string();

  if (format == OutputFormat::Json) {
    // JSON is written by hand: each optional member starts with its own comma, so the object never
    // ends in a stray comma.
    ctx.out << "{\"page\": " << pageNo << ",\n\"header\": " << RenderTableJson(LinesTable(header));
    if (isData) ctx.out << ",\n\"records\": " << RenderTableJson(records);
    if (isBlob) {
      ctx.out << ",\n\"data\": [";
      const std::vector<std::string> lines = DumpLines(blobDump);
      // The first dump line follows the opening bracket and each later one follows a comma; with
      // no lines the result is [].
      for (size_t i = 0; i < lines.size(); ++i) ctx.out << (i == 0 ? "\n  " : ",\n  ") << JsonString(lines[i]);
      ctx.out << (lines.empty() ? "]" : "\n]");
    }
    ctx.out << "}\n";
    return 0;
  }
  if (format == OutputFormat::Tsv) {
    WriteTable(ctx.out, LinesTable(header), format);
  } else {
    ctx.out << RenderLinesText(header);
  }
  if (isData) {
    // A blank line separates the header from the record table or the dump.
    ctx.out << '\n';
    WriteTable(ctx.out, records, format);
  }
  if (isBlob) {
    ctx.out << '\n';
    for (const std::string& line : DumpLines(blobDump)) ctx.out << line << '\n';
  }
  return 0;
}

}  // namespace lithodex
