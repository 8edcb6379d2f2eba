// Collects the log lines written while it lives; with `quiet`, drops them.
#pragma once

#include <string>
#include <vector>

#include "reader/log.h"

namespace lithodex::testing {

class LogCapture {
 public:
  LogCapture() : previous_(SetLogCallback([this](const std::string& l) { lines.push_back(l); })) {}
  ~LogCapture() { SetLogCallback(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(const std::string& part) const {
    for (const auto& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> lines;

 private:
  LogCallback previous_;
};

}  // namespace lithodex::testing
