// Record data for test databases: field values laid out the way the decoder reads them,
// run-length packing as the engine does it, and the record, fragment and blob header pieces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ods/bytes.h"

namespace lithodex::testing {

class DbBuilder;

// Blob content for a field value or a blob record.
struct BlobSpec {
  std::vector<std::string> segments;  // segmented blob: each stored as [2-byte length][bytes]
  std::string stream;                 // stream blob: stored as is (used when isStream)
  bool isStream = false;              // blh_flags gets 0x20
  int16_t subType = 1;
  uint8_t charset = 0;
  int level = 0;  // 0: data in the header record; 1: blob pages; 2: pointer blob pages

  static BlobSpec Text(std::string content, int16_t subType = 1, int level = 0) {
    BlobSpec b;
    b.segments.push_back(std::move(content));
    b.subType = subType;
    b.level = level;
    return b;
  }
  // The bytes as they lie after the 28-byte header at level 0 (segments with length words).
  std::string StoredBytes() const;
  // blh_length: the content length without the segment length words.
  int32_t ContentLength() const;
};

// One value of a record, in field order.
struct Value {
  enum class Kind : uint8_t { Null, Int, Real, Bytes, Stamp, BlobId, Blob };
  Kind kind = Kind::Null;
  int64_t integer = 0;   // Int; date and time fields take it too
  double real = 0;       // Real
  std::string bytes;     // Bytes: text, varying
  int32_t date = 0;      // Stamp: days since 1858-11-17
  uint32_t time = 0;     // Stamp: 1/10000 s
  int32_t blobRelation = 0;  // BlobId
  int32_t blobRecord = 0;    // BlobId
  BlobSpec blob;             // Blob: resolved to a BlobId by whoever writes the record

  static Value Null() { return {}; }
  static Value Int(int64_t v) { Value x; x.kind = Kind::Int; x.integer = v; return x; }
  static Value Real(double v) { Value x; x.kind = Kind::Real; x.real = v; return x; }
  static Value Text(std::string v) { Value x; x.kind = Kind::Bytes; x.bytes = std::move(v); return x; }
  static Value Stamp(int32_t date, uint32_t time) {
    Value x; x.kind = Kind::Stamp; x.date = date; x.time = time; return x;
  }
  static Value BlobId(int32_t relation, int32_t record) {
    Value x; x.kind = Kind::BlobId; x.blobRelation = relation; x.blobRecord = record; return x;
  }
  static Value Blob(BlobSpec blob) { Value x; x.kind = Kind::Blob; x.blob = std::move(blob); return x; }
  static Value TextBlob(std::string content, int level = 0) {
    return Blob(BlobSpec::Text(std::move(content), 1, level));
  }
};

// How one field is stored: dtype and length as the catalogue gives them (text: bytes;
// varying: bytes without the 2-byte count). dtype 0 takes no space (a dropped field id).
struct FieldSpec {
  int16_t dtype = 0;
  int16_t length = 0;
};

// Bytes a field takes in record data (a varying's include its count); 0 for dtype 0.
int32_t FieldStorageBytes(const FieldSpec& f);

// Offsets of each field in unpacked record data, for the structure version `ods` (encoded).
// Before ODS 11.0 alignment counts from the end of the null-flag area and blob ids align to 4;
// from ODS 11.0 it counts from the record start and blob ids align to 8.
struct RecordLayout {
  uint32_t nullWords = 0;
  std::vector<int32_t> offsets;  // one per field
  int32_t length = 0;            // total unpacked length
};
RecordLayout LayOutRecord(std::span<const FieldSpec> fields, uint16_t ods);

// Unpacked record data: null-flag words, then the fields. Missing values are null. Text is
// padded with blanks to its length, a varying's unused bytes are zero. A Blob value must have
// been resolved to a BlobId first (throws std::logic_error otherwise).
ByteBuffer EncodeRecordData(std::span<const FieldSpec> fields, std::span<const Value> values,
                            uint16_t ods);

// Run-length packing: runs of 3 or more equal bytes become repeat runs (control byte -n,
// up to 128 copies), everything else literal runs of up to 127 bytes.
ByteBuffer PackRecordData(Bytes data);

struct RecordHeader {
  int32_t transaction = 1;
  int32_t bPage = 0;
  uint16_t bLine = 0;
  uint16_t flags = 0;
  uint8_t format = 1;
};

// A plain record or the last piece of a fragmented one: 13-byte header, then the data.
ByteBuffer RecordPiece(const RecordHeader& header, Bytes packed);
// A piece with a forward pointer: 13-byte header (the caller sets rhd_incomplete and, for a
// middle piece, rhd_fragment), pad to 16, f_page at 16, f_line at 20, data from 22.
ByteBuffer FragmentPiece(const RecordHeader& header, int32_t fPage, uint16_t fLine, Bytes packed);

// Writes a record split into pieces on the given data pages, head first: piece k holds
// pieceSizes[k] bytes of the packed data (the last piece takes the rest). The head gets
// rhd_incomplete, middle pieces rhd_fragment | rhd_incomplete, the tail rhd_fragment (on top
// of header.flags). Returns the lines of the pieces, head first; throws when one does not fit.
std::vector<int32_t> AddFragmentedRecord(DbBuilder& db, std::span<const int32_t> pages,
                                         const RecordHeader& header, Bytes packed,
                                         std::span<const size_t> pieceSizes);

// Blob header fields beyond what a BlobSpec gives; zero means "derive from the content".
struct BlobHeaderFields {
  int32_t leadPage = 0;
  int32_t maxSequence = 0;
  uint16_t maxSegment = 0;
  uint16_t extraFlags = 0;  // or-ed into blh_flags after rhd_blob (and 0x20 for stream blobs)
  int32_t count = 0;
  bool lengthGiven = false;
  int32_t length = 0;       // blh_length when lengthGiven
  int16_t levelOverride = -1;  // written as blh_level when >= 0, whatever the content
};

// The 28-byte blob header followed by `tail` (level 0 data or a page list).
ByteBuffer BlobHeaderPiece(int level, int16_t subType, uint8_t charset, uint16_t flags,
                           int32_t length, const BlobHeaderFields& fields, Bytes tail);

// Writes the blob pages a blob needs (levels 1 and 2) and returns its header record piece.
ByteBuffer WriteBlob(DbBuilder& db, const BlobSpec& blob, const BlobHeaderFields& fields = {});

}  // namespace lithodex::testing
