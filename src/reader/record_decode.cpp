/*
 * Turns the unpacked bytes of one record into one value per field. DecodeRelationRecord looks up
 * the record's own format. With it, DecodeWithFormat reads each field id at the descriptor's
 * offset, and FitToCurrentField re-expresses exact numbers at today's scale and type. Without it,
 * Walk steps through the current field list from the end of the null-flag area, aligning each
 * field as it goes. System records use the same Walk, with types from the built-in system field
 * definitions; every field ends in DecodeField, which bounds each read by the data and hands blobs
 * to DecodeBlob.
 */
#include "reader/record_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <exception>
#include <limits>

#include "ods/dsc.h"
#include "reader/blob_read.h"
#include "reader/db_ods.h"
#include "reader/isc_date.h"
#include "reader/log.h"

namespace lithodex {

namespace {

// Indexed by blob sub-type minus one, so sub-types 1 to 10 map to entries 0 to 9; BlobSubTypeName
// and the description text in DecodeBlob both rely on that range.
constexpr const char* kBlobSubTypeNames[10] = {
    "isc_blob_text",   "isc_blob_blr",        "isc_blob_acl",        "isc_blob_ranges",
    "isc_blob_summary", "isc_blob_format",    "isc_blob_tra",        "isc_blob_extfile",
    "isc_blob_debug_info", "isc_blob_max_predefined_subtype"};

// Bytes a field takes in record data. Lengths are unsigned here: a damaged negative length
// must not move the walk backwards.
int32_t StorageSize(int16_t dtype, int32_t length) {
  // The cast turns a damaged length of -1 into 65535, a large forward step that the offset checks
  // in Walk and DecodeField then stop, instead of a step back.
  if (dtype == dtype_text) return static_cast<uint16_t>(length);
  if (dtype == dtype_varying) return static_cast<uint16_t>(length) + 2;
  // Every other type gets a size from its dtype alone; the declared length is not passed on.
  return FieldStorageSize(dtype, 0);
}

void SetText(FieldValue& v, Bytes data, size_t at, size_t length) {
  // Copies only what lies inside the data: with 10 bytes of data, at 8 and length 5 give 2 bytes
  // and mark the value truncated; an `at` past the end gives none.
  const size_t available = at <= data.size() ? std::min(length, data.size() - at) : 0;
  v.kind = ValueKind::Text;
  v.bytes.assign(reinterpret_cast<const char*>(data.data() + at), available);
  if (available < length) v.truncated = true;
}

void DecodeBlob(TDbOds& reader, bool forUserRelation, int16_t subType, const uint8_t* stored,
                FieldValue& v) {
  const BlobId id = ReadBlobId(stored);
  // A described blob becomes a location text instead of its content. User relations describe
  // sub-types 2 to 10; system relations describe 3 to 10 except 6, which is read below as format
  // descriptors.
  const bool describe = forUserRelation ? (subType >= 2 && subType <= 10)
                                        : (subType >= 3 && subType <= 10 && subType != 6);
  // For a system relation, sub-types outside 1 to 10 (0 included) are not read, so the value stays
  // as DecodeField set it, Null.
  if (!forUserRelation && (subType <= 0 || subType > 10)) return;

  BlobPlace place;
  BlobContent blob;
  // The last argument is true only when the content will be kept rather than described; a blob
  // that cannot be read leaves the value Null.
  if (!ReadBlob(reader, id, place, blob, !describe)) return;
  if (describe) {
    char text[160];
    // The subType - 1 index is in range here because describe holds only for sub-types 2 to 10.
    std::snprintf(text, sizeof text, "%s at r %d s %d p %d r %d", kBlobSubTypeNames[subType - 1],
                  static_cast<int>(place.relationId), static_cast<int>(place.slot),
                  static_cast<int>(place.page), static_cast<int>(place.line));
    v.kind = ValueKind::Text;
    v.bytes = text;
    v.blobDescription = true;
    return;
  }
  v.truncated = blob.truncated;
  // Sub-type 1 is kept as text; sub-type 6 reaches here only for a system relation, since a user
  // relation describes it.
  if (subType == 1) {
    v.kind = ValueKind::Text;
    v.bytes = std::move(blob.content);
  } else if (subType == 6) {  // system relations only: format descriptors, 12 bytes per field
    // A 30-byte blob gives 2 rows of 12 bytes; the last 6 bytes are dropped and the value is
    // marked truncated.
    const size_t rows = blob.content.size() / 12;
    if (rows == 0) return;
    // A remainder means the layout is not the one we read (or the blob is damaged).
    if (blob.content.size() % 12 != 0) v.truncated = true;
    v.kind = ValueKind::ByteRows;
    v.rows.resize(rows);
    for (size_t k = 0; k < rows; ++k) {
      std::memcpy(v.rows[k].data(), blob.content.data() + 12 * k, 12);
    }
  } else {
    v.kind = ValueKind::Bytes;
    v.bytes = std::move(blob.content);
  }
}

// Which field of a list is walked, and how.
struct WalkField {
  // False when a system field's type has no built-in definition; Walk then leaves that field's
  // value untouched.
  bool defined = true;
  int16_t dtype = 0;
  int16_t length = 0;
  int16_t subType = 0;
};

}  // namespace

const char* BlobSubTypeName(int32_t subType) {
  return subType >= 1 && subType <= 10 ? kBlobSubTypeNames[subType - 1] : "";
}

// Field 37 is bit 5 of word 1. An index whose word lies past either the fetched flags or nullWords
// reads as not null, and so does any index when the flag list is empty.
bool IsFieldNull(uint32_t index, const std::vector<uint32_t>& nullFlags, int32_t nullWords) {
  if (nullWords <= 0 || nullFlags.empty()) return false;
  const size_t word = index / 32;
  if (word >= nullFlags.size() || word >= static_cast<size_t>(nullWords)) return false;
  return (nullFlags[word] & (1u << (index % 32))) != 0;
}

FieldValue DecodeField(TDbOds& reader, bool forUserRelation, int16_t subType, int32_t length,
                       int16_t dtype, Bytes data, int32_t offset) {
  FieldValue v;
  v.kind = ValueKind::Null;
  // A negative offset gives Null with no data position.
  if (offset < 0) return v;
  const size_t at = static_cast<size_t>(offset);
  const int32_t size = StorageSize(dtype, length);
  v.dataOffset = offset;
  // Only the part of the field's storage present in the data is counted, so a field cut off by the
  // end of the record reports its shorter length.
  v.dataLength = at <= data.size() ? static_cast<int32_t>(std::min<size_t>(size, data.size() - at)) : 0;
  const uint8_t* p = data.data() + at;
  // Fixed-size types are all or nothing: half a number is no number.
  if (dtype != dtype_text && dtype != dtype_varying && size > 0 && !Fits(data, at, static_cast<size_t>(size))) {
    v.truncated = true;
    return v;
  }
  switch (dtype) {
    case dtype_text: SetText(v, data, at, static_cast<uint16_t>(length)); break;
    case dtype_varying: {
      if (!Fits(data, at, 2)) {
        v.truncated = true;
        break;
      }
      size_t n = LoadU16(p);
      const size_t declared = static_cast<uint16_t>(length);
      if (n > declared) {  // a count beyond the field's room reads into the next field
        n = declared;
        v.truncated = true;
      }
      const bool cut = v.truncated;
      SetText(v, data, at + 2, n);
      v.truncated = v.truncated || cut;
      break;
    }
    case dtype_byte: v.kind = ValueKind::Byte; v.integer = p[0]; break;
    case dtype_short: v.kind = ValueKind::SmallInt; v.integer = LoadS16(p); break;
    case dtype_long: v.kind = ValueKind::Integer; v.integer = LoadS32(p); break;
    case dtype_quad:
    case dtype_int64: v.kind = ValueKind::Int64; v.integer = LoadS64(p); break;
    case dtype_real: v.kind = ValueKind::Double; v.real = LoadF32(p); break;
    case dtype_double:
    case dtype_d_float: v.kind = ValueKind::Double; v.real = LoadF64(p); break;
    case dtype_sql_date: v.kind = ValueKind::Date; v.iscDate = LoadS32(p); break;
    case dtype_sql_time: v.kind = ValueKind::Time; v.iscTime = LoadU32(p); break;
    case dtype_timestamp:
      v.kind = ValueKind::DateTime;
      v.iscDate = LoadS32(p);
      v.iscTime = LoadU32(p + 4);
      // The date and time halves stay set alongside the combined value in real.
      v.real = IscDateToDateTime(v.iscDate, v.iscTime);
      break;
    case dtype_blob: DecodeBlob(reader, forUserRelation, subType, p, v); break;
    default: break;
  }
  return v;
}

namespace {

// The walk shared by both field lists: fields in list order from the end of the null-flag
// area, each aligned for its type, null fields taking their room too.
template <typename FieldOf>
void Walk(TDbOds& reader, const FetchedRecord& record, int32_t count, bool forUserRelation,
          RecordValues& values, const FieldOf& fieldOf, int32_t& index, int16_t& dtype) {
  // A negative dataLength is read as no data.
  const Bytes data(record.data.data(), static_cast<size_t>(std::max(0, record.dataLength)));
  const int32_t nullWords = static_cast<int32_t>(record.nullWords);
  // Fields start after the null-flag words: with nullWords 2, the first field is aligned from
  // offset 8.
  int32_t offset = 4 * nullWords;
  for (index = 0; index < count; ++index) {
    // Fields past the end of the data keep their initial values.
    if (offset >= record.dataLength) break;
    const WalkField f = fieldOf(index);
    // index and dtype are the caller's variables, set before decoding, so an exception can be
    // reported with the field it hit.
    dtype = f.dtype;
    if (!f.defined) continue;
    const bool isNull = IsFieldNull(static_cast<uint32_t>(index), record.nullFlags, nullWords);
    // Alignment depends on the file's ODS version and alignment table, and it is applied before
    // every field, null or not.
    AlignFieldOffset(*reader.PCurrAlignment, reader.CurrODS, offset, f.dtype, record.nullWords);
    FieldValue& v = values[static_cast<size_t>(index)];
    // A null field still reports where its bytes would be and their size, and the offset still
    // moves past it below.
    if (isNull) {
      v.kind = ValueKind::Null;
      v.dataOffset = offset;
      v.dataLength = StorageSize(f.dtype, f.length);
    } else {
      v.kind = ValueKind::Null;  // what an error while decoding leaves behind
      v = DecodeField(reader, forUserRelation, f.subType, f.length, f.dtype, data, offset);
    }
    offset += StorageSize(f.dtype, f.length);
  }
}

bool IsExactNumeric(int dtype) {
  return dtype == dtype_byte || dtype == dtype_short || dtype == dtype_long || dtype == dtype_quad ||
         dtype == dtype_int64;
}

// A record of an older format holds an exact number with the scale and width of its time;
// the current field list renders it with today's. Re-express it so the two agree.
void FitToCurrentField(FieldValue& v, const TFormatField& stored, const TTableFieldDef& current) {
  if (v.kind == ValueKind::Double && IsExactNumeric(current.dtype)) {
    // A column changed from a floating type to an exact one: the engine rounds to the scale.
    const double scaled = v.real * std::pow(10.0, -current.scale);
    // 9.2e18 lies just below the int64 limit, so llround below cannot overflow; infinities and NaN
    // are caught here too.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) {
      v.truncated = true;
      return;
    }
    // Example: 3.14159 with current scale -2 gives scaled 314.159, rounded to 314.
    v.integer = std::llround(scaled);
    // Picks the narrowest kind that the column type allows and the value fits: a short column
    // holding 40000 becomes Integer, and int64 and quad columns are always Int64.
    v.kind = current.dtype == dtype_short && v.integer >= INT16_MIN && v.integer <= INT16_MAX ? ValueKind::SmallInt
             : current.dtype != dtype_int64 && current.dtype != dtype_quad && v.integer >= INT32_MIN && v.integer <= INT32_MAX
                 ? ValueKind::Integer
                 : ValueKind::Int64;
    return;
  }
  const bool integral = v.kind == ValueKind::Byte || v.kind == ValueKind::SmallInt ||
                        v.kind == ValueKind::Integer || v.kind == ValueKind::Int64;
  // Non-integers pass through unchanged, and so do integers whose stored type and scale match the
  // current field.
  if (!integral || (stored.dtype == static_cast<uint8_t>(current.dtype) && stored.scale == current.scale)) return;
  if (current.dtype == dtype_real || current.dtype == dtype_double || current.dtype == dtype_d_float) {
    // 12345 at stored scale -2 becomes 123.45 for a floating column.
    v.real = static_cast<double>(v.integer) * std::pow(10.0, stored.scale);
    v.kind = ValueKind::Double;
    return;
  }
  if (!IsExactNumeric(current.dtype)) return;
  // A positive shift multiplies: 12345 moved from scale -2 to -3 becomes 123450. A negative shift
  // divides, rounding half away from zero: 12345 moved from -3 to -2 is 1234 remainder 5, so 1235,
  // and -12345 gives -1235.
  int shift = stored.scale - current.scale;
  // The 128-bit intermediate lets the scaled value pass the int64 range without wrapping, so the
  // range check below can catch it.
  __int128 x = v.integer;
  for (; shift > 0; --shift) x *= 10;
  if (shift < 0) {
    __int128 d = 1;
    for (; shift < 0; ++shift) d *= 10;
    const __int128 q = x / d;
    const __int128 r = x % d;
    x = q + (2 * (r < 0 ? -r : r) >= d ? (x < 0 ? -1 : 1) : 0);
  }
  if (x > std::numeric_limits<int64_t>::max() || x < std::numeric_limits<int64_t>::min()) {
    v.truncated = true;
    return;
  }
  v.integer = static_cast<int64_t>(x);
  // Unlike the floating branch above, Integer is chosen here only for short and long columns;
  // other exact types stay Int64.
  if (current.dtype == dtype_short && v.integer >= INT16_MIN && v.integer <= INT16_MAX) {
    v.kind = ValueKind::SmallInt;
  } else if ((current.dtype == dtype_short || current.dtype == dtype_long) && v.integer >= INT32_MIN &&
             v.integer <= INT32_MAX) {
    v.kind = ValueKind::Integer;
  } else {
    v.kind = ValueKind::Int64;
  }
}

// A record read as its own format describes it: every field id at the format's offset with
// the format's type. The null flags are the record's own first words, whatever count the
// caller fetched it with.
RecordValues DecodeWithFormat(TDbOds& reader, const TRelationFieldDefs& fields,
                              const FetchedRecord& record, const TRecordFormat& format) {
  // Field id i is entry i of the list, of the format and of the null bits alike.
  const int32_t count = std::clamp(fields.count, 0, static_cast<int32_t>(fields.fields.size()));
  RecordValues values(static_cast<size_t>(count));
  const Bytes data(record.data.data(), static_cast<size_t>(std::max(0, record.dataLength)));
  for (int32_t i = 0; i < count; ++i) {
    // A field id that is not a field of the relation today (a dropped column) decodes to
    // nothing, as the field-list walk has it, whatever an older record still holds there.
    const TTableFieldDef& current = fields.fields[static_cast<size_t>(i)];
    // An empty slot in the current list (no type, no name) is the dropped-column case described
    // above.
    if (current.dtype == 0 && current.field_name.empty()) {
      values[static_cast<size_t>(i)].kind = ValueKind::Null;
      continue;
    }
    // Field ids beyond the format, or with no type in it, keep their default value.
    if (static_cast<size_t>(i) >= format.size()) continue;
    const TFormatField& f = format[static_cast<size_t>(i)];
    if (f.dtype == 0) continue;
    FieldValue& v = values[static_cast<size_t>(i)];
    if (f.offset == 0) {  // computed: the record has no bytes for it
      v.kind = ValueKind::Null;
      continue;
    }
    // Null bits are read from the record's own data, 32 per word: field 40 is bit 8 of the word at
    // byte 4.
    const size_t word = 4 * (static_cast<size_t>(i) / 32);
    // A record too short for the flag word, or for the field's start, leaves the value untouched.
    if (!Fits(data, word, 4) || f.offset >= data.size()) continue;
    const bool isNull = (LoadU32(data.data() + word) & (1u << (i % 32))) != 0;
    const int16_t dtype = static_cast<int16_t>(f.dtype);
    // The descriptor's varying length counts the 2-byte prefix, while DecodeField takes characters
    // without it; the max keeps a damaged length at 0.
    const int32_t length = dtype == dtype_varying ? std::max(0, f.length - 2) : f.length;
    if (isNull) {
      v.kind = ValueKind::Null;
      v.dataOffset = static_cast<int32_t>(f.offset);
      // f.offset is below data.size() here, so the subtraction cannot wrap.
      v.dataLength = static_cast<int32_t>(std::min<size_t>(StorageSize(dtype, length), data.size() - f.offset));
      continue;
    }
    // Always decoded as a user relation's field, then fitted to the type and scale of the current
    // list.
    v = DecodeField(reader, true, f.sub_type, length, dtype, data, static_cast<int32_t>(f.offset));
    FitToCurrentField(v, f, fields.fields[static_cast<size_t>(i)]);
  }
  return values;
}

}  // namespace

