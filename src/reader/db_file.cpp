/*
 * Gives read-only access to one database file through a POSIX descriptor. Open checks the path,
 * takes a non-blocking shared flock and records the file size once. ReadAt does positioned reads
 * that leave the descriptor's offset alone, so calls at different offsets need no seek order.
 * Close drops the lock and descriptor and resets every field, and the destructor relies on it.
 */
#include "reader/db_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lithodex {

DbFile::~DbFile() { Close(); }

void DbFile::Open(const std::string& path) {
  // Reopening first releases any file already held, so one object never keeps two descriptors or
  // locks.
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw std::runtime_error("Cannot open file \"" + path + "\": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // errno is saved before close, which may overwrite it.
    const int err = errno;
    ::close(fd);
    throw std::runtime_error("Cannot open file \"" + path + "\": " + std::strerror(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("Cannot open file \"" + path + "\": " + std::strerror(EISDIR));
  }
  // Other readers are welcome; a process holding the file exclusively (a running engine) is not.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    // With LOCK_NB, flock fails at once with EWOULDBLOCK instead of waiting while another process
    // holds an exclusive lock.
    if (err == EWOULDBLOCK) {
      throw std::runtime_error("Cannot open file \"" + path +
                               "\": another process holds it under an exclusive lock "
                               "(is a database engine running on it?)");
    }
    throw std::runtime_error("Cannot open file \"" + path + "\": " + std::strerror(err));
  }
  // The size is taken once; a failed lseek gives 0, and later growth of the file is not seen.
  off_t end = ::lseek(fd, 0, SEEK_END);
  // Fields are set only after every check passed, so an Open that throws leaves the object closed.
  fd_ = fd;
  size_ = end < 0 ? 0 : static_cast<int64_t>(end);
  path_ = path;
}

void DbFile::Close() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  // Resetting runs even when nothing was open, so Close may be called any number of times.
  fd_ = -1;
  size_ = 0;
  path_.clear();
}

int64_t DbFile::ReadAt(int64_t offset, void* into, int64_t n) const {
  if (fd_ < 0 || offset < 0 || n <= 0) return 0;
  auto* out = static_cast<char*>(into);
  int64_t done = 0;
  // pread may return fewer bytes than asked, so the loop continues from offset + done; EINTR
  // retries, 0 means end of file. Example: 4096 bytes asked at 8192 of a 10000-byte file yields
  // 1808.
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, static_cast<size_t>(n - done),
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return done;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace lithodex
