// The database header page `header_page`: the first 96 bytes of page 0.
#pragma once

#include <array>
#include <cstdint>

namespace lithodex {

namespace hdr {
constexpr int page_size = 16;          // unsigned 16-bit
constexpr int ods_version = 18;        // unsigned 16-bit, major in the low 11 bits
constexpr int PAGES = 20;              // signed 32-bit: first pointer page of RDB$PAGES
constexpr int next_page = 24;
constexpr int oldest_transaction = 28;
constexpr int oldest_active = 32;
constexpr int next_transaction = 36;
constexpr int sequence = 40;
constexpr int flags = 42;
constexpr int creation_date = 44;
constexpr int attachment_id = 52;
constexpr int shadow_count = 56;
constexpr int implementation = 60;
constexpr int ods_minor = 62;           // unsigned 16-bit
constexpr int ods_minor_original = 64;  // unsigned 16-bit: minor version the file was created with
constexpr int end = 66;                 // unsigned 16-bit
constexpr int page_buffers = 68;
constexpr int bumped_transaction = 72;
constexpr int oldest_snapshot = 76;
constexpr int backup_pages = 80;
constexpr int misc = 84;
constexpr int size = 96;
}  // namespace hdr

struct HeaderPage {
  std::array<uint8_t, hdr::size> raw{};  // the bytes as read; the fields below are decoded from them

  int8_t pag_type = 0;
  uint8_t pag_flags = 0;
  uint16_t pag_checksum = 0;
  uint16_t hdr_page_size = 0;
  uint16_t hdr_ods_version = 0;
  int32_t hdr_PAGES = 0;
  uint16_t hdr_ods_minor = 0;
  uint16_t hdr_ods_minor_original = 0;
  uint16_t hdr_end = 0;
};

// Decodes the 96 bytes at `p` (the caller guarantees them).
HeaderPage DecodeHeaderPage(const uint8_t* p);

}  // namespace lithodex
