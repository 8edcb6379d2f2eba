// From a line of a data page to the unpacked data of one record, fragments followed; and from
// a blob header record to the blob's content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ods/bytes.h"
#include "ods/page_geometry.h"

namespace lithodex {

class TDbOds;

// The bytes of one line. `page` holds at least the page size; an entry that reaches past
// the page gives an empty piece.
struct FetchedLine {
  LineEntry entry;
  int32_t pieceLength = 0;
  ByteBuffer piece;
};
void FetchLine(Bytes page, int32_t line, FetchedLine& out);

struct UnwrappedPiece {
  ByteBuffer data;
  int32_t dataLength = 0;
  int32_t nextPage = -1;
  int32_t nextLine = -1;
};
// The data part of one piece and its forward pointer. A blob header yields the blob's whole
// content (see blob_read.h). Throws std::runtime_error on a blob level it cannot read.
void UnwrapPiece(TDbOds& reader, Bytes piece, UnwrappedPiece& out);

struct FetchedRecord {
  ByteBuffer data;          // unpacked, null-flag area included
  int32_t dataLength = 0;   // 0: no record at the line
  std::vector<uint32_t> nullFlags;
  uint32_t nullWords = 0;
  uint8_t format = 0;       // rhd_format of the first piece
  uint16_t flags = 0;       // rhd_flags of the first piece
  int32_t pieces = 0;       // pieces followed
  bool damaged = false;     // a chain or run was cut short
  std::string damage;       // what was cut, for a log line

  // Scratch kept between calls so that a walk over many records allocates nothing.
  ByteBuffer packed;        // the pieces of a fragmented record, joined
  ByteBuffer pageScratch;   // the page of the next piece
};
// Unpacked data of the record at `line`; dataLength 0 when there is none.
void FetchRecord(TDbOds& reader, Bytes page, int32_t line, uint32_t nullWords, FetchedRecord& out);

// Run-length unpacking; a run that reaches past the input is cut. Returns false when it was,
// or when the output would pass kMaxUnpackedRecord (no record of a real file comes near it).
constexpr int32_t kMaxUnpackedRecord = 16 << 20;
bool UnpackRecordData(Bytes packed, ByteBuffer& out, int32_t& outLength);

}  // namespace lithodex
