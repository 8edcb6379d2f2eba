/*
 * Turns one subcommand's words into positional words, options with values and flags. It also
 * parses the shared arguments built on them: whole 32-bit numbers and the --format choice. Usage
 * faults come back as CliError with status 2, so RunCli exits with 2 for them.
 */
#include "cli/cli_args.h"

#include <charconv>

namespace lithodex {

namespace {

bool LooksLikeNumber(std::string_view s) {
  // "-5" counts as a number and "-x" does not. A lone "-" has length 1 and fails the size test.
  return s.size() > 1 && s[0] == '-' && s[1] >= '0' && s[1] <= '9';
}

}  // namespace

CommandArgs ParseCommandArgs(int argc, char** argv, int first, const std::set<std::string>& valued,
                             const std::set<std::string>& flags) {
  CommandArgs args;
  for (int i = first; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--") {
      // Every word after "--" is positional, even one that starts with "-".
      for (++i; i < argc; ++i) args.positional.emplace_back(argv[i]);
      break;
    }
    // Words that do not start with "-", a lone "-", and negative numbers such as "-3" are all
    // positional.
    if (word.size() < 2 || word[0] != '-' || LooksLikeNumber(word)) {
      args.positional.push_back(word);
      continue;
    }
    if (word == "-h" || word == "--help") {
      args.flags.insert("--help");
      continue;
    }
    std::string value;
    bool hasValue = false;
    // "--relation=7" splits into the name "--relation" and the value "7". Only the first "="
    // splits, so "--x=a=b" gives the value "a=b".
    if (const size_t eq = word.find('='); eq != std::string::npos) {
      value = word.substr(eq + 1);
      word.resize(eq);
      hasValue = true;
    }
    if (valued.count(word) != 0) {
      if (!hasValue) {
        if (i + 1 >= argc) throw CliError("option " + word + " needs a value", 2);
        // The next word is taken as the value whatever it is, even when it starts with "-".
        value = argv[++i];
      }
      args.options[word] = value;
    } else if (flags.count(word) != 0 && !hasValue) {
      args.flags.insert(word);
    } else {
      // This uses argv[i] because word may have been cut at "=", and the message should show the
      // word as typed.
      throw CliError("unknown option " + std::string(argv[i]), 2);
    }
  }
  return args;
}

int32_t ParseInt32Arg(std::string_view text, const std::string& what) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars takes no leading "+" or spaces. "12x" fails because the parse stops before the end,
  // and a value outside int32_t fails with result_out_of_range.
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    throw CliError(what + " must be a whole number, not \"" + std::string(text) + "\"", 2);
  }
  return value;
}

OutputFormat ParseFormat(const CommandArgs& args, bool allowPsv) {
  const auto it = args.options.find("--format");
  if (it == args.options.end() || it->second == "text") return OutputFormat::Text;
  if (it->second == "tsv") return OutputFormat::Tsv;
  if (it->second == "json") return OutputFormat::Json;
  // "psv" is refused unless the caller allows it, so it lands in the error below.
  if (it->second == "psv" && allowPsv) return OutputFormat::Psv;
  throw CliError("--format must be one of text, tsv, json" + std::string(allowPsv ? ", psv" : "") + ", not \"" +
                     it->second + "\"",
                 2);
}

}  // namespace lithodex
