// Names of the engine's catalogue: the system relations and the system fields we carry.
#pragma once

#include <cstdint>

namespace lithodex {

// One identifier per catalogue name that the built-in relation definitions use.
enum TSysNames : uint16_t {
#define LITHODEX_SYS_NAME(member, text) member,
#include "ods/jrd_names.inc"
#undef LITHODEX_SYS_NAME
  nam_count_
};

// The name as the engine writes it ("RDB$RELATIONS").
const char* SysNameText(TSysNames name);

}  // namespace lithodex
