/*
 * Reads one record from a data page. PieceAt locates a line's bytes, and RecordPieceData strips
 * the record header and reads a fragment's forward pointer. FetchRecord joins a fragment chain
 * into out.packed, then UnpackRecordData expands the runs into out.data and the null-flag words
 * are copied out. Every read is bounded by the page or buffer, and a cut chain or run sets damaged
 * with the first reason met. FetchLine and UnwrapPiece give a raw line and a single piece's data,
 * including a blob header's content.
 */
#include "reader/record_fetch.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "ods/page_types.h"
#include "ods/record_header.h"
#include "reader/blob_read.h"
#include "reader/db_ods.h"

namespace lithodex {

namespace {

// A first piece is refused for any flag in kRefusedPiece, and also when it is a fragment or a
// blob, which cannot start a record.
constexpr uint16_t kRefusedPiece = rhd_deleted | rhd_chain | rhd_damaged | rhd_gc_active;  // 0x0183
constexpr uint16_t kRefusedHead = kRefusedPiece | rhd_fragment | rhd_blob;                 // 0x0197
// Either flag keeps the chain walk going: incomplete pieces point onward, and the last fragment
// carries data but has no successor.
constexpr uint16_t kChained = rhd_fragment | rhd_incomplete;

enum class LineState { Piece, Empty, OutOfPage };

// The bytes of line `line`, in place. The caller has checked the line against dpg_count.
LineState PieceAt(Bytes page, int32_t line, LineEntry& entry, Bytes& piece) {
  entry = {};
  piece = {};
  if (line < 0) return LineState::OutOfPage;
  const size_t at = dpg::rpt + 4 * static_cast<size_t>(line);
  if (!Fits(page, at, 4)) return LineState::OutOfPage;
  entry = LineAt(page.data(), line);
  if (entry.length == 0) return LineState::Empty;
  if (!Fits(page, entry.offset, entry.length)) return LineState::OutOfPage;
  piece = page.subspan(entry.offset, entry.length);
  return LineState::Piece;
}

// The data part of a record piece (not a blob) and its forward pointer, in place.
// headerFits is false for a piece too short for the header its flags announce.
struct PieceData {
  Bytes data;
  int32_t nextPage = -1;
  int32_t nextLine = -1;
  bool headerFits = true;
};
PieceData RecordPieceData(Bytes piece) {
  PieceData d;
  // Too short even for the plain header, so there is no data, and headerFits tells the chain walk
  // why.
  if (piece.size() < static_cast<size_t>(rhd::data)) {
    d.headerFits = false;
    return d;
  }
  const uint16_t f = LoadU16(piece.data() + rhd::flags);
  // rhd_delta says the PRIOR version is stored as differences; this piece is whole.
  if ((f & kRefusedPiece) != 0) return d;
  // An incomplete piece has the longer fragment header holding the next page and line, and its
  // data begins after that header.
  if ((f & rhd_incomplete) != 0) {
    if (piece.size() < static_cast<size_t>(rhdf::data)) {
      d.headerFits = false;
      return d;
    }
    d.nextPage = LoadS32(piece.data() + rhdf::f_page);
    d.nextLine = LoadU16(piece.data() + rhdf::f_line);
    d.data = piece.subspan(rhdf::data);
  } else {
    d.data = piece.subspan(rhd::data);
  }
  return d;
}

void Damage(FetchedRecord& out, std::string text) {
  out.damaged = true;
  // Only the first reason is kept, so the log names where the trouble began.
  if (out.damage.empty()) out.damage = std::move(text);
}

void Drop(FetchedRecord& out, std::string text) {
  Damage(out, std::move(text));
  // Drop also discards the data, for a chain whose joined pieces cannot be used.
  out.dataLength = 0;
}

std::string At(int32_t page, int32_t line) {
  return "page " + std::to_string(page) + " line " + std::to_string(line);
}

}  // namespace

void FetchLine(Bytes page, int32_t line, FetchedLine& out) {
  Bytes piece;
  PieceAt(page, line, out.entry, piece);
  out.pieceLength = static_cast<int32_t>(piece.size());
  // An out-of-page entry gives an empty piece, while entry still holds the line's offset and
  // length.
  EnsureCapacity(out.piece, piece.size());
  if (!piece.empty()) std::memcpy(out.piece.data(), piece.data(), piece.size());
}

void UnwrapPiece(TDbOds& reader, Bytes piece, UnwrappedPiece& out) {
  out.dataLength = 0;
  out.nextPage = -1;
  out.nextLine = -1;
  if (piece.size() < static_cast<size_t>(rhd::data)) return;
  const uint16_t f = LoadU16(piece.data() + rhd::flags);
  if ((f & kRefusedPiece) != 0) return;
  if ((f & rhd_blob) != 0) {
    BlobContent blob;
    ReadBlobPiece(reader, piece, blob);
    // The cap keeps the length within the int32_t dataLength.
    const size_t n = std::min<size_t>(blob.content.size(), INT32_MAX - 256);
    EnsureCapacity(out.data, n);
    if (n > 0) std::memcpy(out.data.data(), blob.content.data(), n);
    out.dataLength = static_cast<int32_t>(n);
    return;
  }
  const PieceData d = RecordPieceData(piece);
  EnsureCapacity(out.data, d.data.size());
  if (!d.data.empty()) std::memcpy(out.data.data(), d.data.data(), d.data.size());
  out.dataLength = static_cast<int32_t>(d.data.size());
  out.nextPage = d.nextPage;
  out.nextLine = d.nextLine;
}

bool UnpackRecordData(Bytes packed, ByteBuffer& out, int32_t& outLength) {
  // Measure first, so the output grows once.
  const size_t n = packed.size();
  size_t total = 0;
  bool whole = true;
  for (size_t pos = 0; pos < n;) {
    // A control byte c below zero repeats the next byte -c times; a c of zero or more copies the c
    // bytes after it. Example: -3, B, 2, x, y unpacks to B B B x y, 5 bytes.
    const int c = LoadS8(packed.data() + pos);
    size_t produced;
    if (c < 0) {
      // A run control with no byte after it cuts the input short.
      if (pos + 1 >= n) { whole = false; break; }
      produced = static_cast<size_t>(-c);
      pos += 2;
    } else {
      // A literal longer than what remains is cut to the remainder: c 10 with 4 bytes left
      // produces 4.
      produced = std::min(static_cast<size_t>(c), n - pos - 1);
      if (produced < static_cast<size_t>(c)) whole = false;
      pos += 1 + produced;
    }
    // Stops before passing kMaxUnpackedRecord, so total stays at what fit and the second pass
    // writes only that much.
    if (total + produced > static_cast<size_t>(kMaxUnpackedRecord)) {
      whole = false;
      break;
    }
    total += produced;
  }

  EnsureCapacity(out, total);
  uint8_t* dst = out.data();
  size_t written = 0;
  // Takes the same steps as the measure pass, bounded by total so the output never passes what was
  // reserved.
  for (size_t pos = 0; pos < n && written < total;) {
    const int c = LoadS8(packed.data() + pos);
    if (c < 0) {
      const size_t k = std::min(static_cast<size_t>(-c), total - written);
      std::memset(dst + written, packed[pos + 1], k);
      written += k;
      pos += 2;
    } else {
      const size_t k = std::min({static_cast<size_t>(c), n - pos - 1, total - written});
      if (k > 0) std::memcpy(dst + written, packed.data() + pos + 1, k);
      written += k;
      // Advances by the full c even after a cut; that only ends the loop, since pos then reaches
      // n.
      pos += 1 + static_cast<size_t>(c);
    }
  }
  outLength = static_cast<int32_t>(written);
  return whole;
}

void FetchRecord(TDbOds& reader, Bytes page, int32_t line, uint32_t nullWords, FetchedRecord& out) {
  // Every result field is reset because out is reused between records; the buffers keep their
  // capacity.
  out.dataLength = 0;
  out.nullFlags.clear();
  out.nullWords = nullWords;
  out.format = 0;
  out.flags = 0;
  out.pieces = 0;
  out.damaged = false;
  out.damage.clear();

  // A line that is negative or at or past dpg_count is no record, and is not counted as damage.
  if (line < 0 || line >= U16At(page, dpg::count)) return;
  LineEntry entry;
  Bytes piece;
  switch (PieceAt(page, line, entry, piece)) {
    case LineState::Empty: return;
    case LineState::OutOfPage:
      Damage(out, "line " + std::to_string(line) + ": entry (offset " + std::to_string(entry.offset) +
                      ", length " + std::to_string(entry.length) + ") runs past the page");
      return;
    case LineState::Piece: break;
  }
  if (piece.size() < static_cast<size_t>(rhd::data)) {
    Damage(out, "line " + std::to_string(line) + ": piece of " + std::to_string(piece.size()) +
                    " bytes, shorter than a record header");
    return;
  }
  out.flags = LoadU16(piece.data() + rhd::flags);
  out.format = piece[rhd::format];
  out.pieces = 1;
  // A refused first piece returns with flags and format set but dataLength 0, so callers can still
  // read its header.
  if ((out.flags & kRefusedHead) != 0) return;

  Bytes packed;
  if ((out.flags & rhd_incomplete) == 0) {
    packed = RecordPieceData(piece).data;
  } else {
    // The pieces are unpacked as one stream: a run may span two of them.
    size_t packedLength = 0;
    // The chain length is bounded by one piece per record slot of the file.
    const int64_t maxPieces =
        std::max<int64_t>(1, static_cast<int64_t>(reader.PageCount()) * std::max(1, reader.dbb_max_records));
    std::set<std::pair<int32_t, int32_t>> visited;
    uint16_t curFlags = out.flags;
    while ((curFlags & kChained) != 0) {
      const PieceData d = RecordPieceData(piece);
      EnsureCapacity(out.packed, packedLength + d.data.size());
      if (!d.data.empty()) std::memcpy(out.packed.data() + packedLength, d.data.data(), d.data.size());
      packedLength += d.data.size();
      // The bytes joined so far stay; the loop ends and they are unpacked as a cut record.
      if (!d.headerFits) {
        Damage(out, "piece " + std::to_string(out.pieces) + ": fragment header does not fit its " +
                        std::to_string(piece.size()) + " bytes");
        break;
      }
      // A negative pointer ends the chain normally, as on a last fragment.
      if (d.nextPage < 0 || d.nextLine < 0) break;
      const std::string next = At(d.nextPage, d.nextLine);
      // A piece seen before means a loop, so Drop discards the joined data rather than unpack it.
      if (!visited.insert({d.nextPage, d.nextLine}).second || out.pieces >= maxPieces) {
        return Drop(out, "fragment chain returns to " + next);
      }
      if (!reader.ReadPage(d.nextPage, out.pageScratch)) {
        return Drop(out, "fragment chain: " + next + " cannot be read");
      }
      const Bytes nextPage(out.pageScratch.data(), static_cast<size_t>(reader.PageSize()));
      if (LoadS8(nextPage.data() + pag::type) != pag_data) {
        return Drop(out, "fragment chain: " + next + " is not on a data page");
      }
      if (d.nextLine >= U16At(nextPage, dpg::count)) {
        return Drop(out, "fragment chain: " + next + " is beyond the page's lines");
      }
      // Unlike the drops above, a missing piece keeps what was joined, and the record is unpacked
      // as far as it goes.
      if (PieceAt(nextPage, d.nextLine, entry, piece) != LineState::Piece ||
          piece.size() < static_cast<size_t>(rhd::data)) {
        Damage(out, "fragment chain: " + next + " holds no piece");
        break;
      }
      ++out.pieces;
      curFlags = LoadU16(piece.data() + rhd::flags);
      // The loop then stops without appending this piece's data.
      if ((curFlags & kChained) == 0) Damage(out, "fragment chain: " + next + " is not a fragment");
    }
    packed = Bytes(out.packed.data(), packedLength);
  }
  // A refused or empty record ends here with dataLength 0.
  if (packed.empty()) return;

  int32_t length = 0;
  if (!UnpackRecordData(packed, out.data, length)) Damage(out, "packed data ends inside a run");
  out.dataLength = length;

  if (nullWords > 0) {
    // Flag words that the data is too short to hold stay 0, which reads as not null.
    out.nullFlags.assign(nullWords, 0);
    const Bytes data(out.data.data(), static_cast<size_t>(length));
    for (uint32_t w = 0; w < nullWords && Fits(data, 4 * static_cast<size_t>(w), 4); ++w) {
      out.nullFlags[w] = LoadU32(data.data() + 4 * w);
    }
    if (static_cast<int64_t>(length) < 4 * static_cast<int64_t>(nullWords)) {
      Damage(out, "unpacked data of " + std::to_string(length) + " bytes, shorter than the null-flag area");
    }
  }
}

}  // namespace lithodex
