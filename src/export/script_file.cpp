/*
 * Writes script bytes through a std::ofstream with a 1 MiB buffer. Each write is checked, and a
 * failure throws std::runtime_error naming the path.
 */
#include "export/script_file.h"

#include <stdexcept>

#include "reader/codepage.h"

namespace lithodex {

void WriteScriptText(std::u16string_view text, std::ostream& file, int32_t codePage) {
  const std::string bytes = WideToCodePage(text, codePage);
  if (!bytes.empty()) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScriptFile::ScriptFile(const std::string& path) : path_(path), buffer_(size_t{1} << 20) {
  // The buffer is set before open and any I/O, the order in which a filebuf reliably takes it.
  out_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create " + path);
}

void ScriptFile::Write(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) throw std::runtime_error("cannot write " + path_);
}

void ScriptFile::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

void ScriptFile::Close() {
  // close flushes the buffer, so a late write failure shows up here.
  out_.close();
  if (!out_) throw std::runtime_error("cannot write " + path_);
}

}  // namespace lithodex
