/*
 * Encodes records and blobs into the byte forms the builder places on pages. LayOutRecord places
 * fields after the null-flag words using the format's alignment tables, and EncodeRecordData fills
 * a buffer by that layout. PackRecordData run-length compresses the result, and RecordPiece or
 * FragmentPiece put a record header in front of it. AddFragmentedRecord spreads one packed record
 * across several data pages through DbBuilder::AddLine. WriteBlob keeps level-0 content inside the
 * header piece, and otherwise places it on blob pages, adding pointer pages at level 2. It returns
 * the header piece for the caller to store.
 */
#include "builder/record_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "builder/db_builder.h"
#include "ods/dsc.h"
#include "ods/ods_version.h"
#include "ods/record_header.h"

namespace lithodex::testing {

namespace {

void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Store64(uint8_t* p, uint64_t v) {
  Store32(p, static_cast<uint32_t>(v));
  Store32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The alignment tables are the decoder's; they are constant data of the format, not logic
// under test.
uint16_t Alignment(int16_t dtype, uint16_t ods) {
  // Unknown dtypes get alignment 0, which LayOutRecord treats as no padding.
  if (!IsKnownDtype(dtype)) return 0;
  const TTypeAligments& table = ods < ODS_11_0 ? TypeAlignmentsOds10 : TypeAlignmentsOds11;
  return table[static_cast<size_t>(dtype)];
}

}  // namespace

// Varying fields add a 2-byte length prefix to the declared length. Unknown types take no bytes.
int32_t FieldStorageBytes(const FieldSpec& f) {
  switch (f.dtype) {
    case dtype_text: return f.length;
    case dtype_varying: return f.length + 2;
    case dtype_byte: return 1;
    case dtype_short: return 2;
    case dtype_long:
    case dtype_real:
    case dtype_sql_date:
    case dtype_sql_time: return 4;
    case dtype_quad:
    case dtype_double:
    case dtype_d_float:
    case dtype_timestamp:
    case dtype_blob:
    case dtype_int64: return 8;
    default: return 0;
  }
}

// Stream blobs are stored as they are. Each segment gets a 2-byte little-endian length prefix, so
// "abc" becomes 03 00 'a' 'b' 'c'; lengths over 65535 keep only their low 16 bits.
std::string BlobSpec::StoredBytes() const {
  if (isStream) return stream;
  std::string out;
  for (const auto& s : segments) {
    out.push_back(static_cast<char>(s.size() & 0xFF));
    out.push_back(static_cast<char>((s.size() >> 8) & 0xFF));
    out += s;
  }
  return out;
}

// Counts content bytes only, without segment prefixes.
int32_t BlobSpec::ContentLength() const {
  if (isStream) return static_cast<int32_t>(stream.size());
  int32_t n = 0;
  for (const auto& s : segments) n += static_cast<int32_t>(s.size());
  return n;
}

RecordLayout LayOutRecord(std::span<const FieldSpec> fields, uint16_t ods) {
  RecordLayout layout;
  // There is one 32-bit null word per 32 fields, rounded up: 33 fields give 2 words, so field data
  // starts at byte 8.
  layout.nullWords = static_cast<uint32_t>(fields.size() / 32 + (fields.size() % 32 != 0 ? 1 : 0));
  const int32_t base = static_cast<int32_t>(4 * layout.nullWords);
  int32_t offset = base;
  for (const FieldSpec& f : fields) {
    const uint16_t a = Alignment(f.dtype, ods);
    if (a != 0) {
      // Before ODS 11.0 the engine aligned relative to the end of the null-flag area.
      const int32_t from = ods < ODS_11_0 ? base : 0;
      // Example with alignment 8 and offset 10: from 0 (ODS 11.0 and later) r is 2 and the offset
      // becomes 16. From base 4 (earlier ODS) r is (10 - 4) % 8 = 6 and the offset becomes 12.
      const int32_t r = (offset - from) % a;
      if (r > 0) offset += a - r;
    }
    layout.offsets.push_back(offset);
    offset += FieldStorageBytes(f);
  }
  // The record ends right after the last field, with no trailing padding.
  layout.length = offset;
  return layout;
}

ByteBuffer EncodeRecordData(std::span<const FieldSpec> fields, std::span<const Value> values,
                            uint16_t ods) {
  const RecordLayout layout = LayOutRecord(fields, ods);
  ByteBuffer out(static_cast<size_t>(layout.length), 0);
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& f = fields[i];
    // Missing values become null: the field's flag bit is set and its bytes stay zero.
    const Value v = i < values.size() ? values[i] : Value::Null();
    uint8_t* p = out.data() + layout.offsets[i];
    if (v.kind == Value::Kind::Null) {
      out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));  // bit i of the little-endian words
      continue;
    }
    // Blob values must first be replaced by their relation and record ids; otherwise this throws
    // logic_error.
    if (v.kind == Value::Kind::Blob) throw std::logic_error("blob value not written yet: resolve it to a blob id");
    // Both forms are worked out so any numeric value fits any numeric field; reals going into
    // integer fields are truncated toward zero.
    const int64_t n = v.kind == Value::Kind::Real ? static_cast<int64_t>(v.real) : v.integer;
    const double d = v.kind == Value::Kind::Real ? v.real : static_cast<double>(v.integer);
    switch (f.dtype) {
      case dtype_text: {
        // Text is padded with spaces and cut at the declared length. A negative length counts as
        // 0.
        const size_t len = static_cast<size_t>(std::max<int16_t>(f.length, 0));
        std::memset(p, ' ', len);
        std::memcpy(p, v.bytes.data(), std::min(len, v.bytes.size()));
        break;
      }
      case dtype_varying: {
        // Stores the actual byte count, cut to the declared length. Bytes after it stay zero.
        const size_t len = std::min(static_cast<size_t>(std::max<int16_t>(f.length, 0)), v.bytes.size());
        Store16(p, static_cast<uint16_t>(len));
        std::memcpy(p + 2, v.bytes.data(), len);
        break;
      }
      case dtype_byte: p[0] = static_cast<uint8_t>(n); break;
      case dtype_short: Store16(p, static_cast<uint16_t>(n)); break;
      case dtype_long:
      case dtype_sql_date:
      case dtype_sql_time: Store32(p, static_cast<uint32_t>(n)); break;
      case dtype_quad:
      case dtype_int64: Store64(p, static_cast<uint64_t>(n)); break;
      case dtype_real: {
        const float fl = static_cast<float>(d);
        uint32_t u;
        std::memcpy(&u, &fl, 4);
        Store32(p, u);
        break;
      }
      case dtype_double:
      case dtype_d_float: {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        Store64(p, u);
        break;
      }
      case dtype_timestamp:
        // A Stamp writes its date and then its time. Any other value is written as one 64-bit
        // integer.
        if (v.kind == Value::Kind::Stamp) {
          Store32(p, static_cast<uint32_t>(v.date));
          Store32(p + 4, v.time);
        } else {
          Store64(p, static_cast<uint64_t>(n));
        }
        break;
      case dtype_blob:
        Store32(p, static_cast<uint32_t>(v.blobRelation));
        Store32(p + 4, static_cast<uint32_t>(v.blobRecord));
        break;
      default: break;
    }
  }
  return out;
}

