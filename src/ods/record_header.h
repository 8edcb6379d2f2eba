// Record-level structures inside a data page: record header, fragmented record header,
// blob header, and the rhd_flags bits.
#pragma once

#include <cstdint>

namespace lithodex {

namespace rhd {  // record header, 13 bytes
constexpr int transaction = 0;  // signed 32-bit
constexpr int b_page = 4;       // signed 32-bit
constexpr int b_line = 8;       // unsigned 16-bit
constexpr int flags = 10;       // unsigned 16-bit
constexpr int format = 12;      // unsigned 8-bit
constexpr int data = 13;
}  // namespace rhd

namespace rhdf {  // fragmented record header, 22 bytes
constexpr int f_page = 16;  // signed 32-bit: page of the next piece
constexpr int f_line = 20;  // unsigned 16-bit: line of the next piece
constexpr int data = 22;
}  // namespace rhdf

namespace blh {  // blob header, 28 bytes
constexpr int lead_page = 0;     // signed 32-bit
constexpr int max_sequence = 4;  // signed 32-bit
constexpr int max_segment = 8;   // unsigned 16-bit
constexpr int flags = 10;        // unsigned 16-bit, same word as rhd_flags
constexpr int level = 12;        // unsigned 8-bit
constexpr int count = 16;        // signed 32-bit
constexpr int length = 20;       // signed 32-bit
constexpr int sub_type = 24;     // unsigned 16-bit
constexpr int charset = 26;      // unsigned 8-bit
constexpr int unused = 27;       // unsigned 8-bit
constexpr int page = 28;         // level 0: data; level 1 and 2: signed 32-bit page numbers
}  // namespace blh

constexpr uint16_t rhd_deleted = 0x0001;
constexpr uint16_t rhd_chain = 0x0002;
constexpr uint16_t rhd_fragment = 0x0004;
constexpr uint16_t rhd_incomplete = 0x0008;
constexpr uint16_t rhd_blob = 0x0010;
constexpr uint16_t rhd_stream_blob = 0x0020;  // on a blob header: the blob is a stream blob
constexpr uint16_t rhd_delta = 0x0020;        // on a record: a back version stored as a delta
constexpr uint16_t rhd_large = 0x0040;
constexpr uint16_t rhd_damaged = 0x0080;
constexpr uint16_t rhd_gc_active = 0x0100;
constexpr uint16_t rhd_uk_modified = 0x0200;

// A first piece with any of these is not the head of a live record. rhd_delta (the prior
// version is stored as differences), rhd_large and rhd_uk_modified all occur on live primary
// records written by Firebird 2.x and do not exclude them.
constexpr uint16_t kNotLiveRecord =
    rhd_deleted | rhd_chain | rhd_fragment | rhd_blob | rhd_damaged | rhd_gc_active;

// Flag names in increasing bit order, as the record view lists them. Bit 0x0020 has two names.
struct RecordFlagName {
  uint16_t bit;
  const char* name;
};
inline constexpr RecordFlagName RecordFlagNames[] = {
    {rhd_deleted, "rhd_deleted"},       {rhd_chain, "rhd_chain"},
    {rhd_fragment, "rhd_fragment"},     {rhd_incomplete, "rhd_incomplete"},
    {rhd_blob, "rhd_blob"},             {rhd_stream_blob, "rhd_stream_blob"},
    {rhd_delta, "rhd_delta"},           {rhd_large, "rhd_large"},
    {rhd_damaged, "rhd_damaged"},       {rhd_gc_active, "rhd_gc_active"},
    {rhd_uk_modified, "rhd_uk_modified"}};

}  // namespace lithodex
