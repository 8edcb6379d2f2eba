// What catalogue loading learns about the user relations of a database.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace lithodex {

// The pages of one relation of one kind (data pages or pointer pages).
struct TRelationListItem {
  std::vector<int32_t> RelPages;        // in order of first registration, no repeats
  std::unordered_set<int32_t> pageSet;  // the repeat test
  std::map<int32_t, int32_t> SeqToPage;  // sequence number -> page
};

// A domain from RDB$FIELDS, completed as a relation field from RDB$RELATION_FIELDS.
// Names are the stored bytes, trimmed (UNICODE_FSS, so UTF-8 in practice).
struct TTableFieldDef {
  int16_t length = 0;
  int16_t precision = 0;
  int16_t scale = 0;
  int16_t dtype = 0;
  int16_t sub_type = 0;
  int16_t system_flag = 0;
  int16_t char_length = 0;
  int16_t segment_length = 0;
  int16_t charset = 0;
  int16_t f_pos = 0;
  int16_t f_id = 0;
  int16_t null_flag = 0;
  std::string field_name;
  std::string source;  // RDB$RELATION_FIELDS.RDB$DEFAULT_SOURCE
  std::string inner_name;
  bool computed = false;        // the domain has RDB$COMPUTED_BLR
  std::string computed_source;  // RDB$FIELDS.RDB$COMPUTED_SOURCE
  std::string domain_default;   // RDB$FIELDS.RDB$DEFAULT_SOURCE
};

struct TRelationFieldDefs {
  std::array<TTableFieldDef, 256> fields{};  // by field id
  int32_t count = 0;                         // highest field id + 1
};

struct TCharsetItem {
  std::string name;
  int32_t bytes_per_char = 0;
};

// One 12-byte entry of a format descriptor (RDB$FORMATS.RDB$DESCRIPTOR): how field id i is
// stored in records of that format.
struct TFormatField {
  uint8_t dtype = 0;  // 0: the field id does not exist in this format
  int8_t scale = 0;
  uint16_t length = 0;  // bytes; a varying's includes its count
  int16_t sub_type = 0;
  uint16_t flags = 0;
  uint32_t offset = 0;  // in the unpacked record; 0 when the field has no bytes
};
using TRecordFormat = std::vector<TFormatField>;

}  // namespace lithodex
