#include "reader/record_fetch.h"

namespace lithodex {

// STUB
void FetchLine(Bytes, int32_t, FetchedLine& out) { out.pieceLength = 0; }
void UnwrapPiece(TDbOds&, Bytes, UnwrappedPiece& out) { out.dataLength = 0; }
void FetchRecord(TDbOds&, Bytes, int32_t, uint32_t, FetchedRecord& out) { out.dataLength = 0; }
bool UnpackRecordData(Bytes, ByteBuffer&, int32_t& outLength) { outLength = 0; return true; }

}  // namespace lithodex
