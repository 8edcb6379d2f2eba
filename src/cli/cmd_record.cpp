// record: one line of a data page as the record views show it.
#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "ods/page_geometry.h"
#include "ods/page_types.h"
#include "reader/view_record.h"
#include "reader/view_render.h"
#include "reader/view_values.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli record DATABASE PAGE LINE [--relation ID] [--format text|tsv|json]\n"
    "The record at LINE of data page PAGE: header lines, \"Raw\" and \"Unpacked\" hex dumps, and\n"
    "the \"Struct\" and \"Structured\" rows decoded with the fields of the page's relation\n"
    "(dpg_relation) or of --relation ID (a number or a name). A decoding error is reported on\n"
    "stderr; the rows decoded so far are printed.\n";

// Writes a dump as a JSON array with one string per dump line; an empty dump gives [].
void WriteDumpJson(std::ostream& out, const std::string& dump) {
  const std::vector<std::string> lines = DumpLines(dump);
  out << "[";
  for (size_t i = 0; i < lines.size(); ++i) out << (i == 0 ? "\n  " : ",\n  ") << JsonString(lines[i]);
  out << (lines.empty() ? "]" : "\n]");
}

// A blank line and the title are written before the lines, even when the dump is empty.
void WriteDumpText(std::ostream& out, const char* title, const std::string& dump) {
  out << '\n' << title << '\n';
  for (const std::string& line : DumpLines(dump)) out << line << '\n';
}

}  // namespace

// Takes three positional arguments: DATABASE, PAGE and LINE. The page must be readable and of data
// type, and LINE must lie within its line count. Notices go to stderr before any output. JSON then
// always prints a full object, while text and tsv print nothing for an empty line.
int CmdRecord(int argc, char** argv, CliContext& ctx) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {"--relation", "--format"}, {});
  if (args.Has("--help")) {
    ctx.out << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  if (args.positional.size() < 3) throw CliError(std::string("missing PAGE or LINE\n") + kUsage, 2);
  if (args.positional.size() > 3) throw CliError("unexpected argument \"" + args.positional[3] + "\"", 2);
  const int32_t pageNo = ParseInt32Arg(args.positional[1], "page number");
  const int32_t line = ParseInt32Arg(args.positional[2], "line");
  const OutputFormat format = ParseFormat(args, false);

  OpenedDatabase db;
  OpenDatabaseOrThrow(path, db, ctx.err, ctx.progressBar);
  TDbOds& reader = *db.reader;
  ByteBuffer buffer;
  ReadPageOrThrow(reader, pageNo, buffer);
  const Bytes page(buffer.data(), static_cast<size_t>(reader.PageSize()));
  if (static_cast<int8_t>(page[pag::type]) != pag_data) {
    throw CliError("page " + std::to_string(pageNo) + " is not a data page (type " +
                   std::to_string(static_cast<int8_t>(page[pag::type])) + ")");
  }
  const int32_t lines = DataPageLineCount(page);
  if (line < 0 || line >= lines) {
    throw CliError("line " + std::to_string(line) + " does not exist: page " + std::to_string(pageNo) + " has " +
                   (lines == 0 ? std::string("no lines") : "lines 0 to " + std::to_string(lines - 1)));
  }
  // The default is the page's own relation field, read as unsigned 16 bits; --relation replaces
  // it.
  int32_t relation = U16At(page, dpg::relation);
  if (const auto it = args.options.find("--relation"); it != args.options.end()) {
    relation = ResolveRelation(reader, it->second);
  }
  const auto defs = reader.RelationToFieldDefs.find(relation);
  // Null when the relation has no field definitions; in text and tsv this leaves out the Struct
  // and Structured sections below.
  const TRelationFieldDefs* fields = defs == reader.RelationToFieldDefs.end() ? nullptr : &defs->second;
  const RecordView view = BuildRecordView(reader, page, line, relation, fields, ViewCodePage(reader));

  if (!view.shown) {
    ctx.err << "line " << line << " of page " << pageNo << " is empty\n";
  } else if (fields == nullptr) {
    ctx.err << "relation " << relation << " has no field definitions: no Struct and Structured rows\n";
  }
  // A decoding error is reported but does not stop the output: the rows decoded so far are still
  // printed, and JSON carries the error as an error member.
  if (!view.error.empty()) ctx.err << "decoding page " << pageNo << " line " << line << ": " << view.error << '\n';

  if (format == OutputFormat::Json) {
    ctx.out << "{\"page\": " << pageNo << ", \"line\": " << line << ", \"relation\": " << relation
            << ",\n\"header\": " << RenderTableJson(LinesTable(view.header)) << ",\n\"raw\": ";
    WriteDumpJson(ctx.out, view.raw);
    ctx.out << ",\n\"unpacked\": ";
    WriteDumpJson(ctx.out, view.unpacked);
    ctx.out << ",\n\"struct\": " << RenderTableJson(view.structRows)
            << ",\n\"structured\": " << RenderTableJson(view.valueRows);
    if (!view.error.empty()) ctx.out << ",\n\"error\": " << JsonString(view.error);
    ctx.out << "}\n";
    return 0;
  }
  // Only text and tsv stop here for an empty line; the JSON branch above has already printed its
  // object.
  if (!view.shown) return 0;
  if (format == OutputFormat::Tsv) {
    WriteTable(ctx.out, LinesTable(view.header), format);
  } else {
    ctx.out << RenderLinesText(view.header);
  }
  WriteDumpText(ctx.out, "Raw:", view.raw);
  WriteDumpText(ctx.out, "Unpacked:", view.unpacked);
  // Struct and Structured are written as a pair, and only the Struct rows decide whether they
  // appear.
  if (fields != nullptr && !view.structRows.rows.empty()) {
    ctx.out << "\nStruct:\n";
    WriteTable(ctx.out, view.structRows, format);
    ctx.out << "\nStructured:\n";
    WriteTable(ctx.out, view.valueRows, format);
  }
  return 0;
}

}  // namespace lithodex
