#include "reader/codepage.h"

namespace lithodex {

// STUB
namespace { int32_t g_ansi = 1252; }
int32_t AnsiCodePage() { return g_ansi; }
void SetAnsiCodePage(int32_t codePage) { g_ansi = codePage; }
bool IsValidCodePage(int32_t) { return false; }
std::string WideToCodePage(std::u16string_view, int32_t) { return {}; }
std::u16string CodePageToWide(std::string_view, int32_t) { return {}; }
std::string CodePageToUtf8(std::string_view bytes, int32_t) { return std::string(bytes); }
std::string Utf8ToCodePage(std::string_view utf8, int32_t) { return std::string(utf8); }
std::u16string Utf8ToWide(std::string_view) { return {}; }
std::string WideToUtf8(std::u16string_view) { return {}; }

}  // namespace lithodex
