// Stored dates and times, and their texts. Formatting is our own and ignores the locale.
#pragma once

#include <cstdint>
#include <string>

namespace lithodex {

constexpr uint32_t kIscTicksPerDay = 864000000;  // 1/10000 s
constexpr int32_t kIscDateOf18991230 = 15018;

// Day-count date-time (days since 1899-12-30) of a stored date-time pair.
double IscDateToDateTime(int32_t date, uint32_t time);
double IscDateToDateTime(const uint8_t* stored8);

struct CivilDate {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};
CivilDate IscDayToCivil(int32_t iscDate);

struct ClockTime {
  int64_t hour;  // may pass 23 for a time of a day or more
  int minute;
  int second;
  int fraction;  // 1/10000 s
};
ClockTime IscTimeToClock(uint32_t iscTime);

// "m/dd/yyyy", "h:nn:ss", "m/dd/yyyy h:nn:ss" (no fraction, seconds truncated), as the views
// show them. Years outside 0..9999 are written with all their digits and their sign. A lone
// time of a day or more shows an hour past 23; with a date, whole days move the date on, as
// in the day-count value.
std::string FormatIscDate(int32_t iscDate);
std::string FormatIscTime(uint32_t iscTime);
std::string FormatIscDateTime(int32_t iscDate, uint32_t iscTime);
// "mm/dd/yyyy hh:nn:ss", the write-ahead log page's time stamp.
std::string FormatIscDateTimePadded(int32_t iscDate, uint32_t iscTime);

// Up to 15 significant digits, "." as separator, like the view's general number format.
std::string FormatDouble15(double value);

}  // namespace lithodex
