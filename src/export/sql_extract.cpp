/*
 * Writes a database as SQL scripts. ExtractDatabaseSql creates the directory and writes
 * Database.sql and ExtFunc.sql. It then calls ExtractRelationSql for each relation id from 128 to
 * MaxRelation, sharing one set of used file names. Each relation script takes its code page from
 * ScriptCodePage, its column definitions from the field definitions, and one INSERT per record
 * through an InsertPlan. A relation without a page list, definitions, a name or a named field gets
 * no file.
 */
#include "export/sql_extract.h"

#include <filesystem>
#include <map>
#include <vector>

#include "export/column_definition.h"
#include "export/insert_line.h"
#include "export/script_file.h"
#include "export/sql_identifiers.h"
#include "ods/intl_charsets.h"
#include "reader/db_ods.h"
#include "reader/log.h"
#include "reader/record_decode.h"
#include "reader/record_selection.h"

namespace lithodex {

namespace {

// Relation ids below this are not scripted; the progress range also starts here.
constexpr int32_t kFirstUserRelation = 128;

std::string Credentials(const std::string& targetFileName, const SqlScriptSettings& settings,
                        int32_t scriptCodePage) {
  // Target file, user and password each become single-quoted literals with inner quotes doubled.
  // The whole text is then converted to the script's code page.
  return ScriptCatalogueText(SqlStringLiteral(targetFileName) + " USER " + SqlStringLiteral(settings.userName) +
                                 " PASSWORD " + SqlStringLiteral(settings.password),
                             scriptCodePage);
}

// Only ASCII letters fold, so names that differ only in non-ASCII case stay distinct keys.
std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A file name for the relation that no other relation of this run has taken.
std::string RelationFileName(const std::string& name, int32_t relationId, std::set<std::string>* used) {
  // Without a set the plain name is used, and two relations may write the same file.
  std::string base = SafeFileName(name);
  if (used == nullptr) return base + ".sql";
  std::string candidate = base;
  // The set keys are lower case, so names that differ only in ASCII case collide. Relations
  // "Orders" (id 130) and "ORDERS" (id 131) give Orders.sql and ORDERS_131.sql. If ORDERS_131 is
  // also taken, ORDERS_131_2, then _3 and so on.
  if (used->count(LowerAscii(candidate)) != 0) candidate = base + "_" + std::to_string(relationId);
  for (int n = 2; used->count(LowerAscii(candidate)) != 0; ++n) {
    candidate = base + "_" + std::to_string(relationId) + "_" + std::to_string(n);
  }
  used->insert(LowerAscii(candidate));
  return candidate + ".sql";
}

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= 32) ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

}  // namespace

// Written with Write, not WriteLine, so no CR LF follows the last line.
const char* const kExtFuncScript =
    "DECLARE EXTERNAL FUNCTION FILE2BLOB\r\n"
    "CString(512)\r\n"
    "BLOB\r\n"
    "RETURNS PARAMETER 2\r\n"
    "ENTRY_POINT 'FILE2BLOB' MODULE_NAME 'lithodex_utl.dll'";

int32_t ScriptCodePage(const TDbOds& reader) {
  int32_t id = 0;
  // UTF-8 only when the database's character set maps to code page 65001. An unknown set name
  // falls back to reader.Codepage.
  if (CharsetIdByName(reader.CodepageName, id) && CharsetTextCodePage(id) == 65001) return 65001;
  return reader.Codepage;
}

std::string CreateDatabaseLine(const std::string& targetFileName, const SqlScriptSettings& settings,
                               const std::string& databaseCharset, int32_t scriptCodePage) {
  std::string line = "CREATE DATABASE " + Credentials(targetFileName, settings, scriptCodePage);
  if (!databaseCharset.empty()) {
    // An empty database charset writes no character set clause.
    line += " default character set " + ScriptName(databaseCharset, scriptCodePage);
  }
  return line + ";";
}

std::string ConnectLine(const std::string& targetFileName, const SqlScriptSettings& settings,
                        int32_t scriptCodePage) {
  return "CONNECT " + Credentials(targetFileName, settings, scriptCodePage) + ";";
}

std::string RecordErrorLine(int32_t relationId, int32_t page, int32_t line, const std::string& message) {
  return "rel " + std::to_string(relationId) + " page " + std::to_string(page) + " rec " +
         std::to_string(line) + " msg " + message;
}

