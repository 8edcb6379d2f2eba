/*
 * Builds a loadable test database on top of DbBuilder. Relations are declared first. Rows and
 * blobs are encoded and placed on data pages as they are added, and Finish then writes the system
 * records that describe everything. Each Relation keeps its formats, its pointer and data pages,
 * and the current page Place fills; a piece that does not fit opens a new page. WriteCatalogue
 * writes the field and domain records, relations, formats, database, character sets and, last,
 * RDB$PAGES, which lists the pointer pages that exist by then.
 */
#include "builder/catalogue_builder.h"

#include <algorithm>
#include <stdexcept>

#include "builder/system_layouts.h"
#include "ods/dsc.h"
#include "ods/page_types.h"
#include "ods/record_header.h"

namespace lithodex::testing {

namespace {

// The bytes of a fixed-size type; text and varying have no default length.
int16_t DefaultLength(int16_t dtype) {
  // Returning 0 makes MakeFormat keep the caller's length of 0 for text and varying.
  if (dtype == dtype_text || dtype == dtype_varying) return 0;
  // Fixed types take their storage size from FieldStorageBytes with length 0.
  return static_cast<int16_t>(FieldStorageBytes(FieldSpec{dtype, 0}));
}

// An absent optional becomes NULL, and an empty string becomes NULL rather than an empty blob.
Value OptionalShort(const std::optional<int16_t>& v) { return v ? Value::Int(*v) : Value::Null(); }
Value BlobTextOrNull(const std::string& s) { return s.empty() ? Value::Null() : Value::TextBlob(s); }

}  // namespace

CatalogueBuilder::CatalogueBuilder(const DbOptions& options) : db_(options) {
  // Each system relation gets an empty entry marked system. Rel can then find it for rows and
  // pages, and WriteCatalogue gives it an RDB$RELATIONS record.
  for (const auto& s : SystemRelationNames()) {
    Relation& r = relations_[s.id];
    r.id = s.id;
    r.name = s.name;
    r.system = true;
  }
  // RDB$PAGES' first pointer page is the one the header names: make it early, like the engine.
  NewDataPage(kRelPages);
  // front() exists because NewDataPage has just made the relation's first pointer page.
  db_.SetHdrPages(relations_[kRelPages].pointerPages.front());

  // The key is the character set id and the value is name and bytes per character; AddCharset
  // replaces by id.
  charsets_[0] = {"NONE", 1};
  charsets_[1] = {"OCTETS", 1};
  charsets_[2] = {"ASCII", 1};
  charsets_[3] = {"UNICODE_FSS", 3};
  charsets_[4] = {"UTF8", 4};
  charsets_[52] = {"WIN1251", 1};
  charsets_[53] = {"WIN1252", 1};
}

void CatalogueBuilder::AddCharset(int16_t id, const std::string& name, int16_t bytesPerChar) {
  charsets_[id] = {name, bytesPerChar};
}

CatalogueBuilder::Relation& CatalogueBuilder::Rel(int32_t id) {
  const auto found = relations_.find(id);
  // Rows and pages can only go to system relations or to ids declared with AddUserRelation.
  if (found == relations_.end()) throw std::invalid_argument("relation " + std::to_string(id) + " not declared");
  return found->second;
}

// ---- pages -----------------------------------------------------------------------------------

int32_t CatalogueBuilder::NewDataPage(int32_t relation) {
  Relation& r = Rel(relation);
  // The new page's dpg_sequence is its index among the relation's data pages, from 0.
  const int32_t sequence = static_cast<int32_t>(r.dataPages.size());
  const int32_t page = db_.AddDataPage(static_cast<uint16_t>(relation), sequence);
  // Slot = sequence mod dbb_dp_per_pp on pointer page sequence div dbb_dp_per_pp.
  if (r.pointerPages.empty() || !db_.AppendPointerSlot(r.pointerPages.back(), page)) {
    // Used when there is no pointer page yet or the last one takes no more slots. The new pointer
    // page gets the next pointer sequence, is chained from the previous one, and receives the
    // page.
    const int32_t pp = db_.AddPointerPage(static_cast<uint16_t>(relation),
                                          static_cast<int32_t>(r.pointerPages.size()), {}, 0);
    if (!r.pointerPages.empty()) db_.SetPointerNext(r.pointerPages.back(), pp);
    r.pointerPages.push_back(pp);
    db_.AppendPointerSlot(pp, page);
  }
  r.dataPages.push_back(page);
  // Rows placed later go to this page.
  r.current = page;
  return page;
}

const std::vector<int32_t>& CatalogueBuilder::DataPages(int32_t relation) { return Rel(relation).dataPages; }
const std::vector<int32_t>& CatalogueBuilder::PointerPages(int32_t relation) { return Rel(relation).pointerPages; }

RowRef CatalogueBuilder::Place(int32_t relation, const ByteBuffer& piece) {
  Relation& r = Rel(relation);
  // AddLine returns -1 when the piece does not fit. With no current page yet, the first row goes
  // straight to a new page.
  int32_t line = r.current >= 0 ? db_.AddLine(r.current, piece) : -1;
  if (line < 0) {
    NewDataPage(relation);
    line = db_.AddLine(r.current, piece);
    // A piece that fails even on a fresh, empty page cannot be placed at all.
    if (line < 0) throw std::length_error("a piece of " + std::to_string(piece.size()) + " bytes does not fit a page");
  }
  RowRef ref;
  ref.page = r.current;
  ref.line = line;
  // current is always the last data page NewDataPage pushed, so its sequence is the page count
  // minus 1.
  ref.sequence = static_cast<int32_t>(r.dataPages.size()) - 1;
  ref.recordNumber = db_.RecordNumber(ref.sequence, line);
  return ref;
}

RowRef CatalogueBuilder::PlaceRecord(int32_t relation, const RecordHeader& header, const ByteBuffer& packed) {
  const ByteBuffer piece = RecordPiece(header, packed);
  // What an empty page holds for one piece: the page less its fixed part and one line entry.
  const size_t roomOnEmpty = static_cast<size_t>(db_.PageSize() - 24 - 4) & ~size_t{3};
  if (piece.size() <= roomOnEmpty) return Place(relation, piece);

  // Too long for one page: a chain of pieces on fresh pages, head first.
  const size_t perPiece = roomOnEmpty - rhdf::data;
  const size_t count = (packed.size() + perPiece - 1) / perPiece;
  std::vector<int32_t> pages;
  std::vector<size_t> sizes;
  for (size_t k = 0; k < count; ++k) {
    // Each piece gets a fresh page even when the current page has room, so the chain's pages are
    // consecutive in the relation's sequence.
    pages.push_back(NewDataPage(relation));
    sizes.push_back(perPiece);
  }
  const auto lines = AddFragmentedRecord(db_, pages, header, packed, sizes);
  RowRef ref;
  ref.page = pages.front();
  ref.line = lines.front();
  // The head piece is on the first of the count pages just added, so its sequence is the data page
  // count minus count.
  ref.sequence = static_cast<int32_t>(Rel(relation).dataPages.size() - count);
  ref.recordNumber = db_.RecordNumber(ref.sequence, ref.line);
  return ref;
}

RowRef CatalogueBuilder::AddPiece(int32_t relation, Bytes piece) {
  return Place(relation, ByteBuffer(piece.begin(), piece.end()));
}

Value CatalogueBuilder::AddBlob(int32_t relation, const BlobSpec& blob, const BlobHeaderFields& fields) {
  const ByteBuffer piece = WriteBlob(db_, blob, fields);
  const RowRef ref = Place(relation, piece);
  // The blob id is built from the relation and the record number of the line that holds the blob
  // header.
  return Value::BlobId(relation, ref.recordNumber);
}

Value CatalogueBuilder::ResolveBlob(int32_t relation, const Value& v) {
  // Blob values are written here, before the record that refers to them, so that record stores the
  // resulting id. Other values pass through unchanged.
  return v.kind == Value::Kind::Blob ? AddBlob(relation, v.blob) : v;
}

// ---- relations and rows ----------------------------------------------------------------------

CatalogueBuilder::Format CatalogueBuilder::MakeFormat(std::vector<UserField> fields) const {
  // The first pass defaults lengths (written back into the fields kept in the Format) and assigns
  // ids. The second pass fills byFieldId by id. With ids 0 and 3, byFieldId has four entries, and
  // ids 1 and 2 keep a blank FieldSpec.
  Format f;
  int32_t maxId = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    UserField& u = fields[i];
    if (u.length == 0) u.length = DefaultLength(u.dtype);
    const int32_t id = u.fieldId >= 0 ? u.fieldId : static_cast<int32_t>(i);
    f.fieldIdOfIndex.push_back(id);
    maxId = std::max(maxId, id);
  }
  // An empty field list leaves maxId at -1 and byFieldId empty.
  f.byFieldId.assign(static_cast<size_t>(maxId + 1), FieldSpec{});
  for (size_t i = 0; i < fields.size(); ++i) {
    const UserField& u = fields[i];
    // A field that is not stored keeps a blank entry, so the record layout gives it no bytes; its
    // descriptor entry is written separately in WriteCatalogue.
    if (u.storedInFormat) f.byFieldId[static_cast<size_t>(f.fieldIdOfIndex[i])] = {u.dtype, u.length};
  }
  f.fields = std::move(fields);
  return f;
}

