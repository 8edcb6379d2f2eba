/*
 * Checks conversions of stored date and time values: day numbers to a fractional day count, to
 * civil dates and to texts, time values to clock fields, and doubles to 15-digit text. As the
 * cases show, time counts units of 1/10000 second, 864000000 per day, and day 0 is 11/17/1858.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "reader/isc_date.h"

namespace lithodex {
namespace {

TEST(TextIscDate, DayCountValue) {
  struct Case {
    int32_t date;
    uint32_t time;
    double expected;
  };
  // Day 15018 is day count 0, and 432000000 time units are half a day: 432000000 / 864000000 =
  // 0.5. The last case needs the subtraction done in floating point, since int32 min minus 15018
  // does not fit an int32.
  const Case cases[] = {
      {15018, 0, 0.0},
      {15018, 432000000, 0.5},
      {0, 0, -15018.0},
      {15017, 0, -1.0},
      {15018, 864000000, 1.0},  // a whole day of time adds a day
      {std::numeric_limits<int32_t>::min(), 0, -2147483648.0 - 15018.0},  // no int32 overflow
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(IscDateToDateTime(c.date, c.time), c.expected) << c.date << " " << c.time;

  const uint8_t stored[8] = {0xAA, 0x3A, 0x00, 0x00, 0x00, 0xCC, 0xBF, 0x19};  // 15018, 432000000
  EXPECT_DOUBLE_EQ(IscDateToDateTime(stored), 0.5);
}

TEST(TextIscDate, CivilDates) {
  struct Case {
    int32_t day;
    int64_t year;
    int month;
    int dayOfMonth;
  };
  // The cases cover the epoch, a leap day and the day after it, a day before the epoch, the first
  // proleptic year, year 0, and both int32 ends.
  const Case cases[] = {
      {0, 1858, 11, 17},
      {15018, 1899, 12, 30},
      {40587, 1970, 1, 1},
      {51603, 2000, 2, 29},
      {51604, 2000, 3, 1},
      {-1, 1858, 11, 16},
      {-678575, 1, 1, 1},
      {-678576, 0, 12, 31},  // proleptic, year 0 is 1 BC
      {std::numeric_limits<int32_t>::max(), 5881469, 5, 27},
      {std::numeric_limits<int32_t>::min(), -5877752, 5, 8},
  };
  for (const Case& c : cases) {
    const CivilDate d = IscDayToCivil(c.day);
    EXPECT_EQ(d.year, c.year) << c.day;
    EXPECT_EQ(d.month, c.month) << c.day;
    EXPECT_EQ(d.day, c.dayOfMonth) << c.day;
  }
}

TEST(TextIscDate, ClockKeepsHoursPastADay) {
  const ClockTime t = IscTimeToClock(13 * 36000000u + 5 * 600000u + 9 * 10000u + 1234u);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 9);
  EXPECT_EQ(t.fraction, 1234);
  EXPECT_EQ(IscTimeToClock(864000000u).hour, 24);
  // Hours are not wrapped at 24: the largest uint32, 4294967295, divided by 36000000 units per
  // hour gives 119.
  EXPECT_EQ(IscTimeToClock(std::numeric_limits<uint32_t>::max()).hour, 119);
}

TEST(TextIscDate, Texts) {
  const uint32_t t = 9 * 36000000u + 7 * 600000u + 5 * 10000u + 9999u;  // fraction is dropped
  // Month prints without padding and day with two digits; the year is padded to four, as
  // "1/01/0001" shows.
  EXPECT_EQ(FormatIscDate(51603), "2/29/2000");
  EXPECT_EQ(FormatIscDate(0), "11/17/1858");
  EXPECT_EQ(FormatIscDate(-678575), "1/01/0001");
  // Year 0 is a leap year in the proleptic calendar, so 366 days before 12/31/0 is 12/31/-1.
  EXPECT_EQ(FormatIscDate(-678576 - 366), "12/31/-1");
  EXPECT_EQ(FormatIscDate(std::numeric_limits<int32_t>::max()), "5/27/5881469");
  EXPECT_EQ(FormatIscTime(t), "9:07:05");
  EXPECT_EQ(FormatIscTime(864000000u), "24:00:00");
  EXPECT_EQ(FormatIscDateTime(51603, t), "2/29/2000 9:07:05");
  EXPECT_EQ(FormatIscDateTimePadded(51603, t), "02/29/2000 09:07:05");
  EXPECT_EQ(FormatIscDateTimePadded(15018, 0), "12/30/1899 00:00:00");
  // With a date, whole days of time move the date on, as in the day-count value.
  EXPECT_EQ(FormatIscDateTime(51603, 864000000u + t), "3/01/2000 9:07:05");
  // The day after int32 max still formats, so adding the extra day to the date must not overflow
  // an int32.
  EXPECT_EQ(FormatIscDateTime(std::numeric_limits<int32_t>::max(), 864000000u), "5/28/5881469 0:00:00");
}

// Values round to 15 significant digits. Fixed notation is used from 1e-5 up to 999999999999999,
// and anything outside that uses E with no plus sign or leading zeros in the exponent.
TEST(TextIscDate, Double15) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {123.45, "123.45"},
      {-2.5, "-2.5"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {1e-6, "1E-6"},
      {-1.25e-7, "-1.25E-7"},
      {1e15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {1e16, "1E16"},
      {1.5e20, "1.5E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {100.0, "100"},
      {9.9999999999999999e-6, "0.00001"},  // rounds up into fixed range
      {1.7976931348623157e308, "1.79769313486232E308"},
      {4.9406564584124654e-324, "4.94065645841247E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDouble15(c.value), c.expected) << c.expected;
}

}  // namespace
}  // namespace lithodex