// A control byte n > 0 is followed by n literal bytes, at most 127. A negative control byte -n is
// followed by one byte that repeats n times, at most 128. Runs of 3 or more are compressed, and
// shorter runs stay in the literal stretch. Example: "AAAAB" becomes FC 'A' 01 'B'.
ByteBuffer PackRecordData(Bytes data) {
  ByteBuffer out;
  out.reserve(data.size() + data.size() / 64 + 2);
  size_t i = 0;
  size_t literalStart = 0;
  auto flushLiterals = [&](size_t end) {
    while (literalStart < end) {
      const size_t n = std::min<size_t>(127, end - literalStart);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literalStart),
                 data.begin() + static_cast<std::ptrdiff_t>(literalStart + n));
      literalStart += n;
    }
  };
  while (i < data.size()) {
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i]) ++run;
    if (run >= 3) {
      flushLiterals(i);
      size_t left = run;
      // Long runs are split: 300 equal bytes give -128, -128, -44, each followed by the byte.
      while (left > 0) {
        const size_t n = std::min<size_t>(128, left);
        out.push_back(static_cast<uint8_t>(-static_cast<int>(n)));
        out.push_back(data[i]);
        left -= n;
      }
      i += run;
      literalStart = i;
    } else {
      i += run;
    }
  }
  flushLiterals(data.size());
  return out;
}

