// A database file opened read-only under a shared advisory lock, read with 64-bit offsets.
#pragma once

#include <cstdint>
#include <string>

namespace lithodex {

class DbFile {
 public:
  DbFile() = default;
  ~DbFile();
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;

  // Throws std::runtime_error naming the file and the reason: it cannot be opened, or another
  // process holds it under an exclusive lock (a running engine).
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  int64_t Size() const { return size_; }
  // Reads up to n bytes at offset; returns the count read (short at the end of the file,
  // 0 on error).
  int64_t ReadAt(int64_t offset, void* into, int64_t n) const;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
  std::string path_;
};

}  // namespace lithodex
