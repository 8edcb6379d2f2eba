// TDbOds: opening phase and page access.
#include "reader/db_ods.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "ods/ods_version.h"
#include "ods/page_geometry.h"
#include "ods/page_types.h"
#include "reader/codepage.h"
#include "reader/log.h"

namespace lithodex {

// Indexed by TCurrentOpNum, so the order of the twelve messages must follow CO_LFRDB through
// CO_DONE.
const char* const CurrentOpMessages[12] = {
    "Looking for RBD$PAGES...",
    "Extracting pointer pages from RBD$PAGES...",
    "Extracting data pages from pointer pages",
    "Scanning page types",
    "Retrieving field types",
    "Retrieving relation's names",
    "Retrieving relation's fields",
    "Retrieving formats",
    "Retrieving codepage",
    "Loading page list",
    "Retrieving charsets",
    "done",
};

namespace {

// A page counts as having a head only when all 24 of these bytes were read.
constexpr int kHeadBytes = 24;
constexpr int64_t kFirstRead = 4096;

// v & (v - 1) clears the lowest set bit, leaving zero only for a single bit: 4096 & 4095 is 0, but
// 3072 & 3071 is 2048. Zero is excluded explicitly.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Output longer than 95 characters is cut by snprintf.
std::string Format(const char* fmt, long long a) {
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

}  // namespace

TDbOds::TDbOds() : Codepage(AnsiCodePage()) {}

TDbOds::~TDbOds() {
  ClearCatalogue();
  fsDB.Close();
}

// Every piece of per-file state is reset before the open, so a second load on the same object
// starts from nothing, and an Open that throws leaves it reset and closed.
void TDbOds::OpeningPhase(const std::string& fileName, ProgressSink& progress) {
  Codepage = AnsiCodePage();
  CodepageName.clear();
  CachedPIP_page_no = 0;
  CurrRelId = 0;
  catalogueLoaded_ = false;
  progress.SetProgressPosition(0);

  PageNoToType.clear();
  PageNoToSec.clear();
  pageSummaries_.clear();
  DropHeads();
  ClearCatalogue();
  fsDB.Close();
  GlobalHdr = HeaderPage{};
  CurrODS = 0;
  dbb_dp_per_pp = 0;
  dbb_max_records = 0;

  fsDB.Open(fileName);

  // The header is read in two steps: 4096 bytes first, then the whole first page when the
  // page is larger. Bytes the file does not have stay zero.
  ByteBuffer first(static_cast<size_t>(kFirstRead), 0);
  // The read count is not checked: the buffer starts zeroed, so a short file simply leaves zeros.
  fsDB.ReadAt(0, first.data(), kFirstRead);
  const uint16_t declared = LoadU16(first.data() + hdr::page_size);
  // For a declared size of 8192 the whole 8192-byte page is read again; 4096 or less keeps the
  // first buffer, so DecodeHeaderPage always gets at least 4096 bytes.
  if (declared > kFirstRead) {
    first.assign(declared, 0);
    fsDB.ReadAt(0, first.data(), declared);
  }
  // Decoding comes before validation, so the header lines below are logged even for a file that is
  // then refused.
  GlobalHdr = DecodeHeaderPage(first.data());

  const HeaderPage& h = GlobalHdr;
  LogMessage(Format("pag_type: %d", h.pag_type));
  {
    char buf[64];
    std::snprintf(buf, sizeof buf, "pag_flags: 0x%.2X", static_cast<unsigned>(h.pag_flags));
    LogMessage(buf);
  }
  LogMessage(Format("pag_checksum: %d", h.pag_checksum));
  LogMessage(Format("hdr_page_size: %d", h.hdr_page_size));
  LogMessage(Format("hdr.hdr_PAGES %d", h.hdr_PAGES));
  {
    char buf[64];
    std::snprintf(buf, sizeof buf, "hdr_ods_version: %d[0x%.4X]", static_cast<int>(h.hdr_ods_version),
                  static_cast<unsigned>(h.hdr_ods_version));
    LogMessage(buf);
  }
  LogMessage(Format("hdr_ods_minor: %d", h.hdr_ods_minor));
  LogMessage(Format("hdr_end: %d", h.hdr_end));

  // Every computation below divides by, or indexes with, the page size: refuse what no
  // database can have before anything uses it.
  const uint16_t ps = h.hdr_page_size;
  // 3072 lies inside the range but fails the power-of-two test.
  if (ps < kMinPageSize || ps > kMaxPageSize || !IsPowerOfTwo(ps)) {
    // The path is copied because Close clears it.
    const std::string path = fsDB.Path();
    fsDB.Close();
    throw std::runtime_error("\"" + path + "\" is not a database this program can read: its header gives page size " +
                             std::to_string(ps) + " (a power of two from 1024 to 32768 expected)");
  }
  if (fsDB.Size() < ps) {
    const std::string path = fsDB.Path();
    const int64_t size = fsDB.Size();
    fsDB.Close();
    throw std::runtime_error("\"" + path + "\" is not a database this program can read: the file has " +
                             std::to_string(size) + " bytes, less than one page of " + std::to_string(ps));
  }

  // Geometry is derived from the page size only after it passed both checks.
  dbb_dp_per_pp = DpPerPp(ps);
  dbb_max_records = MaxRecords(ps);
  CurrODS = EncodeOds(h.hdr_ods_version, h.hdr_ods_minor);
}

void TDbOds::LoadDatabase(const std::string& fileName, ProgressSink& progress,
                          RelationListSink& relations) {
  OpeningPhase(fileName, progress);
  // The head vectors are dropped whether the bootstrap succeeds or throws; the rethrow keeps the
  // original exception. Page types and summaries stay for later use.
  try {
    BootstrapCatalogue(progress, relations);
  } catch (...) {
    DropHeads();
    throw;
  }
  DropHeads();
}

bool TDbOds::IsPageUsed(int32_t n) {
  const int32_t ps = PageSize();
  if (!fsDB.IsOpen() || ps <= 20 || n < 0) return false;
  const PipLocation at = LocatePip(n, ps);
  // Only one inventory page is cached: it is read again only when the asked page falls under
  // another one. The empty test is needed because CachedPIP_page_no starts at 0 and would
  // otherwise match a first query whose inventory page is 0.
  if (CachedPIP.empty() || CachedPIP_page_no != at.pipPage ||
      CachedPIP.size() < static_cast<size_t>(ps)) {
    CachedPIP.assign(static_cast<size_t>(ps), 0);
    // An inventory page the file does not hold reads as zeros (all pages in use): the
    // checksum test of ReadPage still stands between such pages and the caller.
    fsDB.ReadAt(static_cast<int64_t>(at.pipPage) * ps, CachedPIP.data(), ps);
    CachedPIP_page_no = at.pipPage;
  }
  return PipSaysUsed(Bytes(CachedPIP.data(), static_cast<size_t>(ps)), at);
}

bool TDbOds::ReadPage(int32_t n, ByteBuffer& buffer) {
  const int32_t ps = PageSize();
  if (!fsDB.IsOpen() || ps <= 0 || n < 0) return false;
  // Pages the inventory marks unused are never read.
  if (!IsPageUsed(n)) return false;
  EnsureCapacity(buffer, static_cast<size_t>(ps));
  const int64_t offset = static_cast<int64_t>(n) * ps;
  // A page reaching past the end of the file gives a short read and is refused.
  if (fsDB.ReadAt(offset, buffer.data(), ps) != ps) return false;
  // A failed checksum leaves the page bytes in buffer but returns false.
  return LoadU16(buffer.data() + pag::checksum) == kPageChecksum;
}

bool TDbOds::ReadPageHead(int32_t n, ByteBuffer& buffer) {
  const int32_t ps = PageSize();
  if (!fsDB.IsOpen() || ps <= 0 || n < 0) return false;
  EnsureCapacity(buffer, kHeadBytes);
  // No inventory or checksum test; true only when all 24 bytes arrived, so a page past the end of
  // the file fails.
  return fsDB.ReadAt(static_cast<int64_t>(n) * ps, buffer.data(), kHeadBytes) == kHeadBytes;
}

void TDbOds::ScanHeads(ProgressSink& progress) {
  const int32_t ps = PageSize();
  // Only whole pages count: a 10000-byte file with 4096-byte pages has 2, and its trailing part is
  // left out.
  const int64_t whole = ps > 0 ? fsDB.Size() / ps : 0;
  const int32_t count = static_cast<int32_t>(std::min<int64_t>(whole, std::numeric_limits<int32_t>::max()));
  progress.SetProgressMax(count - 1);
  progress.SetProgressPosition(0);
  progress.ShowProgress();
  // Every per-page array is sized to count and zeroed, so a page whose head was not read keeps
  // type 0.
  PageNoToType.assign(static_cast<size_t>(count), 0);
  PageNoToSec.assign(static_cast<size_t>(count), 0);
  headSequence_.assign(static_cast<size_t>(count), 0);
  headChecksumOk_.assign(static_cast<size_t>(count), 0);
  pageSummaries_.assign(static_cast<size_t>(count), PageRecordSummary{});

  // Large sequential blocks: a system call per page would cost more than the whole read.
  const int32_t pagesPerBlock = std::max<int32_t>(1, (1 << 20) / std::max<int32_t>(ps, 1));
  ByteBuffer block(static_cast<size_t>(pagesPerBlock) * static_cast<size_t>(std::max<int32_t>(ps, 1)));
  for (int32_t first = 0; first < count; first += pagesPerBlock) {
    // The last block may hold fewer pages.
    const int32_t n = std::min(pagesPerBlock, count - first);
    const int64_t got = fsDB.ReadAt(static_cast<int64_t>(first) * ps, block.data(), static_cast<int64_t>(n) * ps);
    for (int32_t j = 0; j < n; ++j) {
      const int64_t at = static_cast<int64_t>(j) * ps;
      // A page whose head did not arrive keeps type 0 and sequence 0.
      if (at + kHeadBytes > got) continue;
      const uint8_t* head = block.data() + at;
      const size_t page = static_cast<size_t>(first + j);
      const uint8_t type = head[pag::type];
      PageNoToType[page] = type;
      // Only the low byte of the data page sequence fits in PageNoToSec.
      if (type == pag_data) PageNoToSec[page] = head[dpg::sequence];
      // Blob pages keep their sequence at blp::sequence, all other types are read at
      // dpg::sequence.
      headSequence_[page] = LoadS32(head + (type == pag_blob ? blp::sequence : dpg::sequence));
      headChecksumOk_[page] = LoadU16(head + pag::checksum) == kPageChecksum ? 1 : 0;
      // The whole page is in memory now: note its live records while we have it.
      if (type == pag_data && headChecksumOk_[page] != 0 && at + ps <= got) {
        pageSummaries_[page] = SummarisePageRecords(Bytes(head, static_cast<size_t>(ps)));
      }
    }
    progress.SetProgressPosition(first + n - 1);
  }
  progress.HideProgress();
  // Lets ScanPageTypes skip a second pass; DropHeads clears it.
  headsScanned_ = true;
}

void TDbOds::DropHeads() {
  headsScanned_ = false;
  // Swapping with an empty vector gives back the memory, which clear would keep.
  std::vector<int32_t>().swap(headSequence_);
  std::vector<uint8_t>().swap(headChecksumOk_);
}

void TDbOds::ScanPageTypes(ProgressSink& progress) {
  // A page size of 0 means no header has been read.
  if (PageSize() == 0) return;
  if (headsScanned_) {
    // Registration already read every head in one pass; the map is complete.
    progress.SetProgressMax(PageCount() - 1);
    progress.SetProgressPosition(PageCount() - 1);
    progress.ShowProgress();
    progress.HideProgress();
    return;
  }
  ScanHeads(progress);
}

// page is written only when both the relation and the sequence are found.
bool TDbOds::LookupSequencePage(int32_t relationId, int32_t sequence, int32_t& page) const {
  const auto item = RelationDPList.find(relationId);
  if (item == RelationDPList.end()) return false;
  const auto found = item->second.SeqToPage.find(sequence);
  if (found == item->second.SeqToPage.end()) return false;
  page = found->second;
  return true;
}

void TDbOds::ClearCatalogue() {
  RelationPPList.clear();
  RelationDPList.clear();
  RelationNameToId.clear();
  RelationIdToName.clear();
  InnerFieldNameToDefs.clear();
  RelationToFieldDefs.clear();
  Charsets.clear();
  RelationFormats.clear();
  missingFormatsLogged_.clear();
  MaxRelation = 0;
}

const TRecordFormat* TDbOds::FindFormat(int32_t relationId, int32_t format) const {
  const auto found = RelationFormats.find({relationId, format});
  return found == RelationFormats.end() ? nullptr : &found->second;
}

void TDbOds::NoteMissingFormat(int32_t relationId, int32_t format) {
  // insert reports false for a pair already seen, so each relation and format is logged once.
  if (!missingFormatsLogged_.insert({relationId, format}).second) return;
  const auto name = RelationIdToName.find(relationId);
  LogMessage("relation " + std::to_string(relationId) +
             (name != RelationIdToName.end() ? " " + name->second : std::string()) + ": format " +
             std::to_string(format) + " not found in RDB$FORMATS, its records are decoded with the current field list");
}

}  // namespace lithodex