namespace {

// Flags are passed separately so callers can add fragment bits without changing the header. Fields
// not written here stay zero.
void WriteRecordHeader(uint8_t* p, const RecordHeader& h, uint16_t flags) {
  Store32(p + rhd::transaction, static_cast<uint32_t>(h.transaction));
  Store32(p + rhd::b_page, static_cast<uint32_t>(h.bPage));
  Store16(p + rhd::b_line, h.bLine);
  Store16(p + rhd::flags, flags);
  p[rhd::format] = h.format;
}

}  // namespace

ByteBuffer RecordPiece(const RecordHeader& header, Bytes packed) {
  ByteBuffer out(rhd::data + packed.size(), 0);
  WriteRecordHeader(out.data(), header, header.flags);
  if (!packed.empty()) std::memcpy(out.data() + rhd::data, packed.data(), packed.size());
  return out;
}

// Same as RecordPiece, plus the page and line of the next piece.
ByteBuffer FragmentPiece(const RecordHeader& header, int32_t fPage, uint16_t fLine, Bytes packed) {
  ByteBuffer out(rhdf::data + packed.size(), 0);
  WriteRecordHeader(out.data(), header, header.flags);
  Store32(out.data() + rhdf::f_page, static_cast<uint32_t>(fPage));
  Store16(out.data() + rhdf::f_line, fLine);
  if (!packed.empty()) std::memcpy(out.data() + rhdf::data, packed.data(), packed.size());
  return out;
}

// pieceSizes gives the size of every piece but the last, which takes the remainder. Missing sizes
// give empty pieces, and sizes past the end are cut. With 100 bytes on 3 pages, sizes {40, 40}
// give 40, 40, 20, and sizes {80, 80} give 80, 20, 0.
std::vector<int32_t> AddFragmentedRecord(DbBuilder& db, std::span<const int32_t> pages,
                                         const RecordHeader& header, Bytes packed,
                                         std::span<const size_t> pieceSizes) {
  if (pages.size() < 2) throw std::invalid_argument("a fragmented record needs two pieces or more");
  // Cut the packed data.
  std::vector<Bytes> parts;
  size_t at = 0;
  for (size_t k = 0; k < pages.size(); ++k) {
    const size_t want = k + 1 == pages.size() ? packed.size() - std::min(at, packed.size())
                                              : (k < pieceSizes.size() ? pieceSizes[k] : 0);
    const size_t n = std::min(want, packed.size() - std::min(at, packed.size()));
    parts.push_back(packed.subspan(std::min(at, packed.size()), n));
    at += n;
  }
  // The tail goes first: each piece must know where the next one landed.
  std::vector<int32_t> lines(pages.size(), -1);
  int32_t nextPage = -1;
  int32_t nextLine = -1;
  for (size_t k = pages.size(); k-- > 0;) {
    RecordHeader h = header;
    ByteBuffer piece;
    if (k + 1 == pages.size()) {
      // The last piece is a plain record carrying the fragment flag, with no forward pointer.
      h.flags = static_cast<uint16_t>(h.flags | rhd_fragment);
      piece = RecordPiece(h, parts[k]);
    } else {
      // The first piece is only incomplete, while middle pieces are both incomplete and fragments.
      // Each one points at the piece added just before it in this loop.
      h.flags = static_cast<uint16_t>(h.flags | rhd_incomplete | (k > 0 ? rhd_fragment : 0));
      piece = FragmentPiece(h, nextPage, static_cast<uint16_t>(nextLine), parts[k]);
    }
    const int32_t line = db.AddLine(pages[k], piece);
    // The throw leaves any pieces already added on their pages.
    if (line < 0) throw std::length_error("record piece does not fit on page " + std::to_string(pages[k]));
    lines[k] = line;
    nextPage = pages[k];
    nextLine = line;
  }
  return lines;
}

