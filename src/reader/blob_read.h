// A blob's content: from its blob id to the header record on a data page, and from the header
// record through its level (data in the record, blob pages, pointer blob pages) to the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "ods/bytes.h"

namespace lithodex {

class TDbOds;

// The 8 bytes of a blob field. Relation id in the low 16 bits of the first word; from ODS 11.0
// byte 3 carries the upper byte of a 40-bit record number (zero in older files).
struct BlobId {
  int32_t relationId = 0;
  int64_t recordNumber = 0;
};
BlobId ReadBlobId(const uint8_t* stored8);

// Where a blob id led: the data page and line of its header record.
struct BlobPlace {
  int32_t relationId = 0;
  int32_t dataPageSequence = 0;
  int32_t slot = 0;
  int32_t page = -1;
  int32_t line = 0;
};

struct BlobContent {
  std::string content;     // segmented: segments joined without their length words
  int32_t storedLength = 0;  // bytes as stored (segment length words included)
  int32_t level = 0;       // blh_level
  uint16_t flags = 0;      // blh_flags
  int16_t subType = 0;     // blh_sub_type
  int32_t blhLength = 0;   // blh_length: the content length the engine recorded
  int32_t pagesListed = 0; // level 1: blob pages; level 2: pointer blob pages
  bool stream = false;
  bool truncated = false;  // a page was unreadable, a segment ran past the data, ...
  std::string damage;      // what was cut, for a log line
};

// Reads the blob of a blob header piece (rhd_blob set; the caller tests the flag). Throws
// std::runtime_error "blob level is %d" for a level other than 0, 1 and 2.
void ReadBlobPiece(TDbOds& reader, Bytes piece, BlobContent& out);

// Follows a blob id to its header record and reads it. False, with `place` filled as far as
// the lookup went, when the relation is unknown, the data page is not registered or not
// readable, the line is empty or out of range, or the piece is not a live blob header.
// Without readContent only the header fields are read (no blob pages, no level error).
bool ReadBlob(TDbOds& reader, const BlobId& id, BlobPlace& place, BlobContent& out,
              bool readContent = true);

// Joins the segments of segmented blob data ([2-byte length][bytes], repeated to the end).
// False when the last segment runs past the data: its available bytes are kept.
bool JoinBlobSegments(Bytes stored, std::string& content);

}  // namespace lithodex
