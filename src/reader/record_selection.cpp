/*
 * Visits each live record of one relation in the order of its page list and passes it, unpacked,
 * to onRecord. Damage that leaves no data, and any exception on a line, go to onError, and the
 * walk moves on to the next line. The null-flag size comes from the relation's current field
 * count, which is 0 when the relation has no field definitions.
 */
#include "reader/record_selection.h"

#include <exception>

#include "ods/dsc.h"
#include "ods/page_geometry.h"
#include "ods/page_types.h"
#include "ods/record_header.h"
#include "reader/db_ods.h"

namespace lithodex {

void SelectRelationRecords(TDbOds& reader, int32_t relationId, const OnSelectedRecord& onRecord,
                           const OnRecordError& onError) {
  const auto item = reader.RelationDPList.find(relationId);
  if (item == reader.RelationDPList.end()) return;
  const auto defs = reader.RelationToFieldDefs.find(relationId);
  const uint32_t fieldCount = defs == reader.RelationToFieldDefs.end() ? 0 : static_cast<uint32_t>(defs->second.count);
  const uint32_t nullWords = NullFlagWords(fieldCount);

  ByteBuffer page;
  FetchedRecord record;
  const std::vector<int32_t> pages = item->second.RelPages;
  for (const int32_t pg : pages) {
    // Only pages the load typed as data pages, that can be read and are not orphans, are scanned.
    if (pg < 0 || static_cast<size_t>(pg) >= reader.PageNoToType.size()) continue;
    if (reader.PageNoToType[static_cast<size_t>(pg)] != pag_data) continue;
    if (!reader.ReadPage(pg, page)) continue;
    const Bytes pageBytes(page.data(), static_cast<size_t>(reader.PageSize()));
    if ((pageBytes[pag::flags] & kPageFlagOrphan) != 0) continue;
    const int32_t count = LoadU16(pageBytes.data() + dpg::count);
    for (int32_t line = 0; line < count; ++line) {
      try {
        const size_t at = dpg::rpt + 4 * static_cast<size_t>(line);
        if (!Fits(pageBytes, at, 4)) break;
        const LineEntry entry = LineAt(pageBytes.data(), line);
        if (entry.length == 0) continue;
        // A cheap check of the raw head's flags before fetching; the length test makes sure both
        // flag bytes lie inside the entry.
        if (Fits(pageBytes, entry.offset, entry.length) && entry.length > rhd::flags + 1 &&
            (LoadU16(pageBytes.data() + entry.offset + rhd::flags) & kNotLiveRecord) != 0) {
          continue;
        }
        FetchRecord(reader, pageBytes, line, nullWords, record);
        if (record.damaged && record.dataLength == 0) {
          onError(pg, line, record.damage);
          continue;
        }
        // A record no longer than its null-flag area has no field bytes and is skipped without a
        // report.
        if (!(4 * static_cast<int64_t>(nullWords) < record.dataLength)) continue;
        onRecord(pg, line, record);
      } catch (const std::exception& e) {
        onError(pg, line, e.what());
      }
    }
  }
}

}  // namespace lithodex
