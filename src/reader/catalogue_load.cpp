// Bootstrapping the catalogue: RDB$PAGES through the header's pointer page, every relation's
// pointer and data pages, the page types, then the passes over the system relations.
#include "reader/catalogue_load.h"

#include <cmath>

#include "ods/dsc.h"
#include "ods/ods_version.h"
#include <algorithm>
#include "ods/intl_charsets.h"
#include "ods/page_geometry.h"
#include "ods/page_types.h"
#include "reader/codepage.h"
#include "reader/log.h"
#include "reader/record_decode.h"
#include "reader/record_fetch.h"

namespace lithodex {

// Bootstraps a reader's catalogue and supplies the helpers its handlers use. BootstrapCatalogue
// first lists the data pages named on the header's RDB$PAGES pointer page, decodes RDB$PAGES to
// find every relation's pointer pages, and walks those to register each relation's data pages. It
// then scans page types and decodes system relations in a fixed order, each through
// ExtractRelationsData and a handler that writes into the TDbOds maps. That order is required:
// RelationFieldsHandler finds domains only in InnerFieldNameToDefs, filled from RDB$FIELDS, and
// relation ids only in RelationNameToId, filled from RDB$RELATIONS. ValueAsInt and ValueAsText
// turn decoded values into catalogue numbers and trimmed names.
int32_t ValueAsInt(const FieldValue& v) {
  switch (v.kind) {
    case ValueKind::Byte:
    case ValueKind::SmallInt:
    case ValueKind::Integer:
    case ValueKind::Int64: return static_cast<int32_t>(v.integer);
    // A double is rounded to the nearest integer, halves away from zero, so 2.5 gives 3 and -2.5
    // gives -3; NaN, infinities and anything at or beyond 2147483648 in magnitude give 0.
    case ValueKind::Double: return std::isfinite(v.real) && std::fabs(v.real) < 2147483648.0 ? static_cast<int32_t>(std::lround(v.real)) : 0;
    default: return 0;
  }
}

std::string ValueAsText(const FieldValue& v) {
  if (v.kind != ValueKind::Text) return {};
  const std::string& s = v.bytes;
  // Every byte at or below 32 is stripped at both ends, so "  ABC \0" gives "ABC" and all-blank
  // text gives an empty string.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= 32) ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

TRecordFormat ParseFormatDescriptor(const FieldValue& descriptor) {
  TRecordFormat format;
  // Any kind other than ByteRows yields an empty format.
  if (descriptor.kind != ValueKind::ByteRows) return format;
  format.reserve(descriptor.rows.size());
  for (const auto& row : descriptor.rows) {
    TFormatField f;
    // Each row is read as one 12-byte entry: type byte, signed scale byte, then 16-bit length, sub
    // type and flags, and a 32-bit offset at byte 8.
    f.dtype = row[0];
    f.scale = static_cast<int8_t>(row[1]);
    f.length = LoadU16(row.data() + 2);
    f.sub_type = LoadS16(row.data() + 4);
    f.flags = LoadU16(row.data() + 6);
    f.offset = LoadU32(row.data() + 8);
    format.push_back(f);
  }
  return format;
}

void TDbOds::AddRelationPage(int32_t relationId, int32_t page,
                             std::map<int32_t, TRelationListItem>& lists) {
  // MaxRelation is raised even when the page turns out to be a repeat, because the repeat test
  // comes after it.
  TRelationListItem& item = lists[relationId];
  if (relationId > MaxRelation) MaxRelation = relationId;
  // A repeated page returns here, which keeps RelPages in first-registration order without
  // duplicates.
  if (!item.pageSet.insert(page).second) return;
  item.RelPages.push_back(page);

  // The tests are those of ReadPage, answered from the heads read in one pass.
  if (!headsScanned_) {
    NullProgressSink quiet;
    ScanHeads(quiet);
  }
  // Pages outside the file, unused or failing their checksum stay listed in RelPages but get no
  // sequence mapping.
  if (page < 0 || page >= PageCount() || !IsPageUsed(page)) return;
  const size_t at = static_cast<size_t>(page);
  if (headChecksumOk_[at] == 0) return;
  switch (static_cast<int8_t>(PageNoToType[at])) {
    case pag_pointer:
    case pag_data:
    // Only pointer, data and blob pages map their head sequence to the page; a later page with the
    // same sequence replaces the earlier one.
    case pag_blob: item.SeqToPage[headSequence_[at]] = page; break;
    default: break;
  }
}

void ExtractRelationsData(TDbOds& reader, TRelations relFrom, TRelations relTo, TCurrentOpNum opId,
                          int16_t pageMask, const TExtractRelationsDataCallback& callback,
                          ProgressSink& progress) {
  LogMessage(CurrentOpMessages[opId]);
  progress.SetStatus(CurrentOpMessages[opId]);
  progress.SetProgressMax(0);
  progress.SetProgressPosition(0);
  progress.ShowProgress();

  ByteBuffer page;
  FetchedRecord record;
  for (int32_t r = relFrom; r <= relTo; ++r) {
    const auto item = reader.RelationDPList.find(r);
    if (item == reader.RelationDPList.end()) continue;
    const TRelationDefs* defs = reader.SystemRelations.SystemRelation(r);
    if (defs == nullptr || defs->fld_count <= 0) continue;
    const uint32_t nullWords = NullFlagWords(static_cast<uint32_t>(defs->fld_count));
    // Copy: a handler may register pages of this relation while we walk it.
    const std::vector<int32_t> pages = item->second.RelPages;
    for (const int32_t p : pages) {
      if (!reader.ReadPage(p, page)) continue;
      // The type byte is taken modulo 32 and tested against one mask bit, so mask 32 (bit 5)
      // passes only pages whose type is 5.
      const int type = static_cast<uint8_t>(page[pag::type]) % 32;
      if ((pageMask & (1 << type)) == 0) continue;
      const Bytes pageBytes(page.data(), static_cast<size_t>(reader.PageSize()));
      const int32_t count = LoadU16(page.data() + dpg::count);
      for (int32_t line = 0; line < count; ++line) {
        progress.SetProgressMax(count - 1);
        progress.SetProgressPosition(0);
        FetchRecord(reader, pageBytes, line, nullWords, record);
        // A record whose dataLength is no larger than its null-flag words' bytes carries no field
        // data and is not passed to the callback.
        if (4 * static_cast<int64_t>(nullWords) < record.dataLength) {
          callback(DecodeSystemRecord(reader, *defs, record), reader);
        }
        progress.SetProgressPosition(line);
      }
    }
  }
  progress.HideProgress();
  LogMessage(CurrentOpMessages[CO_DONE]);
}

namespace {

void RdbPagesHandler(const RecordValues& v, TDbOds& r) {
  // Only RDB$PAGES rows whose value 3 is a pointer page count: value 1 is the relation id and
  // value 0 the page number, registered in RelationPPList.
  if (v.size() < 4 || ValueAsInt(v[3]) != pag_pointer) return;
  r.AddRelationPage(ValueAsInt(v[1]), ValueAsInt(v[0]), r.RelationPPList);
}

const FieldValue kUnassigned{};
// Short records read their missing values as an unassigned value, which ValueAsInt and ValueAsText
// turn into 0 and empty text.
const FieldValue& At(const RecordValues& v, size_t i) { return i < v.size() ? v[i] : kUnassigned; }

void RdbFieldsHandler(const RecordValues& v, TDbOds& r) {
  TTableFieldDef f;
  f.length = static_cast<int16_t>(ValueAsInt(At(v, 8)));
  f.precision = static_cast<int16_t>(ValueAsInt(At(v, 27)));
  f.scale = static_cast<int16_t>(ValueAsInt(At(v, 9)));
  f.dtype = BlrTypeToDtype(static_cast<uint16_t>(ValueAsInt(At(v, 10))));
  f.sub_type = static_cast<int16_t>(ValueAsInt(At(v, 11)));
  f.system_flag = static_cast<int16_t>(ValueAsInt(At(v, 15)));
  f.segment_length = static_cast<int16_t>(ValueAsInt(At(v, 17)));
  f.char_length = static_cast<int16_t>(ValueAsInt(At(v, 24)));
  f.charset = static_cast<int16_t>(ValueAsInt(At(v, 26)));
  f.inner_name = ValueAsText(At(v, 0));
  f.computed = !At(v, 4).IsNullish();
  f.computed_source = ValueAsText(At(v, 5));
  f.domain_default = ValueAsText(At(v, 7));
  // A rolled-back version can leave a second record with the same name: keep the first.
  if (!r.InnerFieldNameToDefs.emplace(f.inner_name, f).second) {
    LogMessage("duplicate domain " + f.inner_name + " in RDB$FIELDS ignored");
  }
}

class RelationsHandler {
 public:
  explicit RelationsHandler(RelationListSink& sink) : sink_(sink) {}
  void operator()(const RecordValues& v, TDbOds& r) const {
    const std::string name = ValueAsText(At(v, 8));
    const int32_t id = ValueAsInt(At(v, 3));
    // A repeat of either the name or the id drops the whole record, so RelationNameToId and
    // RelationIdToName stay mirror images.
    if (r.RelationNameToId.count(name) != 0 || r.RelationIdToName.count(id) != 0) {
      LogMessage("duplicate relation " + std::to_string(id) + " " + name + " in RDB$RELATIONS ignored");
      return;
    }
    r.RelationNameToId[name] = id;
    r.RelationIdToName[id] = name;
    sink_.NameRelation(id, name);
  }

 private:
  RelationListSink& sink_;
};

void RelationFieldsHandler(const RecordValues& v, TDbOds& r) {
  const std::string relationName = ValueAsText(At(v, 1));
  const std::string domain = ValueAsText(At(v, 2));
  const auto def = r.InnerFieldNameToDefs.find(domain);
  // A field whose domain was not read from RDB$FIELDS is dropped, so that pass must run first.
  if (def == r.InnerFieldNameToDefs.end()) return;
  TTableFieldDef f = def->second;
  f.field_name = ValueAsText(At(v, 0));
  if (f.field_name.empty()) return;
  f.f_pos = static_cast<int16_t>(ValueAsInt(At(v, 6)));
  const int32_t fieldId = ValueAsInt(At(v, 9));
  // Field ids must fit the 256-entry fields array of TRelationFieldDefs.
  if (fieldId > 255 || fieldId < 0) return;
  f.f_id = static_cast<int16_t>(fieldId);
  f.null_flag = static_cast<int16_t>(ValueAsInt(At(v, 16)));
  f.source = ValueAsText(At(v, 17));
  const auto rel = r.RelationNameToId.find(relationName);
  if (rel == r.RelationNameToId.end()) return;
  TRelationFieldDefs& defs = r.RelationToFieldDefs[rel->second];
  defs.fields[static_cast<size_t>(fieldId)] = f;
  // count becomes the highest id plus one; ids in between that were never filled keep default
  // entries.
  if (defs.count < fieldId + 1) defs.count = fieldId + 1;
}

void FormatsHandler(const RecordValues& v, TDbOds& r) {
  const int32_t relationId = ValueAsInt(At(v, 0));
  const int32_t format = ValueAsInt(At(v, 1));
  const FieldValue& descriptor = At(v, 2);
  if (descriptor.kind != ValueKind::ByteRows) {
    LogMessage("format " + std::to_string(format) + " of relation " + std::to_string(relationId) +
               ": descriptor could not be read");
    return;
  }
  // A truncated descriptor is still parsed and stored, with the entries it has.
  if (descriptor.truncated) {
    LogMessage("format " + std::to_string(format) + " of relation " + std::to_string(relationId) +
               ": descriptor is not a whole number of 12-byte entries");
  }
  // Keyed by relation id and format number; a later record with the same pair replaces the earlier
  // one.
  r.RelationFormats[{relationId, format}] = ParseFormatDescriptor(descriptor);
}

void DatabaseHandler(const RecordValues& v, TDbOds& r) {
  r.CodepageName = ValueAsText(At(v, 3));
  // The ANSI code page stays unless the stored charset name resolves to a charset with a nonzero,
  // usable code page.
  r.Codepage = AnsiCodePage();
  int32_t id = 0;
  if (CharsetIdByName(r.CodepageName, id)) {
    const int32_t cp = CharsetTextCodePage(id);
    if (cp != 0 && IsValidCodePage(cp)) r.Codepage = cp;
  }
}

void CharsetsHandler(const RecordValues& v, TDbOds& r) {
  const int32_t id = ValueAsInt(At(v, 4));
  // A later record with the same charset id replaces the earlier one.
  r.Charsets[id] = TCharsetItem{ValueAsText(At(v, 0)), ValueAsInt(At(v, 8))};
}

}  // namespace

void TDbOds::BootstrapCatalogue(ProgressSink& progress, RelationListSink& relations) {
  SystemRelations.BuildSystemRelations(CurrODS, GlobalHdr.hdr_ods_minor_original);
  // Files below ODS 11.0 use the older type alignment table, all others the ODS 11 table.
  PCurrAlignment = CurrODS < ODS_11_0 ? &TypeAlignmentsOds10 : &TypeAlignmentsOds11;

  ByteBuffer page;
  // When the header's RDB$PAGES page cannot be read or is not a pointer page, bootstrap stops here
  // and catalogueLoaded_ is not set.
  if (!ReadPage(GlobalHdr.hdr_PAGES, page) || static_cast<int8_t>(page[pag::type]) != pag_pointer) return;

  LogMessage(CurrentOpMessages[CO_LFRDB]);
  progress.SetStatus(CurrentOpMessages[CO_LFRDB]);
  MaxRelation = 0;
  {
    // The slot count is capped at dbb_dp_per_pp so a damaged count cannot read past the slot
    // array.
    const int32_t count = std::min<int32_t>(LoadU16(page.data() + ppg::count), dbb_dp_per_pp);
    const int32_t relation = LoadU16(page.data() + ppg::relation);
    // These are the data pages that let the next pass decode RDB$PAGES itself; the relation id
    // comes from the page, not from an assumption.
    for (int32_t i = 0; i < count; ++i) AddRelationPage(relation, PointerSlotAt(page.data(), i), RelationDPList);
  }
  LogMessage(CurrentOpMessages[CO_DONE]);

  ExtractRelationsData(*this, rel_pages, rel_pages, CO_EPP, 32, RdbPagesHandler, progress);
  relations.AddRelation("0");

  LogMessage(CurrentOpMessages[CO_EDP]);
  progress.SetStatus(CurrentOpMessages[CO_EDP]);
  // The bound is taken before the loop because AddRelationPage raises MaxRelation as it registers
  // pages; relation 0 is not walked here.
  const int32_t maxAtStart = MaxRelation;
  for (int32_t i = 1; i <= maxAtStart; ++i) {
    const auto item = RelationPPList.find(i);
    if (item == RelationPPList.end()) continue;
    relations.AddRelation(std::to_string(i));
    const std::vector<int32_t> pointerPages = item->second.RelPages;
    for (const int32_t p : pointerPages) {
      if (!ReadPage(p, page) || static_cast<int8_t>(page[pag::type]) != pag_pointer) continue;
      const int32_t count = std::min<int32_t>(LoadU16(page.data() + ppg::count), dbb_dp_per_pp);
      const int32_t relation = LoadU16(page.data() + ppg::relation);
      for (int32_t j = 0; j < count; ++j) AddRelationPage(relation, PointerSlotAt(page.data(), j), RelationDPList);
    }
  }
  LogMessage(CurrentOpMessages[CO_DONE]);

  LogMessage(CurrentOpMessages[CO_SPT]);
  progress.SetStatus(CurrentOpMessages[CO_SPT]);
  // Page types are scanned only after every data page has been registered and before any system
  // relation other than RDB$PAGES is decoded.
  ScanPageTypes(progress);

  ExtractRelationsData(*this, rel_fields, rel_fields, CO_RFT, 32, RdbFieldsHandler, progress);
  ExtractRelationsData(*this, rel_relations, rel_relations, CO_RRN, 32, RelationsHandler(relations), progress);
  ExtractRelationsData(*this, rel_rfr, rel_rfr, CO_RRF, 32, RelationFieldsHandler, progress);
  ExtractRelationsData(*this, rel_formats, rel_formats, CO_RPF, 32, FormatsHandler, progress);
  ExtractRelationsData(*this, rel_database, rel_database, CO_RCP, 32, DatabaseHandler, progress);
  ExtractRelationsData(*this, rel_charsets, rel_charsets, CO_RCS, 32, CharsetsHandler, progress);
  progress.SetStatus(CurrentOpMessages[CO_DONE]);
  // Set only when every pass above has run.
  catalogueLoaded_ = true;
}

}  // namespace lithodex
