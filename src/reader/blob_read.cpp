/*
 * Locates and reads blobs stored on data pages. ReadBlob splits a blob id into a data-page
 * sequence, slot and line, finds the page through the reader, and checks that the line holds a
 * live blob header. ReadBlobPiece then gathers the bytes from one of three places: the header
 * itself (level 0), the listed blob pages (level 1), or the pages listed on pointer blob pages
 * (level 2). It joins segments unless the blob is a stream blob. Damage sets truncated and a
 * message, but the reachable bytes are still returned.
 */
#include "reader/blob_read.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "ods/page_geometry.h"
#include "ods/page_types.h"
#include "ods/record_header.h"
#include "reader/db_ods.h"

namespace lithodex {

namespace {

// A blob page's share of the content: blp_length bytes from offset 28, cut at the page end.
// False when the page cannot be read or is not a blob page.
bool BlobPageData(TDbOds& reader, int32_t pageNo, ByteBuffer& page, Bytes& data, BlobContent& out) {
  // `page` is the caller's buffer and `data` points into it, so `data` is valid only until that
  // buffer is reused.
  if (!reader.ReadPage(pageNo, page)) return false;
  const Bytes whole(page.data(), static_cast<size_t>(reader.PageSize()));
  if (LoadS8(whole.data() + pag::type) != pag_blob) return false;
  size_t length = U16At(whole, blp::length);
  const size_t room = whole.size() - blp::data;
  if (length > room) {
    out.truncated = true;
    out.damage = "blob page " + std::to_string(pageNo) + ": blp_length " + std::to_string(length) +
                 " runs past the page";
    length = room;
  }
  data = whole.subspan(blp::data, length);
  return true;
}

// Keeps the first damage message; later problems only set truncated.
void NoteUnreadable(BlobContent& out, int32_t pageNo, const char* what) {
  out.truncated = true;
  if (out.damage.empty()) {
    out.damage = std::string(what) + " " + std::to_string(pageNo) + " cannot be read as a blob page";
  }
}

}  // namespace

// The record number has 40 bits: byte 3 gives the high 8 and the 32-bit word at offset 4 gives the
// low 32. Example: byte 3 = 1 with a word of 5 gives 4294967301.
BlobId ReadBlobId(const uint8_t* stored8) {
  BlobId id;
  id.relationId = LoadU16(stored8);
  id.recordNumber = static_cast<int64_t>(LoadU32(stored8 + 4)) | (static_cast<int64_t>(stored8[3]) << 32);
  return id;
}

// Each segment is a 16-bit length followed by that many bytes. Example: a word of 3 with 'abc',
// then a word of 2 with only 'x' left, gives "abcx" and false. Empty input gives "" and true.
bool JoinBlobSegments(Bytes stored, std::string& content) {
  content.clear();
  size_t pos = 0;
  while (pos < stored.size()) {
    if (stored.size() - pos < 2) return false;  // a length word cut in half
    const size_t length = LoadU16(stored.data() + pos);
    pos += 2;
    const size_t available = std::min(length, stored.size() - pos);
    content.append(reinterpret_cast<const char*>(stored.data() + pos), available);
    pos += available;
    if (available < length) return false;
  }
  return true;
}

void ReadBlobPiece(TDbOds& reader, Bytes piece, BlobContent& out) {
  // Resets the result so no field from an earlier read survives a failing one.
  out = BlobContent{};
  if (piece.size() < static_cast<size_t>(blh::page)) {
    out.truncated = true;
    out.damage = "blob header of " + std::to_string(piece.size()) + " bytes, 28 expected";
    if (piece.size() > static_cast<size_t>(blh::level)) out.level = piece[blh::level];
    return;
  }
  out.flags = LoadU16(piece.data() + blh::flags);
  out.level = piece[blh::level];
  out.blhLength = LoadS32(piece.data() + blh::length);
  out.subType = LoadS16(piece.data() + blh::sub_type);
  out.stream = (out.flags & rhd_stream_blob) != 0;
  const Bytes tail = piece.subspan(blh::page);

  // Level 1: the listed blob pages hold the data in list order. Level 2: the listed pages are
  // pointer blob pages whose data are lists of the blob pages holding the data.
  ByteBuffer paged;
  Bytes stored;
  if (out.level == 0) {
    stored = tail;
  } else if (out.level == 1 || out.level == 2) {
    // Each 4 bytes after the header is one page number; a trailing partial entry is ignored.
    out.pagesListed = static_cast<int32_t>(tail.size() / 4);
    const int32_t ps = reader.PageSize();
    // Each listed page adds at most one page of data (level 2: one page per entry of the
    // pointer pages), so a damaged length can never ask for more than the pages can hold.
    ByteBuffer page;
    // The visited set is shared by level 1 and both stages of level 2. A page listed twice
    // anywhere is read only once, which also bounds the work on looping lists.
    std::unordered_set<int32_t> visited;
    auto appendPage = [&](int32_t pageNo, const char* what) {
      if (!visited.insert(pageNo).second) {
        out.truncated = true;
        if (out.damage.empty()) out.damage = std::string(what) + " " + std::to_string(pageNo) + " listed twice";
        return;
      }
      Bytes data;
      // An unreadable page is skipped, so later pages still append and the content has a gap.
      if (!BlobPageData(reader, pageNo, page, data, out)) {
        NoteUnreadable(out, pageNo, what);
        return;
      }
      paged.insert(paged.end(), data.begin(), data.end());
    };
    if (out.level == 1) {
      // The reservation is capped at 1 << 26 bytes (64 MiB), whatever the listed count.
      paged.reserve(std::min<size_t>(static_cast<size_t>(out.pagesListed) * static_cast<size_t>(ps), 1u << 26));
      for (int32_t i = 0; i < out.pagesListed; ++i) appendPage(LoadS32(tail.data() + 4 * i), "blob page");
    } else {
      ByteBuffer pointerPage;
      std::vector<int32_t> dataPages;
      for (int32_t i = 0; i < out.pagesListed; ++i) {
        const int32_t pointerNo = LoadS32(tail.data() + 4 * i);
        Bytes list;
        // All pointer pages are read before any data page. The data of each pointer page is a list
        // of 32-bit page numbers.
        if (!visited.insert(pointerNo).second || !BlobPageData(reader, pointerNo, pointerPage, list, out)) {
          NoteUnreadable(out, pointerNo, "pointer blob page");
          continue;
        }
        if (list.size() % 4 != 0) {
          out.truncated = true;
          if (out.damage.empty()) out.damage = "pointer blob page " + std::to_string(pointerNo) + ": list of " +
                                               std::to_string(list.size()) + " bytes";
        }
        for (size_t k = 0; k + 4 <= list.size(); k += 4) dataPages.push_back(LoadS32(list.data() + k));
      }
      for (const int32_t pageNo : dataPages) appendPage(pageNo, "blob page");
    }
    stored = Bytes(paged.data(), paged.size());
  } else {
    // Levels above 2 throw, but flags, level and the other header fields are already set in `out`.
    throw std::runtime_error("blob level is " + std::to_string(out.level));
  }

  // Clamps the gathered size to fit the 32-bit field.
  out.storedLength = static_cast<int32_t>(std::min<size_t>(stored.size(), INT32_MAX));
  if (out.stream) {
    out.content.assign(reinterpret_cast<const char*>(stored.data()), stored.size());
  } else if (!JoinBlobSegments(stored, out.content)) {
    out.truncated = true;
    if (out.damage.empty()) out.damage = "blob segment runs past the blob data";
  }
}

bool ReadBlob(TDbOds& reader, const BlobId& id, BlobPlace& place, BlobContent& out, bool readContent) {
  out = BlobContent{};
  place = BlobPlace{};
  place.relationId = id.relationId;
  if (id.relationId > reader.MaxRelation || id.recordNumber < 0) return false;
  // Zero or negative geometry would make the split divide by zero.
  if (reader.dbb_max_records <= 0 || reader.dbb_dp_per_pp <= 0) return false;
  const RecordNumberSplit split = SplitRecordNumber(id.recordNumber, reader.dbb_max_records, reader.dbb_dp_per_pp);
  place.dataPageSequence = split.dataPageSequence;
  place.slot = split.slot;
  place.line = split.line;
  int32_t pageNo = -1;
  if (!reader.LookupSequencePage(id.relationId, split.dataPageSequence, pageNo)) return false;
  place.page = pageNo;

  ByteBuffer page;
  if (!reader.ReadPage(pageNo, page)) return false;
  const Bytes whole(page.data(), static_cast<size_t>(reader.PageSize()));
  if (LoadS8(whole.data() + pag::type) != pag_data) return false;
  // The line must exist in the line array, and its 4-byte entry must lie within the page.
  if (split.line >= U16At(whole, dpg::count)) return false;
  const size_t entryAt = dpg::rpt + 4 * static_cast<size_t>(split.line);
  if (!Fits(whole, entryAt, 4)) return false;
  const LineEntry entry = LineAt(whole.data(), split.line);
  if (entry.length == 0 || !Fits(whole, entry.offset, entry.length)) return false;
  const Bytes piece = whole.subspan(entry.offset, entry.length);
  // The piece must reach past the flags word at bytes 10 and 11.
  if (piece.size() <= static_cast<size_t>(rhd::flags + 1)) return false;
  const uint16_t flags = LoadU16(piece.data() + rhd::flags);
  if ((flags & rhd_blob) == 0) return false;
  if ((flags & (rhd_deleted | rhd_chain | rhd_damaged | rhd_gc_active)) != 0) return false;
  if (readContent) {
    ReadBlobPiece(reader, piece, out);
  } else if (piece.size() >= static_cast<size_t>(blh::page)) {
    out.flags = flags;
    out.level = piece[blh::level];
    out.blhLength = LoadS32(piece.data() + blh::length);
    out.subType = LoadS16(piece.data() + blh::sub_type);
    out.stream = (flags & rhd_stream_blob) != 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace lithodex
