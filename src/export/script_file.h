// Script files: bytes in the script's code page, one statement per line, lines ended by CR LF.
#pragma once

#include <cstdint>
#include <fstream>
#include <vector>
#include <string>
#include <string_view>

namespace lithodex {

// Appends the text converted to the code page; no byte order mark, nothing added.
void WriteScriptText(std::u16string_view text, std::ostream& file, int32_t codePage);

// A script being written. Opening or writing fails with std::runtime_error naming the file.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& path);
  // The line's bytes as they are (already in the script's code page), then CR LF.
  void WriteLine(std::string_view bytes);
  // Text without line end.
  void Write(std::string_view bytes);
  void Close();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<char> buffer_;  // large: a script is millions of short statements
  std::ofstream out_;
};

}  // namespace lithodex
