#include "ods/intl_charsets.h"

namespace lithodex {

// STUB
const int32_t CharsetCodePages[kCharsetCount] = {};
bool CharsetIdByName(std::string_view, int32_t&) { return false; }
std::string_view CharsetMainName(int32_t) { return {}; }
int32_t CharsetTextCodePage(int32_t) { return 0; }

}  // namespace lithodex