int32_t CatalogueBuilder::AddUserRelation(int32_t id, const std::string& name, std::vector<UserField> fields) {
  // Ids of system relations also count as taken, because the constructor entered them.
  if (relations_.count(id) != 0) throw std::invalid_argument("relation " + std::to_string(id) + " declared twice");
  Relation& r = relations_[id];
  r.id = id;
  r.name = name;
  r.formats.push_back(MakeFormat(std::move(fields)));
  return id;
}

int CatalogueBuilder::AddFormat(int32_t relation, std::vector<UserField> fields) {
  Relation& r = Rel(relation);
  r.formats.push_back(MakeFormat(std::move(fields)));
  // Format n sits at index n - 1, so the new size is the new format's number.
  return static_cast<int>(r.formats.size());
}

RowRef CatalogueBuilder::AddRow(int32_t relation, std::vector<Value> values, const RowOptions& options) {
  Relation& r = Rel(relation);
  if (r.formats.empty()) throw std::invalid_argument("relation " + std::to_string(relation) + " has no format");
  // A format of 0 or less selects the current, last format.
  const int number = options.format > 0 ? options.format : static_cast<int>(r.formats.size());
  if (number > static_cast<int>(r.formats.size())) throw std::invalid_argument("no such format");
  const Format& format = r.formats[static_cast<size_t>(number - 1)];

  // Every field id starts as NULL. Values past the field list are ignored, missing trailing values
  // stay NULL, and ids without a declared field stay NULL.
  std::vector<Value> byId(format.byFieldId.size(), Value::Null());
  for (size_t i = 0; i < values.size() && i < format.fieldIdOfIndex.size(); ++i) {
    byId[static_cast<size_t>(format.fieldIdOfIndex[i])] = ResolveBlob(relation, values[i]);
  }
  const ByteBuffer data = EncodeRecordData(format.byFieldId, byId, Ods());
  RecordHeader header;
  header.transaction = options.transaction;
  header.flags = options.flags;
  // The header stores the format number the data was laid out with, which lets older rows keep
  // older formats.
  header.format = static_cast<uint8_t>(number);
  return PlaceRecord(relation, header, PackRecordData(data));
}

