#include "reader/hex_dump.h"

namespace lithodex {

std::string HexDump(const uint8_t*, int32_t, int32_t) { return {}; }  // STUB

}  // namespace lithodex
