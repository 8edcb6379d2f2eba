// The command line as a program: help, exit statuses and messages that name what is at fault.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_run.h"
#include "support/fixtures.h"

namespace lithodex::testing {
namespace {

// Path of the first fixture whose name contains fbtest25, or empty when there is none. An empty
// result makes the tests that need a database skip.
std::string SomeDatabase() {
  for (const FixtureFile& f : Fixtures()) {
    if (f.name.find("fbtest25") != std::string::npos) return f.path;
  }
  return {};
}

// Top-level --help and each of the seven commands' --help must exit 0 with their usage line. No
// arguments, or an unknown command, must exit 2, and the latter must name the command on stderr.
TEST(CliProgram, HelpForEveryCommand) {
  const CliResult top = RunCliProcess({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("usage: lithodex-cli"), std::string::npos);
  for (const char* command : {"info", "log", "pages", "page", "record", "relations", "rows"}) {
    const CliResult r = RunCliProcess({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find(std::string("usage: lithodex-cli ") + command), std::string::npos) << command;
  }
  EXPECT_EQ(RunCliProcess({}).status, 2);
  const CliResult unknown = RunCliProcess({"frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
}

TEST(CliProgram, MissingFileIsNamed) {
  // A file that cannot be opened must fail with nothing on stdout and its full path on stderr.
  const CliResult r = RunCliProcess({"pages", "/nonexistent/dir/x.fdb"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("/nonexistent/dir/x.fdb"), std::string::npos) << r.err;
}

TEST(CliProgram, BadArgumentsAreErrorsNotCrashes) {
  const std::string db = SomeDatabase();
  if (db.empty()) GTEST_SKIP() << "no fixtures";
  // Status 2 marks command lines that do not parse: a non-numeric or missing page, an unknown
  // option or format, or --all combined with --relation. Status 1 marks arguments that parse but
  // name something the database lacks, such as a page past the end, a line past the page's count
  // or an unknown relation.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* named;  // what the message must name
  } cases[] = {
      {{"page", db, "x"}, 2, "\"x\""},
      {{"page", db, "99999999"}, 1, "page 99999999"},
      {{"page", db, "-3"}, 1, "page -3"},
      {{"page", db}, 2, "page number"},
      {{"record", db, "0", "0"}, 1, "not a data page"},
      {{"record", db, "5", "4000"}, 1, "line 4000"},
      {{"record", db, "5", "0", "--relation", "NO_SUCH"}, 1, "NO_SUCH"},
      {{"rows", db, "NO_SUCH_TABLE"}, 1, "NO_SUCH_TABLE"},
      {{"rows", db, "99999"}, 1, "99999"},
      {{"pages", db, "--relation", "77777"}, 1, "77777"},
      {{"pages", db, "--all", "--relation", "1"}, 2, "--all"},
      {{"pages", db, "--format", "xml"}, 2, "xml"},
      {{"pages", db, "--bogus"}, 2, "--bogus"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCliProcess(c.args);
    // Printing the command and its last argument identifies which case failed.
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
}

TEST(CliProgram, OutputsOfOneDatabase) {
  const std::string db = SomeDatabase();
  if (db.empty()) GTEST_SKIP() << "no fixtures";
  const CliResult log = RunCliProcess({"log", db});
  ASSERT_EQ(log.status, 0) << log.err;
  const std::vector<std::string> lines = SplitLines(log.out);
  ASSERT_GT(lines.size(), 20u);
  // The log is checked at fixed positions: the absolute path first, the header page type second,
  // the lookup line tenth and "done" last.
  EXPECT_EQ(lines.front(), "opening " + std::filesystem::absolute(db).string());
  EXPECT_EQ(lines[1], "pag_type: 1");
  EXPECT_EQ(lines[9], "Looking for RBD$PAGES...");
  EXPECT_EQ(lines.back(), "done");

  const CliResult all = RunCliProcess({"pages", db, "--all", "--format", "tsv"});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> rows = SplitLines(all.out);
  EXPECT_EQ(rows[0], "page\tseq\ttype");
  EXPECT_EQ(rows[1], "0\t0\theader");
  // One header line plus one row per page: 1331200 / 4096 = 325 rows, so 326 lines.
  EXPECT_EQ(rows.size(), 1u + 1331200u / 4096u);

  const CliResult page0 = RunCliProcess({"page", db, "0"});
  ASSERT_EQ(page0.status, 0) << page0.err;
  EXPECT_EQ(SplitLines(page0.out).front(), "type: 1 The database header page");
  EXPECT_EQ(SplitLines(page0.out).back(), "PIP: used");

  const CliResult relations = RunCliProcess({"relations", db});
  ASSERT_EQ(relations.status, 0) << relations.err;
  EXPECT_EQ(SplitLines(relations.out).front(), "0 RDB$PAGES");

  const CliResult json = RunCliProcess({"record", db, "5", "0", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.substr(0, 9), "{\"page\": ");
  EXPECT_NE(json.out.find("\"structured\": ["), std::string::npos);

  const CliResult info = RunCliProcess({"info", db});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("ODS: 11.2\n"), std::string::npos);
  EXPECT_NE(info.out.find("  128 COUNTRY: 1 data page"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace lithodex::testing
