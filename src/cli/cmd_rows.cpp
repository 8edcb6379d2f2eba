// rows: every record of a relation that the SQL extraction would write, decoded.
#include "cli/cli_commands.h"
#include "cli/cli_database.h"
#include "reader/record_decode.h"
#include "reader/record_selection.h"
#include "reader/view_psv.h"
#include "reader/view_render.h"
#include "reader/view_values.h"

namespace lithodex {

namespace {
constexpr const char* kUsage =
    "usage: lithodex-cli rows DATABASE RELATION [--format text|tsv|json|psv]\n"
    "Every record of RELATION (a name or an id) that the SQL extraction would write, in page\n"
    "and line order, one per line, with the stored (not computed) columns in position order.\n"
    "text, tsv and json show the values as the record view does, after the record's page and\n"
    "line; psv writes the engine's dump form: a caption line, fields joined by \"|\", <null>,\n"
    "text converted to UTF-8 from each column's character set and escaped, exact numerics,\n"
    "ISO dates and times.\n";
}

// Takes DATABASE and RELATION, and the relation must have field definitions. PsvColumns fixes the
// column order for every format. psv streams a caption line and then each record as
// SelectRelationRecords delivers it. The other formats collect every row in one table and write it
// at the end.
int CmdRows(int argc, char** argv, CliContext& ctx) {
  const CommandArgs args = ParseCommandArgs(argc, argv, 1, {"--format"}, {});
  if (args.Has("--help")) {
    ctx.out << kUsage;
    return 0;
  }
  const std::string& path = DatabaseArg(args, kUsage);
  if (args.positional.size() < 2) throw CliError(std::string("missing RELATION\n") + kUsage, 2);
  if (args.positional.size() > 2) throw CliError("unexpected argument \"" + args.positional[2] + "\"", 2);
  // rows passes true where the other view commands pass false; its usage is the only one that
  // offers psv.
  const OutputFormat format = ParseFormat(args, true);
  OpenedDatabase db;
  OpenDatabaseOrThrow(path, db, ctx.err, ctx.progressBar);
  TDbOds& reader = *db.reader;
  const int32_t relation = ResolveRelation(reader, args.positional[1]);
  const auto defs = reader.RelationToFieldDefs.find(relation);
  if (defs == reader.RelationToFieldDefs.end()) {
    throw CliError("relation " + args.positional[1] + " has no field definitions in " + path);
  }
  const TRelationFieldDefs& fields = defs->second;
  const std::vector<int32_t> columns = PsvColumns(fields);
  const int32_t codePage = ViewCodePage(reader);

  int errors = 0;
  // Each failed record adds to the count and prints its page, line and message to stderr.
  const OnRecordError onError = [&](int32_t page, int32_t line, const std::string& message) {
    ++errors;
    ctx.err << "page " << page << " line " << line << ": " << message << '\n';
  };

  if (format == OutputFormat::Psv) {
    ctx.out << PsvHeader(fields, columns) << '\n';
    SelectRelationRecords(
        reader, relation,
        [&](int32_t, int32_t, const FetchedRecord& record) {
          // Each record is decoded when it is delivered; nothing is kept between records.
          const RecordValues values = DecodeRelationRecord(reader, relation, fields, record);
          ctx.out << PsvRow(reader, relation, fields, columns, values, &record) << '\n';
        },
        onError);
    return 0;
  }

  ViewTable table{{"page", "line"}, {}};
  // The column headers are page and line, followed by the field names in column order.
  for (const int32_t id : columns) table.columns.push_back(fields.fields[static_cast<size_t>(id)].field_name);
  SelectRelationRecords(
      reader, relation,
      [&](int32_t page, int32_t line, const FetchedRecord& record) {
        const RecordValues values = DecodeRelationRecord(reader, relation, fields, record);
        std::vector<std::string> row{std::to_string(page), std::to_string(line)};
        // Values are indexed by field id. An id beyond the decoded values shows as a
        // default-constructed FieldValue, so each row keeps the header's column count.
        const FieldValue none;
        for (const int32_t id : columns) {
          const auto at = static_cast<size_t>(id);
          row.push_back(ViewValueText(at < values.size() ? values[at] : none, codePage));
        }
        table.rows.push_back(std::move(row));
      },
      onError);
  WriteTable(ctx.out, table, format);
  return 0;
}

}  // namespace lithodex
