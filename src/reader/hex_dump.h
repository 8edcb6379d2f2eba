#pragma once

#include <cstdint>
#include <string>

namespace lithodex {

// Lines of 16 bytes: "41 42 ...   |  AB..\r\n"; the character column is converted from
// `codePage`. Returned as UTF-8.
std::string HexDump(const uint8_t* data, int32_t count, int32_t codePage);

}  // namespace lithodex
