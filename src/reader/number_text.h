// Exact texts of scaled integers (NUMERIC and DECIMAL columns), shared by every view and script.
#pragma once

#include <cstdint>
#include <string>

namespace lithodex {

// v * 10^scale written exactly: -s digits after the point for a negative scale ("-0.05" for
// -5 at scale -2), zeros appended for a positive one (a zero stays "0").
std::string ExactDecimalText(int64_t v, int scale);

}  // namespace lithodex
