/*
 * Copies the first 96 bytes of page 0 into raw and decodes selected fields little-endian at fixed
 * offsets. The loads are unchecked, so the caller must supply all 96 bytes.
 */
#include "ods/header_page.h"

#include <algorithm>

#include "ods/bytes.h"
#include "ods/page_types.h"

namespace lithodex {

HeaderPage DecodeHeaderPage(const uint8_t* p) {
  HeaderPage h;
  std::copy(p, p + hdr::size, h.raw.begin());
  h.pag_type = LoadS8(p + pag::type);
  h.pag_flags = LoadU8(p + pag::flags);
  h.pag_checksum = LoadU16(p + pag::checksum);
  h.hdr_page_size = LoadU16(p + hdr::page_size);
  h.hdr_ods_version = LoadU16(p + hdr::ods_version);
  h.hdr_PAGES = LoadS32(p + hdr::PAGES);
  h.hdr_ods_minor = LoadU16(p + hdr::ods_minor);
  h.hdr_ods_minor_original = LoadU16(p + hdr::ods_minor_original);
  h.hdr_end = LoadU16(p + hdr::end);
  return h;
}

}  // namespace lithodex
