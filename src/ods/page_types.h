// Page type codes (pag_type) and the common page header every page starts with.
#pragma once

#include <cstdint>

namespace lithodex {

enum PageType : int8_t {
  pag_undefined = 0,
  pag_header = 1,
  pag_pages = 2,  // page inventory page (PIP)
  pag_transactions = 3,
  pag_pointer = 4,
  pag_data = 5,
  pag_root = 6,
  pag_index = 7,
  pag_blob = 8,
  pag_ids = 9,  // generator page
  pag_log = 10,
};
constexpr int kPageTypeCount = 11;

// Common page header `pag`, 16 bytes at offset 0 of every page.
namespace pag {
constexpr int type = 0;        // signed 8-bit
constexpr int flags = 1;       // unsigned 8-bit: 1 orphan, 2 full, 4 large
constexpr int checksum = 2;    // unsigned 16-bit; 12345 on every readable ODS 10/11 page
constexpr int generation = 4;  // unsigned 32-bit
constexpr int scn = 8;         // unsigned 32-bit
constexpr int size = 16;
}  // namespace pag

constexpr uint16_t kPageChecksum = 12345;
constexpr uint8_t kPageFlagOrphan = 0x01;
constexpr uint8_t kPageFlagFull = 0x02;
constexpr uint8_t kPageFlagLarge = 0x04;

// Smallest and largest page sizes a database can have; anything else is refused at open.
constexpr int kMinPageSize = 1024;
constexpr int kMaxPageSize = 32768;

}  // namespace lithodex
