// The structure version of a database, encoded as major * 16 + minor.
#pragma once

#include <cstdint>

namespace lithodex {

constexpr uint16_t ODS_8_0 = 128;
constexpr uint16_t ODS_9_0 = 144;
constexpr uint16_t ODS_10_0 = 160;
constexpr uint16_t ODS_10_1 = 161;
constexpr uint16_t ODS_11_0 = 176;
constexpr uint16_t ODS_11_1 = 177;
constexpr uint16_t ODS_11_2 = 178;
constexpr uint16_t ODS_12_0 = 192;

// CurrODS from hdr_ods_version (the upper 5 bits are flags) and hdr_ods_minor.
constexpr uint16_t EncodeOds(uint16_t hdrOdsVersion, uint16_t hdrOdsMinor) {
  return static_cast<uint16_t>(((hdrOdsVersion & 0x7FF) << 4) | hdrOdsMinor);
}

}  // namespace lithodex
