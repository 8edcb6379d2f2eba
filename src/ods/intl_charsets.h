// Character set names and the code page of each character set.
#pragma once

#include <cstdint>
#include <string_view>

namespace lithodex {

constexpr int kCharsetCount = 70;

// Code page per character set id 0..69: 0 none, -1 the Unicode character sets.
extern const int32_t CharsetCodePages[kCharsetCount];

// Exact, case-sensitive lookup of a main name or alias ("WIN1251", "WIN_1251").
bool CharsetIdByName(std::string_view name, int32_t& id);

// The main name of a character set id, or empty.
std::string_view CharsetMainName(int32_t id);

// The code page to convert text of this character set with: its table entry, 65001 for the
// UTF-8 sets (UTF8, UNICODE_FSS), 0 when it has none (NONE, OCTETS, unknown ids).
int32_t CharsetTextCodePage(int32_t id);

}  // namespace lithodex
