/*
 * Keeps a test database image in memory as a vector of page buffers that are only allocated when
 * first written, and fills them with little-endian field stores. Pages are appended through
 * AllocatePage and NewPage, which step over the positions reserved for inventory pages. For each
 * data page, dataTop_ holds the lowest piece offset, so AddLine stacks pieces down from the page
 * end while line entries grow up from the page header. Finish writes the header page and the
 * inventory pages once, and MarkFree edits inventory bits in place after that. Image and WriteTo
 * call Finish first and leave never-touched pages as zeros.
 */
#include "builder/db_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "ods/header_page.h"
#include "ods/ods_version.h"
#include "ods/page_geometry.h"
#include "ods/page_types.h"

namespace lithodex::testing {

namespace {

// Low byte first: 0x1234 is written as 0x34, 0x12.
void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Byte i holds bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The header stores the page size through a 16-bit field, hence the upper bound. Pages 0 and 1 are
// created as null slots, so pageCount_ starts at 2 and the first allocation lands at page 2 or
// later.
DbBuilder::DbBuilder(const DbOptions& options) : options_(options) {
  if (options_.pageSize < 64 || options_.pageSize > 65535) {
    throw std::invalid_argument("page size out of what the builder can write");
  }
  // Page 0 is the header, page 1 the first inventory page.
  EnsurePages(2);
}

DbBuilder::~DbBuilder() = default;

uint16_t DbBuilder::Ods() const { return EncodeOds(options_.odsMajor, options_.odsMinor); }
int32_t DbBuilder::DpPerPp() const { return lithodex::DpPerPp(options_.pageSize); }
int32_t DbBuilder::MaxRecords() const { return lithodex::MaxRecords(options_.pageSize); }
int32_t DbBuilder::PagesPerPip() const { return lithodex::PagesPerPip(options_.pageSize); }

// Page 1 is always an inventory position, and each later one sits at k * per - 1 for k >= 1. If
// PagesPerPip gave 1000, the positions would be 1, 999, 1999 and so on. WritePipPages uses the
// same placement.
bool DbBuilder::IsPipPosition(int32_t page, int32_t pageSize) {
  const int32_t per = lithodex::PagesPerPip(pageSize);
  if (page == 1) return true;
  return page > 1 && (page + 1) % per == 0;
}

// Grows the file past any inventory position, leaving those slots null until WritePipPages formats
// them. It then appends one page and returns its number. With pageCount_ at 2, it returns 2 and
// the count becomes 3.
int32_t DbBuilder::AllocatePage() {
  while (IsPipPosition(pageCount_, options_.pageSize)) EnsurePages(pageCount_ + 1);
  const int32_t n = pageCount_;
  EnsurePages(n + 1);
  return n;
}

// Never shrinks. New slots are null pointers, which stand for all-zero pages with no memory behind
// them yet.
void DbBuilder::EnsurePages(int32_t count) {
  if (count <= pageCount_) return;
  pages_.resize(static_cast<size_t>(count));
  pageCount_ = count;
}

// Allocates and zeroes the buffer on first touch. It throws out_of_range outside [0, pageCount_),
// so a page must be allocated or covered by EnsurePages before it is written.
uint8_t* DbBuilder::Materialize(int32_t n) {
  if (n < 0 || n >= pageCount_) throw std::out_of_range("page " + std::to_string(n) + " is not in the file");
  auto& p = pages_[static_cast<size_t>(n)];
  if (!p) {
    p = std::make_unique<uint8_t[]>(static_cast<size_t>(options_.pageSize));
    std::memset(p.get(), 0, static_cast<size_t>(options_.pageSize));
  }
  return p.get();
}

std::span<uint8_t> DbBuilder::Page(int32_t n) {
  return {Materialize(n), static_cast<size_t>(options_.pageSize)};
}

// Only the type, the flags and the fixed kPageChecksum are set; the rest of the page stays zero.
int32_t DbBuilder::NewPage(int8_t type, uint8_t flags) {
  const int32_t n = AllocatePage();
  uint8_t* p = Materialize(n);
  p[pag::type] = static_cast<uint8_t>(type);
  p[pag::flags] = flags;
  Store16(p + pag::checksum, kPageChecksum);
  return n;
}

void DbBuilder::SetType(int32_t n, int8_t type) { Materialize(n)[pag::type] = static_cast<uint8_t>(type); }
void DbBuilder::SetFlags(int32_t n, uint8_t flags) { Materialize(n)[pag::flags] = flags; }
void DbBuilder::SetChecksum(int32_t n, uint16_t checksum) { Store16(Materialize(n) + pag::checksum, checksum); }
// Also drops the page's dataTop_ entry. After that, FreeSpace reports 0 for the page until AddLine
// re-creates the entry at the page end.
void DbBuilder::ZeroPage(int32_t n) {
  std::memset(Materialize(n), 0, static_cast<size_t>(options_.pageSize));
  dataTop_.erase(n);
}

// Before Finish, only the set changes; WritePipPages turns it into bits later. Negative page
// numbers stay in the set but never get a bit.
void DbBuilder::MarkFree(int32_t page, bool isFree) {
  if (isFree) {
    freePages_.insert(page);
  } else {
    freePages_.erase(page);
  }
  // After Finish the inventory pages exist: change the bit in place.
  if (finished_ && page >= 0) {
    const PipLocation loc = LocatePip(page, options_.pageSize);
    // After Finish, a bit is only touched when its inventory page is already inside the file;
    // unlike WritePipPages, this path does not grow the file.
    if (loc.pipPage < pageCount_) {
      uint8_t& byte = Materialize(loc.pipPage)[loc.byteOffset];
      // Sets or clears just the one bit and keeps the other pages' bits in that byte.
      byte = static_cast<uint8_t>(isFree ? byte | (1u << loc.bit) : byte & ~(1u << loc.bit));
    }
  }
}

// ---- pointer pages ---------------------------------------------------------------------------

int32_t DbBuilder::AddPointerPage(uint16_t relation, int32_t sequence, std::span<const int32_t> slots,
                                  int32_t next) {
  // Throws length_error when more than DpPerPp slots are given, and the page stays allocated
  // holding the slots that fit.
  const int32_t n = NewPage(pag_pointer);
  uint8_t* p = Materialize(n);
  Store32(p + ppg::sequence, static_cast<uint32_t>(sequence));
  Store32(p + ppg::next, static_cast<uint32_t>(next));
  Store16(p + ppg::relation, relation);
  for (const int32_t s : slots) {
    if (!AppendPointerSlot(n, s)) throw std::length_error("more slots than a pointer page holds");
  }
  return n;
}

// The count comes from the page's own ppg::count field, so slots written by raw edits are counted
// too. Each slot is a 4-byte page number at ppg::page + 4 * count.
bool DbBuilder::AppendPointerSlot(int32_t pointerPage, int32_t dataPage) {
  uint8_t* p = Materialize(pointerPage);
  const uint16_t count = LoadU16(p + ppg::count);
  if (count >= DpPerPp()) return false;
  Store32(p + ppg::page + 4 * count, static_cast<uint32_t>(dataPage));
  Store16(p + ppg::count, static_cast<uint16_t>(count + 1));
  return true;
}

void DbBuilder::SetPointerNext(int32_t pointerPage, int32_t next) {
  Store32(Materialize(pointerPage) + ppg::next, static_cast<uint32_t>(next));
}

// ---- data pages ------------------------------------------------------------------------------

int32_t DbBuilder::AddDataPage(uint16_t relation, int32_t sequence) {
  const int32_t n = NewPage(pag_data);
  uint8_t* p = Materialize(n);
  Store32(p + dpg::sequence, static_cast<uint32_t>(sequence));
  Store16(p + dpg::relation, relation);
  // Starting the lowest offset at the page size puts the first piece at the very end of the page.
  dataTop_[n] = options_.pageSize;
  return n;
}

// Free space is the gap between the lowest piece offset, rounded down to a multiple of 4, and the
// end of the line-entry array once one more 4-byte entry is added. Pages with no dataTop_ entry
// report 0, and the result never goes below 0.
int32_t DbBuilder::FreeSpace(int32_t dataPage) const {
  const auto top = dataTop_.find(dataPage);
  if (top == dataTop_.end()) return 0;
  const uint8_t* p = pages_[static_cast<size_t>(dataPage)].get();
  // A null buffer means the page was never written, so its line count is 0.
  const int32_t count = p ? LoadU16(p + dpg::count) : 0;
  // Pieces start on 4-byte boundaries, like the engine's.
  return std::max(0, (top->second & ~3) - (dpg::rpt + 4 * (count + 1)));
}

int32_t DbBuilder::AddLine(int32_t dataPage, Bytes piece) {
  uint8_t* p = Materialize(dataPage);
  auto top = dataTop_.find(dataPage);
  // Pages made by NewPage or raw edits get an entry here, so any page can take lines.
  if (top == dataTop_.end()) top = dataTop_.emplace(dataPage, options_.pageSize).first;
  const int32_t count = LoadU16(p + dpg::count);
  if (count >= MaxRecords()) return -1;
  // The length limit comes from the 16-bit length field of the line entry.
  if (static_cast<int64_t>(piece.size()) > FreeSpace(dataPage) || piece.size() > 0xFFFF) return -1;
  // Example: with the lowest offset at 4096 and a 30-byte piece, 4066 & ~3 gives 4064. The piece
  // fills 4064..4093, and the next piece goes below 4064.
  const int32_t offset = (top->second - static_cast<int32_t>(piece.size())) & ~3;
  std::memcpy(p + offset, piece.data(), piece.size());
  top->second = offset;
  // Each line entry is the offset followed by the length, 2 bytes each.
  Store16(p + dpg::rpt + 4 * count, static_cast<uint16_t>(offset));
  Store16(p + dpg::rpt + 4 * count + 2, static_cast<uint16_t>(piece.size()));
  Store16(p + dpg::count, static_cast<uint16_t>(count + 1));
  return count;
}

// Writes a zero offset and length and leaves dataTop_ alone, so only the new entry takes space
// away from later pieces.
int32_t DbBuilder::AddEmptyLine(int32_t dataPage) {
  uint8_t* p = Materialize(dataPage);
  const int32_t count = LoadU16(p + dpg::count);
  if (count >= MaxRecords() || dpg::rpt + 4 * (count + 1) > options_.pageSize) return -1;
  Store32(p + dpg::rpt + 4 * count, 0);
  Store16(p + dpg::count, static_cast<uint16_t>(count + 1));
  return count;
}

void DbBuilder::SetLineEntry(int32_t dataPage, int32_t line, uint16_t offset, uint16_t length) {
  uint8_t* p = Materialize(dataPage);
  // Only keeps the write inside the page. The offset, the length and the page's line count are
  // stored unchecked and are not updated.
  if (line < 0 || dpg::rpt + 4 * (line + 1) > options_.pageSize) throw std::out_of_range("line entry outside the page");
  Store16(p + dpg::rpt + 4 * line, offset);
  Store16(p + dpg::rpt + 4 * line + 2, length);
}

int32_t DbBuilder::DataPageSequence(int32_t dataPage) { return LoadS32(Materialize(dataPage) + dpg::sequence); }

// ---- other page kinds ------------------------------------------------------------------------

int32_t DbBuilder::AddBlobPage(int32_t leadPage, int32_t sequence, Bytes data) {
  // The size is checked before allocating, so a too-long payload leaves no page behind. Capacity
  // is the page size minus 28, which keeps the length within its 16-bit field.
  if (static_cast<int64_t>(data.size()) > BlobPageCapacity()) throw std::length_error("blob page data too long");
  const int32_t n = NewPage(pag_blob);
  uint8_t* p = Materialize(n);
  Store32(p + blp::lead_page, static_cast<uint32_t>(leadPage));
  Store32(p + blp::sequence, static_cast<uint32_t>(sequence));
  Store16(p + blp::length, static_cast<uint16_t>(data.size()));
  if (!data.empty()) std::memcpy(p + blp::data, data.data(), data.size());
  return n;
}

// Like the other page kinds below, only the listed fields are written at fixed byte offsets, and
// the rest of the page stays zero.
int32_t DbBuilder::AddTipPage(int32_t next) {
  const int32_t n = NewPage(pag_transactions);
  Store32(Materialize(n) + 16, static_cast<uint32_t>(next));
  return n;
}

int32_t DbBuilder::AddGeneratorPage(int32_t sequence) {
  const int32_t n = NewPage(pag_ids);
  Store32(Materialize(n) + 16, static_cast<uint32_t>(sequence));
  return n;
}

int32_t DbBuilder::AddIndexRootPage(uint16_t relation, uint16_t count) {
  const int32_t n = NewPage(pag_root);
  uint8_t* p = Materialize(n);
  Store16(p + 16, relation);
  Store16(p + 18, count);
  return n;
}

int32_t DbBuilder::AddBtreePage(const BtreeFields& f) {
  const int32_t n = NewPage(pag_index);
  uint8_t* p = Materialize(n);
  Store32(p + 16, static_cast<uint32_t>(f.sibling));
  Store32(p + 20, static_cast<uint32_t>(f.leftSibling));
  Store32(p + 24, static_cast<uint32_t>(f.prefixTotal));
  Store16(p + 28, f.relation);
  Store16(p + 30, f.length);
  p[32] = f.id;
  p[33] = f.level;
  return n;
}

int32_t DbBuilder::AddLogPage(int32_t nextPage, uint16_t end) {
  const int32_t n = NewPage(pag_log);
  uint8_t* p = Materialize(n);
  Store32(p + 62, static_cast<uint32_t>(nextPage));
  Store16(p + 98, end);
  return n;
}

// ---- output ----------------------------------------------------------------------------------

void DbBuilder::WriteHeaderPage() {
  uint8_t* p = Materialize(0);
  p[pag::type] = static_cast<uint8_t>(pag_header);
  Store16(p + pag::checksum, kPageChecksum);
  Store16(p + hdr::page_size, static_cast<uint16_t>(options_.pageSize));
  // The version field holds only the major number, with the top bit added when odsFlagBit is set.
  // For example, major 11 with the flag gives 0x800B. The minor numbers go into their own fields.
  Store16(p + hdr::ods_version, static_cast<uint16_t>(options_.odsMajor | (options_.odsFlagBit ? 0x8000 : 0)));
  // This is 0 unless SetHdrPages was called.
  Store32(p + hdr::PAGES, static_cast<uint32_t>(hdrPages_));
  Store32(p + hdr::next_page, 0);
  Store32(p + hdr::next_transaction, 100);
  Store16(p + hdr::ods_minor, options_.odsMinor);
  Store16(p + hdr::ods_minor_original, options_.odsMinorOriginal);
  Store16(p + hdr::end, static_cast<uint16_t>(hdr::size + 2));
}

// One inventory page covers each block of per pages of the file. Example: with per 1000 and 2500
// pages, the inventory pages are 1, 999 and 1999, and the last one marks bits 500..999 free
// because pages 2500..2999 lie past the end of the file.
void DbBuilder::WritePipPages() {
  const int32_t per = PagesPerPip();
  for (int32_t k = 0; k * static_cast<int64_t>(per) < pageCount_; ++k) {
    const int32_t pip = k == 0 ? 1 : k * per - 1;
    EnsurePages(pip + 1);
    uint8_t* p = Materialize(pip);
    // The page is wiped first, so anything written at an inventory position before Finish is
    // replaced.
    std::memset(p, 0, static_cast<size_t>(options_.pageSize));
    p[pag::type] = static_cast<uint8_t>(pag_pages);
    Store16(p + pag::checksum, kPageChecksum);
    Store32(p + pip::min, 0);
    // Pages past the end of the file are free, like the engine's.
    const int32_t first = k * per;
    for (int32_t b = 0; b < per; ++b) {
      if (first + b >= pageCount_) p[pip::bits + b / 8] |= static_cast<uint8_t>(1u << (b % 8));
    }
  }
  // A free page whose inventory page lies past the end grows the file up to that inventory page.
  // That page then carries only this bit, since the loop above has already run.
  for (const int32_t f : freePages_) {
    if (f < 0) continue;
    const PipLocation at = LocatePip(f, options_.pageSize);
    if (at.pipPage >= pageCount_) EnsurePages(at.pipPage + 1);
    Materialize(at.pipPage)[at.byteOffset] |= static_cast<uint8_t>(1u << at.bit);
  }
}

// finished_ is set before writing, so later calls from Image or WriteTo return at once.
void DbBuilder::Finish() {
  if (finished_) return;
  finished_ = true;
  WriteHeaderPage();
  WritePipPages();
}

// Null pages stay zero in the returned buffer.
ByteBuffer DbBuilder::Image() {
  Finish();
  ByteBuffer out(static_cast<size_t>(pageCount_) * static_cast<size_t>(options_.pageSize), 0);
  for (int32_t n = 0; n < pageCount_; ++n) {
    if (const auto& p = pages_[static_cast<size_t>(n)]) {
      std::memcpy(out.data() + static_cast<size_t>(n) * options_.pageSize, p.get(), static_cast<size_t>(options_.pageSize));
    }
  }
  return out;
}

// Only backed pages are written, each at its own offset. ftruncate then sets the full length, so
// trailing null pages exist without being written. Any failure throws runtime_error naming the
// path.
void DbBuilder::WriteTo(const std::string& path) {
  Finish();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + path);
  // All-zero pages are skipped over, so a file with a far inventory page stays sparse.
  const size_t ps = static_cast<size_t>(options_.pageSize);
  bool ok = true;
  for (int32_t n = 0; n < pageCount_ && ok; ++n) {
    const auto& p = pages_[static_cast<size_t>(n)];
    if (p) {
      ok = ::fseeko(f, static_cast<off_t>(n) * static_cast<off_t>(ps), SEEK_SET) == 0 && std::fwrite(p.get(), 1, ps, f) == ps;
    }
  }
  ok = ok && std::fflush(f) == 0 && ::ftruncate(::fileno(f), static_cast<off_t>(pageCount_) * static_cast<off_t>(ps)) == 0;
  // fclose runs before ok is checked, so the handle is closed on every path.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace lithodex::testing
