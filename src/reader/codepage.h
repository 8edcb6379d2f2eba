// Conversions between UTF-16 text and a Windows code page, over iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lithodex {

// The code page the program treats as "the system's ANSI code page": 1252 unless the
// front end set another from its settings.
int32_t AnsiCodePage();
void SetAnsiCodePage(int32_t codePage);

// True when conversions with this code page work (65001 is UTF-8).
bool IsValidCodePage(int32_t codePage);

// Characters the code page cannot hold become its default character "?"; an unusable code
// page gives an empty result.
std::string WideToCodePage(std::u16string_view text, int32_t codePage);
std::u16string CodePageToWide(std::string_view bytes, int32_t codePage);

// Convenience forms over UTF-8, which is what the front ends print.
std::string CodePageToUtf8(std::string_view bytes, int32_t codePage);
// Appends to `out` without a temporary; false (nothing appended) for an unusable code page.
bool AppendCodePageToUtf8(std::string& out, std::string_view bytes, int32_t codePage);
std::string Utf8ToCodePage(std::string_view utf8, int32_t codePage);
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view text);

}  // namespace lithodex