// Each field in fields overrides the computed value when set: levelOverride >= 0, lengthGiven, and
// extraFlags OR-ed into the flags. rhd_blob is always set. The tail is copied from blh::page
// onward.
ByteBuffer BlobHeaderPiece(int level, int16_t subType, uint8_t charset, uint16_t flags, int32_t length,
                           const BlobHeaderFields& fields, Bytes tail) {
  ByteBuffer out(static_cast<size_t>(blh::page) + tail.size(), 0);
  uint8_t* p = out.data();
  Store32(p + blh::lead_page, static_cast<uint32_t>(fields.leadPage));
  Store32(p + blh::max_sequence, static_cast<uint32_t>(fields.maxSequence));
  Store16(p + blh::max_segment, fields.maxSegment);
  Store16(p + blh::flags, static_cast<uint16_t>(flags | rhd_blob | fields.extraFlags));
  p[blh::level] = static_cast<uint8_t>(fields.levelOverride >= 0 ? fields.levelOverride : level);
  Store32(p + blh::count, static_cast<uint32_t>(fields.count));
  Store32(p + blh::length, static_cast<uint32_t>(fields.lengthGiven ? fields.length : length));
  Store16(p + blh::sub_type, static_cast<uint16_t>(subType));
  p[blh::charset] = charset;
  if (!tail.empty()) std::memcpy(p + blh::page, tail.data(), tail.size());
  return out;
}

ByteBuffer WriteBlob(DbBuilder& db, const BlobSpec& blob, const BlobHeaderFields& given) {
  const std::string stored = blob.StoredBytes();
  BlobHeaderFields f = given;
  // A zero in the given fields means the value is worked out from the blob: count, maxSegment,
  // leadPage and maxSequence.
  if (f.count == 0) f.count = blob.isStream ? 0 : static_cast<int32_t>(blob.segments.size());
  if (f.maxSegment == 0 && !blob.isStream) {
    for (const auto& s : blob.segments) f.maxSegment = std::max<uint16_t>(f.maxSegment, static_cast<uint16_t>(s.size()));
  }
  const uint16_t flags = blob.isStream ? rhd_stream_blob : 0;
  const Bytes content(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
  // At level 0 the stored bytes sit in the header piece itself, and no pages are added.
  if (blob.level == 0) {
    return BlobHeaderPiece(0, blob.subType, blob.charset, flags, blob.ContentLength(), f, content);
  }

  // Level 1 and 2: the content on blob pages, in order.
  const size_t capacity = static_cast<size_t>(db.BlobPageCapacity());
  std::vector<int32_t> dataPages;
  int32_t lead = -1;
  // The loop runs at least once, so an empty blob still gets one blob page. With a capacity of
  // 4068, 9000 bytes give pages holding 4068, 4068 and 864 bytes.
  for (size_t at = 0; at < content.size() || dataPages.empty(); at += capacity) {
    const Bytes part = content.subspan(std::min(at, content.size()),
                                       std::min(capacity, content.size() - std::min(at, content.size())));
    const int32_t page = db.AddBlobPage(lead < 0 ? 0 : lead, static_cast<int32_t>(dataPages.size()), part);
    // The first page's own number is only known after allocation, so its lead page field is
    // patched afterwards.
    if (lead < 0) {
      lead = page;
      db.Page(page)[16] = static_cast<uint8_t>(page);  // blp_lead_page of the first page is itself
      db.Page(page)[17] = static_cast<uint8_t>(page >> 8);
      db.Page(page)[18] = static_cast<uint8_t>(page >> 16);
      db.Page(page)[19] = static_cast<uint8_t>(page >> 24);
    }
    dataPages.push_back(page);
    if (content.empty()) break;
  }
  if (f.leadPage == 0) f.leadPage = lead;
  // maxSequence is the last page's sequence, which is the page count minus one.
  if (f.maxSequence == 0) f.maxSequence = static_cast<int32_t>(dataPages.size()) - 1;

  std::vector<int32_t> list = dataPages;
  if (blob.level >= 2) {
    // Pointer blob pages: each holds as many page numbers as fit.
    const size_t perPage = capacity / 4;
    std::vector<int32_t> pointers;
    for (size_t at = 0; at < dataPages.size(); at += perPage) {
      const size_t n = std::min(perPage, dataPages.size() - at);
      ByteBuffer numbers(4 * n);
      for (size_t k = 0; k < n; ++k) Store32(numbers.data() + 4 * k, static_cast<uint32_t>(dataPages[at + k]));
      pointers.push_back(db.AddBlobPage(lead, static_cast<int32_t>(pointers.size()), numbers));
    }
    list = pointers;
  }
  // The tail is the list of page numbers, each stored as 4 little-endian bytes.
  ByteBuffer tail(4 * list.size());
  for (size_t k = 0; k < list.size(); ++k) Store32(tail.data() + 4 * k, static_cast<uint32_t>(list[k]));
  return BlobHeaderPiece(blob.level, blob.subType, blob.charset, flags, blob.ContentLength(), f, tail);
}

}  // namespace lithodex::testing
