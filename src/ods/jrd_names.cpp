/*
 * Looks up the engine's text for a catalogue name in the shared list, or returns an empty string
 * past the end.
 */
#include "ods/jrd_names.h"

namespace lithodex {

const char* SysNameText(TSysNames name) {
  static const char* const kTexts[] = {
#define LITHODEX_SYS_NAME(member, text) text,
#include "ods/jrd_names.inc"
#undef LITHODEX_SYS_NAME
  };
  return name < nam_count_ ? kTexts[name] : "";
}

}  // namespace lithodex
