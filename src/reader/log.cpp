/*
 * Holds one process-wide log receiver; SetLogCallback swaps it, LogMessage forwards lines or drops
 * them when none is set.
 */
#include "reader/log.h"

#include <utility>

namespace lithodex {

namespace {
LogCallback& Receiver() {
  static LogCallback receiver;
  return receiver;
}
}  // namespace

LogCallback SetLogCallback(LogCallback callback) {
  return std::exchange(Receiver(), std::move(callback));
}

void LogMessage(const std::string& text) {
  if (Receiver()) Receiver()(text);
}

}  // namespace lithodex
