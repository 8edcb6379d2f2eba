#include "reader/isc_date.h"

#include "ods/bytes.h"

namespace lithodex {

// STUB
double IscDateToDateTime(int32_t date, uint32_t time) {
  return static_cast<double>(date - kIscDateOf18991230) + time / static_cast<double>(kIscTicksPerDay);
}
double IscDateToDateTime(const uint8_t* p) { return IscDateToDateTime(LoadS32(p), LoadU32(p + 4)); }
CivilDate IscDayToCivil(int32_t) { return {}; }
ClockTime IscTimeToClock(uint32_t) { return {}; }
std::string FormatIscDate(int32_t) { return {}; }
std::string FormatIscTime(uint32_t) { return {}; }
std::string FormatIscDateTime(int32_t, uint32_t) { return {}; }
std::string FormatIscDateTimePadded(int32_t, uint32_t) { return {}; }
std::string FormatDouble15(double) { return {}; }

}  // namespace lithodex