RecordValues DecodeSystemRecord(TDbOds& reader, const TRelationDefs& relation,
                                const FetchedRecord& record) {
  // The count is bounded by the fields actually present, so a larger fld_count cannot index past
  // relation.fields.
  const int32_t count = std::clamp<int32_t>(relation.fld_count, 0, static_cast<int32_t>(relation.fields.size()));
  RecordValues values(static_cast<size_t>(count));
  int32_t index = 0;
  int16_t dtype = 0;
  // A type missing from the built-in definitions is logged for each field and walked as undefined.
  auto fieldOf = [&](int32_t i) {
    WalkField w;
    TSysFieldDef def{};
    const TFieldTypes kind = relation.fields[static_cast<size_t>(i)].kind;
    if (!reader.SystemRelations.FindSystemField(kind, def)) {
      LogMessage("type " + std::to_string(static_cast<int>(kind)) + " not found in SysFieldDefs");
      w.defined = false;
      return w;
    }
    w.dtype = def.dtype;
    w.length = def.length;
    w.subType = def.sub_type;
    return w;
  };
  // Only the system path catches here: the values decoded before the exception are returned, and
  // the index and type where the walk stopped are logged.
  try {
    Walk(reader, record, count, false, values, fieldOf, index, dtype);
  } catch (const std::exception& e) {
    char where[64];
    std::snprintf(where, sizeof where, "at rec %d type %d", static_cast<int>(index), static_cast<int>(dtype));
    LogMessage(std::string(e.what()) + where);
  }
  return values;
}