RowRef CatalogueBuilder::AddSystemRecord(int32_t relation, const std::map<std::string, Value>& values,
                                         const RowOptions& options) {
  const DbOptions& o = db_.Options();
  // The column list and its order come from the layout for the database's ODS version, not from
  // the map.
  const std::vector<SysColumn> columns = SystemColumns(relation, o.odsMajor, o.odsMinor, o.odsMinorOriginal);
  if (columns.empty()) throw std::invalid_argument("no layout for system relation " + std::to_string(relation));
  std::vector<FieldSpec> layouts;
  std::vector<Value> row;
  for (const SysColumn& c : columns) {
    layouts.push_back(c.layout);
    const auto v = values.find(c.name);
    // Map keys that name no column of the layout are ignored.
    row.push_back(v == values.end() ? Value::Null() : ResolveBlob(relation, v->second));
  }
  const ByteBuffer data = EncodeRecordData(layouts, row, Ods());
  RecordHeader header;
  header.transaction = options.transaction;
  header.flags = options.flags;
  // System records get format 0 unless the options give one.
  header.format = static_cast<uint8_t>(options.format > 0 ? options.format : 0);
  return PlaceRecord(relation, header, PackRecordData(data));
}

void CatalogueBuilder::AddPagesRecord(int32_t page, int32_t relation, int32_t sequence, int16_t type) {
  // The record is only queued here; WriteCatalogue writes it after the generated RDB$PAGES
  // records.
  extraPages_.push_back({page, relation, sequence, type});
}

