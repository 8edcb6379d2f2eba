/*
 * Creates a uniquely named directory under the system temp path when constructed and removes it,
 * contents and all, when destroyed.
 */
#include "builder/temp_dir.h"

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace lithodex::testing {

TempDir::TempDir() {
  // Shared by all instances; together with the pid, it keeps names distinct within and across test
  // processes.
  static std::atomic<unsigned> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("lithodex-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    // This overload returns false instead of throwing, so a taken name just moves on to the next
    // counter value, up to 100 tries.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory under " + base.string());
}

TempDir::~TempDir() {
  std::error_code ec;
  // Errors are swallowed so that the destructor never throws.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace lithodex::testing
