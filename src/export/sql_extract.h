// The whole database as SQL scripts: Database.sql (CREATE DATABASE), ExtFunc.sql and one
// script per user relation (CONNECT, CREATE TABLE, one INSERT per stored record).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "reader/sinks.h"

namespace lithodex {

class TDbOds;

// User name and password written into the CREATE DATABASE and CONNECT lines.
struct SqlScriptSettings {
  std::string userName = "SYSDBA";
  std::string password = "quillrope";
};

// The code page the scripts of this database are written in: UTF-8 for the Unicode
// character sets, otherwise the reader's code page.
int32_t ScriptCodePage(const TDbOds& reader);

// The lines (without line end) in the script's code page.
std::string CreateDatabaseLine(const std::string& targetFileName, const SqlScriptSettings& settings,
                               const std::string& databaseCharset, int32_t scriptCodePage);
std::string ConnectLine(const std::string& targetFileName, const SqlScriptSettings& settings,
                        int32_t scriptCodePage);

// The five lines of ExtFunc.sql, CR LF between them and none after the last.
extern const char* const kExtFuncScript;

// Writes Database.sql, ExtFunc.sql and the script of every relation from id 128 up into
// directory (created with its parents). Progress shows the relation id; the status ends as
// "done" whatever happens. Errors outside a record (a file that cannot be written) propagate.
void ExtractDatabaseSql(TDbOds& reader, const std::string& targetFileName, const std::string& directory,
                        const SqlScriptSettings& settings, ProgressSink& progress);

// The script of one relation; nothing when it has no data page list, no field definitions or
// no name. usedFileNames (lower case) keeps two relations from writing the same file.
// Returns the path written, or empty.
std::string ExtractRelationSql(TDbOds& reader, int32_t relationId, const std::string& targetFileName,
                               const std::string& directory, const SqlScriptSettings& settings,
                               ProgressSink& progress, std::set<std::string>* usedFileNames = nullptr);

// "rel %d page %d rec %d msg %s", the per-record error line of both script writers.
std::string RecordErrorLine(int32_t relationId, int32_t page, int32_t line, const std::string& message);

}  // namespace lithodex
