// Arguments of one subcommand: positional words, options with a value, flags.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lithodex {

// A fault of the command line or of the request (bad argument, unreadable page); its message
// names the argument or file at fault. Exit status 1; usage faults exit 2.
class CliError : public std::runtime_error {
 public:
  explicit CliError(const std::string& message, int status = 1) : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

enum class OutputFormat { Text, Tsv, Json, Psv };

struct CommandArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // "--relation" -> "7"
  std::set<std::string> flags;                 // "--all"
  bool Has(const std::string& name) const { return flags.count(name) != 0 || options.count(name) != 0; }
};

// Parses argv[first..argc). Options listed in `valued` take the next word (or "=value");
// `flags` take none; "--help" and "-h" are always flags. Anything else starting with "-" is an
// error, except a lone "-" and negative numbers.
CommandArgs ParseCommandArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
                             const std::set<std::string>& flags);

// A whole decimal 32-bit integer, or a CliError naming `what`.
int32_t ParseInt32Arg(std::string_view text, const std::string& what);

// --format: the allowed ones for this command; text when absent.
OutputFormat ParseFormat(const CommandArgs& args, bool allowPsv);

}  // namespace lithodex
