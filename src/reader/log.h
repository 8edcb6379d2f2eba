// The program log: one line of plain text per call, no time stamp, no level. The front end
// installs where the lines go (the window's Log tab, stderr, a test's vector).
#pragma once

#include <functional>
#include <string>

namespace lithodex {

using LogCallback = std::function<void(const std::string& line)>;

// Installs the receiver of log lines and returns the previous one. Without one, lines are dropped.
LogCallback SetLogCallback(LogCallback callback);

void LogMessage(const std::string& text);

}  // namespace lithodex
