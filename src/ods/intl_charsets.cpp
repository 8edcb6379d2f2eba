/*
 * Maps character set names to ids, and ids to main names and code pages. Both name lookups scan
 * kCharsetNames in order and take the first match, so the first row for an id is its main name.
 * CharsetTextCodePage reads CharsetCodePages by id and turns the Unicode entries into 65001 or 0.
 */
#include "ods/intl_charsets.h"

#include <algorithm>
#include <iterator>

namespace lithodex {
namespace {

struct CharsetName {
  std::string_view name;
  int32_t id;
};

// Main name first for each id, then its aliases; lookups are exact and case-sensitive, as the
// names arrive already trimmed from RDB$DATABASE.
constexpr CharsetName kCharsetNames[] = {
    {"NONE", 0},
    {"OCTETS", 1}, {"BINARY", 1},
    {"ASCII", 2}, {"USASCII", 2}, {"ASCII7", 2},
    {"UNICODE_FSS", 3}, {"UTF_FSS", 3}, {"SQL_TEXT", 3},
    {"UTF8", 4}, {"UTF-8", 4},
    {"SJIS_0208", 5}, {"SJIS", 5},
    {"EUCJ_0208", 6}, {"EUCJ", 6},
    {"DOS737", 9}, {"DOS_737", 9},
    {"DOS437", 10}, {"DOS_437", 10},
    {"DOS850", 11}, {"DOS_850", 11},
    {"DOS865", 12}, {"DOS_865", 12},
    {"DOS860", 13}, {"DOS_860", 13},
    {"DOS863", 14}, {"DOS_863", 14},
    {"DOS775", 15}, {"DOS_775", 15},
    {"DOS858", 16}, {"DOS_858", 16},
    {"DOS862", 17}, {"DOS_862", 17},
    {"DOS864", 18}, {"DOS_864", 18},
    {"NEXT", 19},
    {"ISO8859_1", 21}, {"ISO88591", 21}, {"LATIN1", 21}, {"ANSI", 21},
    {"ISO8859_2", 22}, {"ISO88592", 22}, {"LATIN2", 22}, {"ISO-8859-2", 22},
    {"ISO8859_3", 23}, {"ISO88593", 23}, {"LATIN3", 23}, {"ISO-8859-3", 23},
    {"ISO8859_4", 34}, {"ISO88594", 34}, {"LATIN4", 34}, {"ISO-8859-4", 34},
    {"ISO8859_5", 35}, {"ISO88595", 35}, {"ISO-8859-5", 35},
    {"ISO8859_6", 36}, {"ISO88596", 36}, {"ISO-8859-6", 36},
    {"ISO8859_7", 37}, {"ISO88597", 37}, {"ISO-8859-7", 37},
    {"ISO8859_8", 38}, {"ISO88598", 38}, {"ISO-8859-8", 38},
    {"ISO8859_9", 39}, {"ISO88599", 39}, {"LATIN5", 39}, {"ISO-8859-9", 39},
    {"ISO8859_13", 40}, {"ISO885913", 40}, {"LATIN7", 40}, {"ISO-8859-13", 40},
    {"KSC_5601", 44}, {"KSC5601", 44}, {"DOS_949", 44}, {"WIN_949", 44},
    {"DOS852", 45}, {"DOS_852", 45},
    {"DOS857", 46}, {"DOS_857", 46},
    {"DOS861", 47}, {"DOS_861", 47},
    {"DOS866", 48}, {"DOS_866", 48},
    {"DOS869", 49}, {"DOS_869", 49},
    {"CYRL", 50},
    {"WIN1250", 51}, {"WIN_1250", 51},
    {"WIN1251", 52}, {"WIN_1251", 52},
    {"WIN1252", 53}, {"WIN_1252", 53},
    {"WIN1253", 54}, {"WIN_1253", 54},
    {"WIN1254", 55}, {"WIN_1254", 55},
    {"BIG_5", 56}, {"BIG5", 56}, {"DOS_950", 56}, {"WIN_950", 56},
    {"GB_2312", 57}, {"GB2312", 57}, {"DOS_936", 57}, {"WIN_936", 57},
    {"WIN1255", 58}, {"WIN_1255", 58},
    {"WIN1256", 59}, {"WIN_1256", 59},
    {"WIN1257", 60}, {"WIN_1257", 60},
    {"UTF16", 61}, {"UTF-16", 61},
    {"UTF32", 62}, {"UTF-32", 62},
    {"KOI8R", 63},
    {"KOI8U", 64},
    {"WIN1258", 65}, {"WIN_1258", 65},
    {"TIS620", 66},
    {"GBK", 67},
    {"CP943C", 68},
    {"GB18030", 69},
};

// The code page that CharsetTextCodePage returns for ids 3 and 4.
constexpr int32_t kUtf8CodePage = 65001;

// Keeps every index into CharsetCodePages within 0..69.
bool IsCharsetId(int32_t id) { return id >= 0 && id < kCharsetCount; }

}  // namespace

// Indexed by character set id. CharsetTextCodePage never returns a -1 entry as it stands, and ids
// with no row in kCharsetNames still have an entry here.
const int32_t CharsetCodePages[kCharsetCount] = {
    0,     0,     20127, -1,    -1,    0,     0,     0,     0,     737,    // 0..9
    437,   850,   865,   860,   863,   775,   858,   862,   864,   0,      // 10..19
    0,     28591, 28592, 28593, 0,     0,     0,     0,     0,     0,      // 20..29
    0,     0,     0,     0,     28594, 28595, 28596, 28597, 28598, 28599,  // 30..39
    1257,  0,     0,     0,     0,     852,   857,   861,   866,   869,    // 40..49
    1251,  1250,  1251,  1252,  1253,  1254,  0,     0,     1255,  1256,   // 50..59
    1257,  -1,    -1,    20866, 21866, 1258,  0,     0,     0,     0,      // 60..69
};

// Leaves id unchanged when no name matches. Example: "WIN_1251" gives 52, while "win1251" gives
// false because case counts.
bool CharsetIdByName(std::string_view name, int32_t& id) {
  const auto it = std::find_if(std::begin(kCharsetNames), std::end(kCharsetNames),
                               [name](const CharsetName& c) { return c.name == name; });
  if (it == std::end(kCharsetNames)) return false;
  id = it->id;
  return true;
}

// Example: 52 gives "WIN1251"; an id with no row, such as 20, gives an empty view.
std::string_view CharsetMainName(int32_t id) {
  const auto it = std::find_if(std::begin(kCharsetNames), std::end(kCharsetNames),
                               [id](const CharsetName& c) { return c.id == id; });
  return it == std::end(kCharsetNames) ? std::string_view{} : it->name;
}

int32_t CharsetTextCodePage(int32_t id) {
  // Ids outside the table give 0.
  if (!IsCharsetId(id)) return 0;
  if (id == 3 || id == 4) return kUtf8CodePage;  // UNICODE_FSS is UTF-8 limited to 3 bytes
  const int32_t cp = CharsetCodePages[id];
  // UTF16 and UTF32 (ids 61 and 62) hold -1 and so give 0, as do ids whose entry is 0; id 52 gives
  // 1251.
  return cp > 0 ? cp : 0;
}

}  // namespace lithodex
