// Opening a database for a subcommand the way the window's File, Open does: the log, the
// relation chooser's entries, the first page shown, and a progress bar on a terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "reader/db_ods.h"
#include "reader/sinks.h"

namespace lithodex {

// The relation chooser's entries: "0", then each relation id with pointer pages, each turned
// into "id name" once its name is read.
class RelationEntries final : public RelationListSink {
 public:
  void AddRelation(const std::string& text) override;
  void NameRelation(int32_t id, const std::string& name) override;
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// A progress bar on `err`, drawn only when `enabled` (stderr is a terminal), at most about
// ten times a second.
class TerminalProgress final : public ProgressSink {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override;
  void SetStatus(const std::string& text) override;
  void SetProgressMin(int64_t n) override { min_ = n; }
  void SetProgressMax(int64_t n) override { max_ = n; }
  void SetProgressPosition(int64_t n) override;
  void ShowProgress() override { shown_ = true; }
  void HideProgress() override;

 private:
  void Draw(bool force);
  void Clear();
  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  bool drawn_ = false;
  std::string status_;
  int64_t min_ = 0, max_ = 0, position_ = 0;
  int64_t lastDrawMs_ = -1;
};

struct OpenedDatabase {
  std::unique_ptr<TDbOds> reader = std::make_unique<TDbOds>();
  std::vector<std::string> log;  // the Log tab, line for line
  RelationEntries relations;
  bool failed = false;            // the load raised an error; `error` holds it
  std::string error;
};

// Loads `path` as File, Open does. A load error does not throw: it is left in `failed` and
// `error` with the log written so far, for the log subcommand; OpenDatabaseOrThrow throws it.
void OpenDatabase(const std::string& path, OpenedDatabase& db, std::ostream& err, bool progressBar);
void OpenDatabaseOrThrow(const std::string& path, OpenedDatabase& db, std::ostream& err, bool progressBar);

// True when stderr is a terminal.
bool StderrIsTerminal();

}  // namespace lithodex
