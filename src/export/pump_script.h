// The data pump: INSERT statements that copy one relation's records of one database into a
// relation of another, column by column as mapped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/insert_line.h"
#include "reader/catalogue_types.h"
#include "reader/sinks.h"

namespace lithodex {

class TDbOds;

// One row of the mapping: source field id -> destination field id.
struct TConvertItem {
  bool enabled = false;
  int32_t from_idx = 0;
  int32_t to_idx = 0;
};
using TConvertItemArray = std::vector<TConvertItem>;

// One output column of the INSERT being built, indexed by destination position.
struct TOutRec {
  int32_t idx = 0;   // destination field id
  std::string name;  // destination field name; empty for a slot no mapping fills
  std::string Value;
};

// The columns of the pump's INSERT: for each enabled mapping i below srcFields.count, the
// destination field to_idx takes source value from_idx; slots by destination position, a
// later mapping replacing an earlier one on the same destination. Mappings that name no
// source field, no destination field or a computed destination are left out, each with a note.
// Text is cut to the destination's length. A value keeps its own meaning: a scaled number is
// written with the source's scale and the engine converts it to the destination's.
InsertPlan PlanPumpInsert(const std::string& dstRelationName, const TRelationFieldDefs& srcFields,
                          const TRelationFieldDefs& dstFields, const TConvertItemArray& mapping,
                          const std::map<int32_t, TCharsetItem>* dstCharsets, int32_t dstCodePage,
                          std::vector<std::string>& notes);

// Writes the script (INSERT lines, then COMMIT;) in the destination's code page. Returns false,
// writing nothing, when the source relation has no data page list or field definitions or the
// destination relation no field definitions or name. Per-record errors are logged with the
// source relation id; a file that cannot be written throws.
bool WritePumpScript(TDbOds& src, TDbOds& dst, int32_t srcRelationId, int32_t dstRelationId,
                     const TConvertItemArray& mapping, const std::string& fileName, ProgressSink& progress);

}  // namespace lithodex
