// Writes small database files page by page for tests: the header page, the page inventory,
// and pointer, data, blob and the other page kinds, each with the fields the reader looks at.
// Nothing here checks what the caller asks for beyond what keeps the builder itself in
// bounds: tests use it to write damaged files on purpose.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "ods/bytes.h"

namespace lithodex::testing {

struct DbOptions {
  int32_t pageSize = 4096;
  uint16_t odsMajor = 11;
  uint16_t odsMinor = 2;
  uint16_t odsMinorOriginal = 2;
  bool odsFlagBit = false;  // 0x8000 in hdr_ods_version, as Firebird 2.x writes it
};

// Fields of an index b-tree page (type 7); shown only by the viewer.
struct BtreeFields {
  int32_t sibling = 0;
  int32_t leftSibling = 0;
  int32_t prefixTotal = 0;
  uint16_t relation = 0;
  uint16_t length = 0;
  uint8_t id = 0;
  uint8_t level = 0;
};

class DbBuilder {
 public:
  explicit DbBuilder(const DbOptions& options = {});
  ~DbBuilder();
  DbBuilder(const DbBuilder&) = delete;
  DbBuilder& operator=(const DbBuilder&) = delete;

  const DbOptions& Options() const { return options_; }
  int32_t PageSize() const { return options_.pageSize; }
  uint16_t Ods() const;  // encoded major * 16 + minor
  int32_t DpPerPp() const;
  int32_t MaxRecords() const;
  int32_t PagesPerPip() const;
  // Pages of the file so far (page 0 and the first inventory page always exist).
  int32_t PageCount() const { return pageCount_; }

  // ---- raw pages -------------------------------------------------------------------------
  // A new all-zero page at the end of the file; inventory page positions are skipped.
  int32_t AllocatePage();
  // Grows the file to at least `count` pages (all-zero, in use unless marked free).
  void EnsurePages(int32_t count);
  // The bytes of an existing page, to write anything into.
  std::span<uint8_t> Page(int32_t n);
  // A new page with the common header: type, flags, checksum 12345.
  int32_t NewPage(int8_t type, uint8_t flags = 0);
  void SetType(int32_t n, int8_t type);
  void SetFlags(int32_t n, uint8_t flags);
  void SetChecksum(int32_t n, uint16_t checksum);
  void ZeroPage(int32_t n);

  // ---- header page and inventory -----------------------------------------------------------
  void SetHdrPages(int32_t page) { hdrPages_ = page; }
  int32_t HdrPages() const { return hdrPages_; }
  // A page marked free gets a set bit in its inventory page; ReadPage then refuses it. After
  // Finish the bit is changed in place.
  void MarkFree(int32_t page, bool isFree = true);
  static bool IsPipPosition(int32_t page, int32_t pageSize);

  // ---- typed pages ---------------------------------------------------------------------------
  int32_t AddPointerPage(uint16_t relation, int32_t sequence, std::span<const int32_t> slots,
                         int32_t next = 0);
  // Appends one slot; false when the pointer page is full (dbb_dp_per_pp slots).
  bool AppendPointerSlot(int32_t pointerPage, int32_t dataPage);
  void SetPointerNext(int32_t pointerPage, int32_t next);

  int32_t AddDataPage(uint16_t relation, int32_t sequence);
  // Places a record piece under the lowest piece of the page and appends its line entry.
  // Returns the line, or -1 when the piece and its entry do not fit, or the page already has
  // dbb_max_records lines.
  int32_t AddLine(int32_t dataPage, Bytes piece);
  // A line entry of length 0 (an empty line).
  int32_t AddEmptyLine(int32_t dataPage);
  // Rewrites a line entry as given, to simulate damage.
  void SetLineEntry(int32_t dataPage, int32_t line, uint16_t offset, uint16_t length);
  // Bytes still free for one more piece and its line entry.
  int32_t FreeSpace(int32_t dataPage) const;
  int32_t DataPageSequence(int32_t dataPage);

  int32_t AddBlobPage(int32_t leadPage, int32_t sequence, Bytes data);
  // Largest blob page payload.
  int32_t BlobPageCapacity() const { return options_.pageSize - 28; }

  int32_t AddTipPage(int32_t next);
  int32_t AddGeneratorPage(int32_t sequence);
  int32_t AddIndexRootPage(uint16_t relation, uint16_t count);
  int32_t AddBtreePage(const BtreeFields& fields);
  int32_t AddLogPage(int32_t nextPage, uint16_t end);

  // Record number of line `line` of the data page with sequence `dataPageSequence`.
  int32_t RecordNumber(int32_t dataPageSequence, int32_t line) const {
    return dataPageSequence * MaxRecords() + line;
  }

  // ---- output --------------------------------------------------------------------------------
  // Writes the header page and the inventory pages. Image and WriteTo call it when it has not
  // run; call it yourself to damage page 0 or an inventory page afterwards.
  void Finish();
  ByteBuffer Image();
  void WriteTo(const std::string& path);

 private:
  uint8_t* Materialize(int32_t n);
  void WriteHeaderPage();
  void WritePipPages();

  DbOptions options_;
  int32_t pageCount_ = 0;
  int32_t hdrPages_ = 0;
  bool finished_ = false;
  std::vector<std::unique_ptr<uint8_t[]>> pages_;  // null: an all-zero page
  std::set<int32_t> freePages_;
  std::unordered_map<int32_t, int32_t> dataTop_;  // data page -> lowest piece offset
};

}  // namespace lithodex::testing
