// Fixed parts of the pointer, data and blob pages, and the computations that follow from the
// page size: pointer page capacity, lines per data page, page inventory location, record
// number split.
#pragma once

#include <cstdint>

#include "ods/bytes.h"

namespace lithodex {

namespace ppg {  // pointer page, type 4
constexpr int sequence = 16;   // signed 32-bit
constexpr int next = 20;       // signed 32-bit
constexpr int count = 24;      // unsigned 16-bit: slots in use
constexpr int relation = 26;   // unsigned 16-bit
constexpr int min_space = 28;  // unsigned 16-bit
constexpr int max_space = 30;  // unsigned 16-bit
constexpr int page = 32;       // signed 32-bit page numbers, one per slot
}  // namespace ppg

namespace dpg {  // data page, type 5
constexpr int sequence = 16;  // signed 32-bit
constexpr int relation = 20;  // unsigned 16-bit
constexpr int count = 22;     // unsigned 16-bit: entries of the line array
constexpr int rpt = 24;       // line array, 4 bytes per entry: offset, length
}  // namespace dpg

namespace blp {  // blob page, type 8
constexpr int lead_page = 16;  // signed 32-bit
constexpr int sequence = 20;   // signed 32-bit
constexpr int length = 24;     // unsigned 16-bit
constexpr int data = 28;
}  // namespace blp

namespace pip {  // page inventory page, type 2
constexpr int min = 16;   // signed 32-bit
constexpr int bits = 20;  // one bit per page, clear = in use
}  // namespace pip

// Data-page slots per pointer page: 32 bits of page number plus 2 bits of slot flags each.
constexpr int32_t DpPerPp(int32_t pageSize) { return ((pageSize - 32) * 8) / 34; }

// Lines per data page used to compose record numbers. The engine's data page structure
// counts one line entry in its fixed part, hence 28 and not 24.
constexpr int32_t MaxRecords(int32_t pageSize) { return (pageSize - 28) / 17; }

constexpr int32_t PagesPerPip(int32_t pageSize) { return (pageSize - 20) * 8; }

struct PipLocation {
  int32_t pipPage;     // the inventory page that covers the page
  int32_t byteOffset;  // byte of that page holding the bit
  int32_t bit;         // bit position, 0 = least significant
};

// The caller guarantees pageSize > 20 and page >= 0.
constexpr PipLocation LocatePip(int32_t page, int32_t pageSize) {
  const int32_t perPip = PagesPerPip(pageSize);
  const int32_t k = page / perPip;
  const int32_t b = page % perPip;
  return {k == 0 ? 1 : k * perPip - 1, pip::bits + b / 8, b % 8};
}

// True when the inventory page `pipPage` (at least pageSize bytes) marks the page in use.
inline bool PipSaysUsed(Bytes pipPage, const PipLocation& at) {
  if (!Fits(pipPage, static_cast<size_t>(at.byteOffset), 1)) return false;
  return (pipPage[static_cast<size_t>(at.byteOffset)] & (1u << at.bit)) == 0;
}

struct RecordNumberSplit {
  int32_t line;
  int32_t dataPageSequence;     // record number div dbb_max_records
  int32_t slot;                 // slot on the pointer page
  int32_t pointerPageSequence;  // pointer page sequence within the relation
};

constexpr RecordNumberSplit SplitRecordNumber(int64_t recordNumber, int32_t maxRecords,
                                              int32_t dpPerPp) {
  const int64_t line = recordNumber % maxRecords;
  const int64_t q = recordNumber / maxRecords;
  const uint32_t uq = static_cast<uint32_t>(q);
  return {static_cast<int32_t>(line), static_cast<int32_t>(q),
          static_cast<int32_t>(uq % static_cast<uint32_t>(dpPerPp)),
          static_cast<int32_t>(uq / static_cast<uint32_t>(dpPerPp))};
}

struct LineEntry {
  uint16_t offset = 0;  // dpg_offset
  uint16_t length = 0;  // dpg_length
};

// Line i of a data page; the caller checks i against dpg_count and the page length.
inline LineEntry LineAt(const uint8_t* page, int32_t i) {
  const uint8_t* e = page + dpg::rpt + 4 * i;
  return {LoadU16(e), LoadU16(e + 2)};
}

inline int32_t PointerSlotAt(const uint8_t* page, int32_t i) {
  return LoadS32(page + ppg::page + 4 * i);
}

}  // namespace lithodex
