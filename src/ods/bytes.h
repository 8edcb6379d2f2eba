// Little-endian loads from byte buffers. Every multi-byte field of a database file is read
// through these, at an explicit offset; nothing casts a page buffer to a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace lithodex {

using Bytes = std::span<const uint8_t>;
using ByteBuffer = std::vector<uint8_t>;

inline uint8_t LoadU8(const uint8_t* p) { return p[0]; }
inline int8_t LoadS8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
inline uint16_t LoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t LoadS16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t LoadS32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }
inline uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}
inline int64_t LoadS64(const uint8_t* p) { return static_cast<int64_t>(LoadU64(p)); }
inline float LoadF32(const uint8_t* p) {
  uint32_t u = LoadU32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
inline double LoadF64(const uint8_t* p) {
  uint64_t u = LoadU64(p);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// Bounds-checked forms: true and the value when [offset, offset + width) lies inside `b`.
inline bool Fits(Bytes b, size_t offset, size_t width) {
  return offset <= b.size() && width <= b.size() - offset;
}
inline uint16_t U16At(Bytes b, size_t offset) { return Fits(b, offset, 2) ? LoadU16(b.data() + offset) : 0; }
inline int16_t S16At(Bytes b, size_t offset) { return Fits(b, offset, 2) ? LoadS16(b.data() + offset) : 0; }
inline uint32_t U32At(Bytes b, size_t offset) { return Fits(b, offset, 4) ? LoadU32(b.data() + offset) : 0; }
inline int32_t S32At(Bytes b, size_t offset) { return Fits(b, offset, 4) ? LoadS32(b.data() + offset) : 0; }
inline uint8_t U8At(Bytes b, size_t offset) { return Fits(b, offset, 1) ? b[offset] : 0; }

// Growable buffers only grow, to the next multiple of 256 strictly above the size asked for,
// keeping their contents and zero-filling the new bytes.
inline void EnsureCapacity(ByteBuffer& buffer, size_t n) {
  size_t wanted = (n / 256 + 1) * 256;
  if (buffer.size() < wanted) buffer.resize(wanted, 0);
}

}  // namespace lithodex