RecordValues DecodeUserRecord(TDbOds& reader, const TRelationFieldDefs& fields,
                              const FetchedRecord& record, const TRecordFormat* format) {
  if (format != nullptr) return DecodeWithFormat(reader, fields, record, *format);
  const int32_t count = std::clamp(fields.count, 0, static_cast<int32_t>(fields.fields.size()));
  RecordValues values(static_cast<size_t>(count));
  int32_t index = 0;
  int16_t dtype = 0;
  auto fieldOf = [&](int32_t i) {
    const TTableFieldDef& f = fields.fields[static_cast<size_t>(i)];
    return WalkField{true, f.dtype, f.length, f.sub_type};
  };
  // With no catch here, any exception from decoding reaches the caller.
  Walk(reader, record, count, true, values, fieldOf, index, dtype);
  return values;
}

RecordValues DecodeRelationRecord(TDbOds& reader, int32_t relationId, const TRelationFieldDefs& fields,
                                  const FetchedRecord& record) {
  const TRecordFormat* format = reader.FindFormat(relationId, record.format);
  // The missing format is recorded and the record is still decoded with the current list.
  if (format == nullptr) reader.NoteMissingFormat(relationId, record.format);
  return DecodeUserRecord(reader, fields, record, format);
}

}  // namespace lithodex
