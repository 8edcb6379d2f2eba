/*
 * Summarises the live records of data pages and counts the records whose format differs from a
 * given one. ForEachLiveHead walks one page's line index and hands the format byte of each live
 * record to a callback. SummarisePageRecords uses it while the head scan has a whole page in
 * memory, keeping the live count, the first format and whether formats mix.
 * CountRecordsNotInFormat answers from those summaries when they are known and unmixed, and reads
 * the page again only otherwise.
 */
#include "reader/record_census.h"

#include "ods/page_geometry.h"
#include "ods/page_types.h"
#include "ods/record_header.h"
#include "reader/db_ods.h"

namespace lithodex {

namespace {

// Calls f(format) for every live record head of the page.
template <typename F>
void ForEachLiveHead(Bytes page, F&& f) {
  // Each line entry takes 4 bytes from dpg::rpt; the walk stops at the first entry running past
  // the page, as with a damaged count.
  const int32_t count = U16At(page, dpg::count);
  for (int32_t line = 0; line < count; ++line) {
    const size_t at = dpg::rpt + 4 * static_cast<size_t>(line);
    if (!Fits(page, at, 4)) break;
    const LineEntry entry = LineAt(page.data(), line);
    // Entries too short to carry data beyond the record header, or lying outside the page, are
    // skipped.
    if (entry.length <= rhd::data || !Fits(page, entry.offset, entry.length)) continue;
    const uint8_t* piece = page.data() + entry.offset;
    if ((LoadU16(piece + rhd::flags) & kNotLiveRecord) != 0) continue;
    f(piece[rhd::format]);
  }
}

}  // namespace

PageRecordSummary SummarisePageRecords(Bytes page) {
  PageRecordSummary s;
  s.known = true;
  s.orphan = (U8At(page, pag::flags) & kPageFlagOrphan) != 0;
  ForEachLiveHead(page, [&](uint8_t format) {
    // The first live record sets the format and later different ones only mark it mixed: formats
    // 3, 3, 4 give format 3, live 3, mixed.
    if (s.live == 0) {
      s.format = format;
    } else if (format != s.format) {
      s.mixed = true;
    }
    ++s.live;
  });
  return s;
}

int64_t CountRecordsNotInFormat(TDbOds& reader, int32_t relationId, int32_t format) {
  const auto item = reader.RelationDPList.find(relationId);
  if (item == reader.RelationDPList.end()) return 0;
  int64_t count = 0;
  ByteBuffer page;
  for (const int32_t pg : item->second.RelPages) {
    // Only pages typed as data by the head scan are counted.
    if (pg < 0 || pg >= reader.PageCount() || reader.PageNoToType[static_cast<size_t>(pg)] != pag_data) continue;
    const PageRecordSummary* s = reader.PageSummary(pg);
    // A known, unmixed summary of an orphan page, or of a page the inventory marks unused,
    // contributes nothing.
    if (s != nullptr && s->known && !s->mixed && (s->orphan || !reader.IsPageUsed(pg))) continue;
    // In an unmixed summary all live records share s->format, so either all of them count or none
    // do.
    if (s != nullptr && s->known && !s->mixed) {
      if (s->live > 0 && s->format != format) count += s->live;
      continue;
    }
    // Unknown or mixed pages are read again; a page ReadPage refuses is skipped.
    if (!reader.ReadPage(pg, page)) continue;
    const Bytes bytes(page.data(), static_cast<size_t>(reader.PageSize()));
    if ((bytes[pag::flags] & kPageFlagOrphan) != 0) continue;
    ForEachLiveHead(bytes, [&](uint8_t f) {
      if (f != format) ++count;
    });
  }
  return count;
}

}  // namespace lithodex
