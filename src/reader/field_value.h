// One decoded field value, and the values of one record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lithodex {

enum class ValueKind : uint8_t {
  Unassigned,  // the record's data ends before the field, or its format lacks the field
  Null,
  Byte,
  SmallInt,
  Integer,
  Int64,
  Double,
  DateTime,  // dtype 16
  Date,      // dtype 14
  Time,      // dtype 15
  Text,      // stored bytes, no conversion
  Bytes,     // binary content (binary blobs; BLR blobs of system relations)
  ByteRows,  // 12-byte rows (format descriptors of system relations)
};

struct FieldValue {
  ValueKind kind = ValueKind::Unassigned;
  int64_t integer = 0;   // Byte, SmallInt, Integer, Int64
  double real = 0;       // Double; DateTime as days since 1899-12-30
  int32_t iscDate = 0;   // Date, DateTime: signed days since 1858-11-17
  uint32_t iscTime = 0;  // Time, DateTime: 1/10000 s since midnight
  std::string bytes;     // Text, Bytes
  std::vector<std::array<uint8_t, 12>> rows;  // ByteRows
  bool blobDescription = false;  // Text that names a blob instead of holding its content
  bool truncated = false;        // damaged data: the value was cut at the end of its buffer
  int32_t dataOffset = -1;       // where the field's bytes start in the unpacked record
  int32_t dataLength = 0;

  bool IsNullish() const { return kind == ValueKind::Null || kind == ValueKind::Unassigned; }
};

using RecordValues = std::vector<FieldValue>;

}  // namespace lithodex
