/*
 * Loads a database for a subcommand and gathers what the window's File, Open shows: the log lines,
 * the relation chooser's entries, and the first page of relation 0. OpenDatabase sends the log
 * callback into db.log for the length of the load, and a TerminalProgress draws the bar. A failed
 * load is recorded in the result, not thrown. OpenDatabaseOrThrow turns that record into a
 * CliError.
 */
#include "cli/cli_database.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>

#include "cli/cli_args.h"
#include "ods/page_types.h"
#include "reader/log.h"
#include "reader/view_page_list.h"
#include "reader/view_record.h"
#include "reader/view_values.h"

namespace lithodex {

void RelationEntries::AddRelation(const std::string& text) { entries_.push_back(text); }

// Only an entry that is still the bare id can match. Once an entry reads "id name" it no longer
// equals the id, so naming the same id twice changes nothing. An id with no entry is ignored.
void RelationEntries::NameRelation(int32_t id, const std::string& name) {
  const std::string key = std::to_string(id);
  for (std::string& entry : entries_) {
    if (entry == key) {
      entry = key + " " + name;
      return;
    }
  }
}

// Clearing here keeps a half-drawn bar from staying on the terminal when the load ends or throws.
TerminalProgress::~TerminalProgress() { Clear(); }

void TerminalProgress::SetStatus(const std::string& text) {
  status_ = text;
  // A new status is always drawn at once. Position updates go through the time limit in Draw.
  Draw(true);
}

void TerminalProgress::SetProgressPosition(int64_t n) {
  position_ = n;
  Draw(false);
}

void TerminalProgress::HideProgress() {
  shown_ = false;
  Clear();
}

void TerminalProgress::Draw(bool force) {
  if (!enabled_ || !shown_) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // Drawing is skipped when the last draw was under 100 ms ago. A lastDrawMs_ of -1 means nothing
  // has been drawn yet, so that draw always goes through.
  if (!force && lastDrawMs_ >= 0 && now - lastDrawMs_ < 100) return;
  lastDrawMs_ = now;
  constexpr int kWidth = 30;
  const int64_t span = max_ - min_;
  // Take min 0, max 200 and position 50: done is 50*30/200 = 7 marks and percent is 25. With max
  // at or below min, both are 0.
  const int64_t done = span > 0 ? std::clamp<int64_t>((position_ - min_) * kWidth / span, 0, kWidth) : 0;
  const int64_t percent = span > 0 ? std::clamp<int64_t>((position_ - min_) * 100 / span, 0, 100) : 0;
  // The carriage return and the erase-line sequence redraw the bar in place. The status is cut to
  // 40 characters so the line stays short.
  err_ << "\r\033[K" << status_.substr(0, 40) << " [" << std::string(static_cast<size_t>(done), '#')
       << std::string(static_cast<size_t>(kWidth - done), ' ') << "] " << percent << "%" << std::flush;
  drawn_ = true;
}

void TerminalProgress::Clear() {
  if (!drawn_) return;
  err_ << "\r\033[K" << std::flush;
  drawn_ = false;
  // Resetting the time means the first draw after a clear is not held back.
  lastDrawMs_ = -1;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

namespace {

// The window selects the first page of relation 0 after a load; a data page then shows its
// first line, whose decoding errors reach the log.
void ShowFirstPage(TDbOds& reader) {
  const ViewTable pages = PageListTable(reader, reader.CurrRelId);
  if (pages.rows.empty()) return;
  int32_t page = 0;
  try {
    // The first cell of the page list's first row is taken as the page number. A cell that is not
    // a number ends the step without an error.
    page = std::stoi(pages.rows.front().front());
  } catch (const std::exception&) {
    return;
  }
  reader.CurrPageNo = page;
  if (!reader.ReadPage(page, reader.CurrPage)) return;
  const Bytes bytes(reader.CurrPage.data(), static_cast<size_t>(reader.PageSize()));
  // Only a data page with at least one line is decoded. A decoding error goes to the log, not to
  // the caller.
  if (static_cast<int8_t>(bytes[0]) != pag_data || DataPageLineCount(bytes) == 0) return;
  const auto fields = reader.RelationToFieldDefs.find(reader.CurrRelId);
  const TRelationFieldDefs* defs = fields == reader.RelationToFieldDefs.end() ? nullptr : &fields->second;
  const RecordView view = BuildRecordView(reader, bytes, 0, reader.CurrRelId, defs, ViewCodePage(reader));
  if (!view.error.empty()) LogMessage(view.error);
}

}  // namespace

void OpenDatabase(const std::string& path, OpenedDatabase& db, std::ostream& err, bool progressBar) {
  std::vector<std::string>* log = &db.log;
  const LogCallback previous = SetLogCallback([log](const std::string& line) { log->push_back(line); });
  std::error_code ec;
  // When the absolute path cannot be worked out, the path is logged as given.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  LogMessage("opening " + (ec ? path : absolute.string()));
  try {
    // The progress bar lives only inside the try block, so its destructor clears the bar before
    // any error is reported.
    TerminalProgress progress(err, progressBar && StderrIsTerminal());
    db.reader->LoadDatabase(path, progress, db.relations);
    ShowFirstPage(*db.reader);
    LogMessage("done");
  } catch (const std::exception& e) {
    db.failed = true;
    db.error = e.what();
  }
  SetLogCallback(previous);
}

void OpenDatabaseOrThrow(const std::string& path, OpenedDatabase& db, std::ostream& err, bool progressBar) {
  OpenDatabase(path, db, err, progressBar);
  // The path is put in front of the message unless the message already names it.
  if (db.failed) throw CliError(db.error.find(path) != std::string::npos ? db.error : path + ": " + db.error);
}

}  // namespace lithodex
