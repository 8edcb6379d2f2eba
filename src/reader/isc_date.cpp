#include "reader/isc_date.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "ods/bytes.h"

namespace lithodex {

namespace {

constexpr int64_t kIscDateOf19700101 = 40587;  // day count of 1970-01-01
constexpr uint32_t kTicksPerHour = 36000000;
constexpr uint32_t kTicksPerMinute = 600000;
constexpr uint32_t kTicksPerSecond = 10000;

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days). In 64
// bits it holds for every day an int32 day count plus a carried time can name.
CivilDate CivilFromUnixDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;                                   // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);             // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                  // [0, 11]
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

CivilDate CivilFromIscDay(int64_t iscDay) { return CivilFromUnixDays(iscDay - kIscDateOf19700101); }

void AppendPadded(std::string& out, int64_t value, int width) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  const int len = static_cast<int>(res.ptr - buf);
  if (value >= 0)
    for (int i = len; i < width; ++i) out += '0';
  out.append(buf, res.ptr);
}

// Years outside 0..9999 keep their sign and all their digits; the others have four.
void AppendYear(std::string& out, int64_t year) {
  if (year < 0) {
    AppendPadded(out, year, 0);
  } else {
    AppendPadded(out, year, 4);
  }
}

void AppendDate(std::string& out, const CivilDate& d, bool padMonth) {
  AppendPadded(out, d.month, padMonth ? 2 : 1);
  out += '/';
  AppendPadded(out, d.day, 2);
  out += '/';
  AppendYear(out, d.year);
}

void AppendClock(std::string& out, const ClockTime& t, bool padHour) {
  AppendPadded(out, t.hour, padHour ? 2 : 1);
  out += ':';
  AppendPadded(out, t.minute, 2);
  out += ':';
  AppendPadded(out, t.second, 2);
}

// The views show the day-count value, in which a time of a day or more has already moved the
// date on; do the same in integers so no rounding of the double can shift a second.
std::string FormatCarried(int32_t iscDate, uint32_t iscTime, bool padded) {
  const int64_t day = static_cast<int64_t>(iscDate) + iscTime / kIscTicksPerDay;
  std::string out;
  out.reserve(24);
  AppendDate(out, CivilFromIscDay(day), padded);
  out += ' ';
  AppendClock(out, IscTimeToClock(iscTime % kIscTicksPerDay), padded);
  return out;
}

}  // namespace

double IscDateToDateTime(int32_t date, uint32_t time) {
  // int64: date - 15018 overflows int32 for the lowest dates.
  return static_cast<double>(static_cast<int64_t>(date) - kIscDateOf18991230) +
         time / static_cast<double>(kIscTicksPerDay);
}

double IscDateToDateTime(const uint8_t* stored8) {
  return IscDateToDateTime(LoadS32(stored8), LoadU32(stored8 + 4));
}

CivilDate IscDayToCivil(int32_t iscDate) { return CivilFromIscDay(iscDate); }

ClockTime IscTimeToClock(uint32_t iscTime) {
  // No reduction modulo 24: a lone time has no date to carry whole days into.
  return {static_cast<int64_t>(iscTime / kTicksPerHour),
          static_cast<int>(iscTime / kTicksPerMinute % 60),
          static_cast<int>(iscTime / kTicksPerSecond % 60),
          static_cast<int>(iscTime % kTicksPerSecond)};
}

std::string FormatIscDate(int32_t iscDate) {
  std::string out;
  AppendDate(out, IscDayToCivil(iscDate), false);
  return out;
}

std::string FormatIscTime(uint32_t iscTime) {
  std::string out;
  AppendClock(out, IscTimeToClock(iscTime), false);
  return out;
}

std::string FormatIscDateTime(int32_t iscDate, uint32_t iscTime) {
  return FormatCarried(iscDate, iscTime, false);
}

std::string FormatIscDateTimePadded(int32_t iscDate, uint32_t iscTime) {
  return FormatCarried(iscDate, iscTime, true);
}

std::string FormatDouble15(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";  // -0 too: a sign on zero only confuses a reader

  // d.dddddddddddddde[+-]x: fifteen significant digits, rounded once, by to_chars.
  char sci[40];
  const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
  const char* p = sci;
  const char* end = res.ptr;
  const bool negative = *p == '-';
  if (negative) ++p;

  char digits[16];
  int digitCount = 0;
  for (; p != end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && digitCount < 15) digits[digitCount++] = *p;
  int exponent = 0;
  if (p != end) std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
  while (digitCount > 1 && digits[digitCount - 1] == '0') --digitCount;

  std::string out;
  out.reserve(24);
  if (negative) out += '-';
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out.append(digits, static_cast<size_t>(digitCount));
    } else {
      const int intDigits = exponent + 1;
      for (int i = 0; i < intDigits; ++i) out += i < digitCount ? digits[i] : '0';
      if (digitCount > intDigits) {
        out += '.';
        out.append(digits + intDigits, static_cast<size_t>(digitCount - intDigits));
      }
    }
  } else {
    out += digits[0];
    if (digitCount > 1) {
      out += '.';
      out.append(digits + 1, static_cast<size_t>(digitCount - 1));
    }
    out += 'E';
    AppendPadded(out, exponent, 0);
  }
  return out;
}

}  // namespace lithodex