std::string ExtractRelationSql(TDbOds& reader, int32_t relationId, const std::string& targetFileName,
                               const std::string& directory, const SqlScriptSettings& settings,
                               ProgressSink& progress, std::set<std::string>* usedFileNames) {
  const auto pages = reader.RelationDPList.find(relationId);
  const auto defs = reader.RelationToFieldDefs.find(relationId);
  const auto nameIt = reader.RelationIdToName.find(relationId);
  if (pages == reader.RelationDPList.end() || defs == reader.RelationToFieldDefs.end() ||
      nameIt == reader.RelationIdToName.end()) {
    return {};
  }
  // The trimmed name is used for the file name, the status, the log, CREATE TABLE and the INSERT
  // plan.
  const std::string name = Trim(nameIt->second);
  const TRelationFieldDefs& fields = defs->second;
  const int32_t codePage = ScriptCodePage(reader);
  const CharsetContext context{&reader.Charsets, reader.CodepageName, codePage};

  std::vector<std::string> columns;
  std::vector<std::string> notes;
  // Computed columns go after the stored ones: their expressions may name columns that come
  // later in position order, and the engine resolves names as the definition is read.
  std::vector<std::string> computed;
  for (const int32_t id : FieldIdsByPosition(BuildColumnMaps(fields))) {
    const TTableFieldDef& f = fields.fields[static_cast<size_t>(id)];
    (f.computed ? computed : columns).push_back(ColumnDefinition(f, context, notes));
  }
  columns.insert(columns.end(), computed.begin(), computed.end());
  // FieldIdsByPosition yields only named fields, so empty means the relation has no named field.
  if (columns.empty()) {
    LogMessage("relation " + name + ": no named field; no script written");
    return {};
  }
  progress.SetStatus(name);
  for (const std::string& n : notes) LogMessage("relation " + name + ": " + n);

  const std::string path =
      (std::filesystem::path(directory) / RelationFileName(name, relationId, usedFileNames)).string();
  ScriptFile file(path);
  std::string head = "CREATE TABLE " + ScriptName(name, codePage) + " (";
  for (const std::string& c : columns) head += c + ", ";
  TrimTrailingSeparator(head);
  head += ");";
  // CONNECT, then CREATE TABLE and COMMIT, so the INSERT lines run against a committed table.
  file.WriteLine(ConnectLine(targetFileName, settings, codePage));
  file.WriteLine(head);
  file.WriteLine("COMMIT;");

  const InsertPlan plan = PlanRelationInsert(name, fields, codePage);
  std::string writeError;
  SelectRelationRecords(
      reader, relationId,
      [&](int32_t, int32_t, const FetchedRecord& record) {
        // After a failed write the remaining records are skipped; the error is rethrown once the
        // selection returns.
        if (!writeError.empty()) return;
        const std::string line = BuildInsertLine(plan, DecodeRelationRecord(reader, relationId, fields, record));
        try {
          file.WriteLine(line);
        } catch (const std::exception& e) {
          writeError = e.what();
        }
      },
      [&](int32_t page, int32_t line, const std::string& message) {
        LogMessage(RecordErrorLine(relationId, page, line, message));
      });
  if (!writeError.empty()) throw std::runtime_error(writeError);
  file.WriteLine("COMMIT;");
  file.Close();
  return path;
}

void ExtractDatabaseSql(TDbOds& reader, const std::string& targetFileName, const std::string& directory,
                        const SqlScriptSettings& settings, ProgressSink& progress) {
  // The progress bar is shown only when at least one user relation id exists.
  if (reader.MaxRelation >= kFirstUserRelation) {
    progress.SetProgressMax(reader.MaxRelation);
    progress.SetProgressMin(kFirstUserRelation);
    progress.ShowProgress();
  }
  // Its destructor runs on every exit, exceptions included, so the status always ends as "done".
  struct Finally {
    ProgressSink& p;
    ~Finally() {
      p.SetProgressMin(0);
      p.HideProgress();
      p.SetStatus("done");
    }
  } finally{progress};

  // std::filesystem::create_directories throws filesystem_error when it fails.
  std::filesystem::create_directories(directory);
  const int32_t codePage = ScriptCodePage(reader);
  const std::filesystem::path dir(directory);
  {
    ScriptFile db((dir / "Database.sql").string());
    db.WriteLine(CreateDatabaseLine(targetFileName, settings, reader.CodepageName, codePage));
    db.WriteLine("COMMIT;");
    db.Close();
  }
  {
    ScriptFile ext((dir / "ExtFunc.sql").string());
    ext.Write(kExtFuncScript);
    ext.Close();
  }
  // Seeded with the fixed scripts' lower-case names, so a relation named Database gets
  // Database_<id>.sql.
  std::set<std::string> used = {"database", "extfunc"};
  for (int32_t id = kFirstUserRelation; id <= reader.MaxRelation; ++id) {
    progress.SetProgressPosition(id);
    // The returned path is ignored; skipped relations leave only log lines.
    ExtractRelationSql(reader, id, targetFileName, directory, settings, progress, &used);
  }
}

}  // namespace lithodex
