/*
 * Runs the command-line program for tests in one of two ways and fills a CliResult with its status
 * and the text of its two output streams. RunCliProcess builds a shell command from the built
 * program's path and each argument, with every word single-quoted. It reads stdin from /dev/null
 * and sends stdout and stderr into two files in a temporary directory, which it reads back after
 * std::system returns. RunCliInProcess puts a program name ahead of the arguments and calls RunCli
 * with default settings and two string streams.
 */
#include "cli/cli_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "builder/temp_dir.h"
#include "cli/cli_commands.h"
#include "cli/cli_settings.h"

namespace lithodex::testing {

namespace {

// Wraps s in single quotes for the shell. Each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's turns into 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps every byte the program wrote, CR LF included.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

CliResult RunCliProcess(const std::vector<std::string>& args) {
  TempDir dir;
  std::string command = Quote(LITHODEX_CLI_PATH);
  for (const std::string& a : args) command += " " + Quote(a);
  // Both files live in dir, so they are gone once dir goes out of scope, after they have been
  // read.
  command += " </dev/null >" + Quote(dir.File("out")) + " 2>" + Quote(dir.File("err"));
  const int raw = std::system(command.c_str());
  CliResult r;
  // A shell that did not exit normally gives status -1, the same value CliResult starts with.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadAll(dir.File("out"));
  r.err = ReadAll(dir.File("err"));
  return r;
}

CliResult RunCliInProcess(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"lithodex-cli"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers come from words, which is not resized after this loop, so they stay valid for the
  // RunCli call. The nullptr closes argv as C's argv is closed.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  const CliSettings settings;
  CliContext ctx{settings, out, err, false};
  CliResult r;
  r.status = RunCli(static_cast<int>(words.size()), argv.data(), ctx);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// getline drops each '\n', so a trailing newline adds no empty last line, and an empty text gives
// no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace lithodex::testing