// ---- the catalogue -------------------------------------------------------------------------

void CatalogueBuilder::WriteCatalogue() {
  // Domains and relation fields of every user relation's current format.
  for (auto& [id, r] : relations_) {
    // Only the current format's fields get RDB$FIELDS and RDB$RELATION_FIELDS records. Older
    // formats show up only in RDB$FORMATS.
    if (r.system || r.formats.empty()) continue;
    const Format& current = r.formats.back();
    for (size_t i = 0; i < current.fields.size(); ++i) {
      const UserField& u = current.fields[i];
      // The counter is shared by all relations, so generated domain names (RDB$1, RDB$2, ...)
      // never repeat.
      const std::string domain = u.domain.empty() ? "RDB$" + std::to_string(++domainCounter_) : u.domain;
      const bool isText = u.dtype == dtype_text || u.dtype == dtype_varying || u.dtype == dtype_cstring;
      std::map<std::string, Value> f = {
          {"RDB$FIELD_NAME", Value::Text(domain)},
          {"RDB$FIELD_LENGTH", Value::Int(u.length)},
          {"RDB$FIELD_SCALE", Value::Int(u.scale)},
          {"RDB$FIELD_TYPE", Value::Int(FieldTypeOfDtype(u.dtype))},
          {"RDB$FIELD_SUB_TYPE", OptionalShort(u.subType)},
          {"RDB$SYSTEM_FLAG", Value::Int(0)},
          {"RDB$SEGMENT_LENGTH", u.dtype == dtype_blob && !u.segmentLength ? Value::Int(80) : OptionalShort(u.segmentLength)},
          {"RDB$CHARACTER_LENGTH", isText && !u.charLength ? Value::Int(u.length) : OptionalShort(u.charLength)},
          {"RDB$CHARACTER_SET_ID", OptionalShort(u.charset)},
          {"RDB$FIELD_PRECISION", OptionalShort(u.precision)},
          {"RDB$DEFAULT_SOURCE", BlobTextOrNull(u.domainDefault)},
          {"RDB$COMPUTED_SOURCE", BlobTextOrNull(u.computedSource)},
      };
      if (!u.computedSource.empty()) {
        // Any BLR will do: the reader only tests that it is there.
        f["RDB$COMPUTED_BLR"] = Value::Blob(BlobSpec::Text(std::string("\x05\x4c", 2), 2));
      }
      // Overrides are applied last, so they replace generated values or add other columns.
      for (const auto& [k, v] : u.domainOverrides) f[k] = v;
      AddSystemRecord(kRelFields, f);

      std::map<std::string, Value> rf = {
          {"RDB$FIELD_NAME", Value::Text(u.name)},
          {"RDB$RELATION_NAME", Value::Text(r.name)},
          {"RDB$FIELD_SOURCE", Value::Text(domain)},
          {"RDB$FIELD_POSITION", Value::Int(u.position >= 0 ? u.position : static_cast<int16_t>(i))},
          {"RDB$FIELD_ID", Value::Int(current.fieldIdOfIndex[i])},
          {"RDB$SYSTEM_FLAG", Value::Int(0)},
          {"RDB$NULL_FLAG", u.notNull ? Value::Int(1) : Value::Null()},
          {"RDB$DEFAULT_SOURCE", BlobTextOrNull(u.defaultSource)},
      };
      for (const auto& [k, v] : u.relationFieldOverrides) rf[k] = v;
      AddSystemRecord(kRelRelationFields, rf);
    }
  }

  for (auto& [id, r] : relations_) {
    // Omitting a name skips only the RDB$RELATIONS record of a system relation.
    if (r.system && std::find(omittedNames_.begin(), omittedNames_.end(), id) != omittedNames_.end()) continue;
    int32_t nextFieldId = 0;
    // RDB$FIELD_ID is one past the highest field id of any format: formats reaching ids 2 and 4
    // give 5.
    for (const Format& f : r.formats) nextFieldId = std::max<int32_t>(nextFieldId, static_cast<int32_t>(f.byFieldId.size()));
    AddSystemRecord(kRelRelations, {
        {"RDB$RELATION_ID", Value::Int(id)},
        {"RDB$SYSTEM_FLAG", Value::Int(r.system ? 1 : 0)},
        {"RDB$DBKEY_LENGTH", Value::Int(8)},
        {"RDB$FORMAT", Value::Int(static_cast<int64_t>(r.formats.size()))},
        {"RDB$FIELD_ID", Value::Int(nextFieldId)},
        {"RDB$RELATION_NAME", Value::Text(r.name)},
        {"RDB$OWNER_NAME", Value::Text("SYSDBA")},
        {"RDB$RELATION_TYPE", Value::Int(0)},
    });
  }

  // One RDB$FORMATS record per format: 12 bytes per field id.
  for (auto& [id, r] : relations_) {
    for (size_t n = 0; n < r.formats.size(); ++n) {
      const Format& f = r.formats[n];
      const RecordLayout layout = LayOutRecord(f.byFieldId, Ods());
      // Each field id has a 12-byte entry, and gaps stay all zero. The entry holds dtype, then
      // scale, length as two little-endian bytes, sub type as two little-endian bytes, two zero
      // bytes, and the offset as four little-endian bytes.
      std::string descriptor(12 * f.byFieldId.size(), '\0');
      for (size_t k = 0; k < f.byFieldId.size(); ++k) {
        const FieldSpec& s = f.byFieldId[k];
        if (s.dtype == 0) continue;
        const UserField* u = nullptr;
        // Finds the declared field with this id; u stays null when none has it.
        for (size_t i = 0; i < f.fields.size(); ++i) {
          if (static_cast<size_t>(f.fieldIdOfIndex[i]) == k) u = &f.fields[i];
        }
        // Varying gets two bytes more than its declared length (10 gives 12). Other types get at
        // least their type's size.
        const uint16_t bytes = static_cast<uint16_t>(s.dtype == dtype_varying ? s.length + 2 : std::max<int16_t>(s.length, DefaultLength(s.dtype)));
        const int16_t subType = u && u->subType ? *u->subType : 0;
        // The offset is where LayOutRecord puts this id in the record.
        const uint32_t offset = static_cast<uint32_t>(layout.offsets[k]);
        char* e = descriptor.data() + 12 * k;
        e[0] = static_cast<char>(s.dtype);
        e[1] = static_cast<char>(u ? u->scale : 0);
        e[2] = static_cast<char>(bytes & 0xFF);
        e[3] = static_cast<char>(bytes >> 8);
        e[4] = static_cast<char>(subType & 0xFF);
        e[5] = static_cast<char>((subType >> 8) & 0xFF);
        for (int b = 0; b < 4; ++b) e[8 + b] = static_cast<char>((offset >> (8 * b)) & 0xFF);
      }
      // A computed column is in the format with its type, but has no bytes: offset 0.
      for (size_t i = 0; i < f.fields.size(); ++i) {
        const UserField& u = f.fields[i];
        // Only non-stored fields reach the lines below. Their sub type and offset bytes stay zero.
        if (u.storedInFormat) continue;
        const uint16_t bytes = static_cast<uint16_t>(u.dtype == dtype_varying ? u.length + 2 : std::max<int16_t>(u.length, DefaultLength(u.dtype)));
        char* e = descriptor.data() + 12 * static_cast<size_t>(f.fieldIdOfIndex[i]);
        e[0] = static_cast<char>(u.dtype);
        e[1] = static_cast<char>(u.scale);
        e[2] = static_cast<char>(bytes & 0xFF);
        e[3] = static_cast<char>(bytes >> 8);
      }
      AddSystemRecord(kRelFormats, {
          {"RDB$RELATION_ID", Value::Int(id)},
          {"RDB$FORMAT", Value::Int(static_cast<int64_t>(n + 1))},
          {"RDB$DESCRIPTOR", Value::Blob(BlobSpec::Text(descriptor, 6))},
      });
    }
  }

  AddSystemRecord(kRelDatabase, {
      {"RDB$RELATION_ID", Value::Int(128)},
      {"RDB$CHARACTER_SET_NAME", dbCharset_ ? Value::Text(*dbCharset_) : Value::Null()},
  });

  // The map yields the character sets in ascending id order.
  for (const auto& [id, c] : charsets_) {
    AddSystemRecord(kRelCharsets, {
        {"RDB$CHARACTER_SET_NAME", Value::Text(c.first)},
        {"RDB$CHARACTER_SET_ID", Value::Int(id)},
        {"RDB$SYSTEM_FLAG", Value::Int(1)},
        {"RDB$BYTES_PER_CHARACTER", Value::Int(c.second)},
        {"RDB$DEFAULT_COLLATE_NAME", Value::Text(c.first)},
    });
  }

  // RDB$PAGES last: every other relation has its pointer pages by now. The records of
  // RDB$PAGES itself can add a data page to it, which changes no pointer page of another.
  std::vector<PagesRecord> records;
  // One pointer-page record per pointer page of each other relation, with its index as the page
  // sequence.
  for (auto& [id, r] : relations_) {
    if (id == kRelPages) continue;
    for (size_t s = 0; s < r.pointerPages.size(); ++s) {
      records.push_back({r.pointerPages[s], id, static_cast<int32_t>(s), pag_pointer});
    }
  }
  // RDB$PAGES describes only its first pointer page, the one the header names.
  records.push_back({relations_[kRelPages].pointerPages.front(), kRelPages, 0, pag_pointer});
  records.insert(records.end(), extraPages_.begin(), extraPages_.end());
  for (const PagesRecord& p : records) {
    AddSystemRecord(kRelPages, {
        {"RDB$PAGE_NUMBER", Value::Int(p.page)},
        {"RDB$RELATION_ID", Value::Int(p.relation)},
        {"RDB$PAGE_SEQUENCE", Value::Int(p.sequence)},
        {"RDB$PAGE_TYPE", Value::Int(p.type)},
    });
  }
  // The check runs after the records are written, since writing them is what can add a second
  // pointer page.
  if (relations_[kRelPages].pointerPages.size() > 1) {
    throw std::length_error("RDB$PAGES outgrew its first pointer page, which is all the reader walks");
  }
}

void CatalogueBuilder::Finish() {
  if (finished_) return;
  // Setting the flag first makes repeated calls, including the one inside WriteTo, write the
  // catalogue only once.
  finished_ = true;
  WriteCatalogue();
  // db_.Finish runs after the catalogue, so the header and inventory pages take in every page the
  // catalogue added.
  db_.Finish();
}

void CatalogueBuilder::WriteTo(const std::string& path) {
  Finish();
  db_.WriteTo(path);
}

}  // namespace lithodex::testing
