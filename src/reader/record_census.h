// How many live records each data page holds and in which record format, gathered while the
// load reads every page once, so that summaries over a whole relation need no second pass.
#pragma once

#include <cstdint>

#include "ods/bytes.h"

namespace lithodex {

class TDbOds;

struct PageRecordSummary {
  uint16_t live = 0;   // heads of live records (what the scripts would write)
  uint8_t format = 0;  // their rhd_format when all share one
  bool mixed = false;  // live records of more than one format
  bool known = false;  // the page was summarised (a data page whose checksum is right)
  bool orphan = false;  // pag_flags has the orphan bit
};

// Live record heads of one data page; the page may be damaged in any way.
PageRecordSummary SummarisePageRecords(Bytes page);

// Live records of a relation whose rhd_format differs from `format`, over the pages the
// scripts read (data pages of the relation's list, in use, not orphans). Pages the load
// summarised are not read again.
int64_t CountRecordsNotInFormat(TDbOds& reader, int32_t relationId, int32_t format);

}  // namespace lithodex
