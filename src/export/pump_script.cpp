/*
 * Copies one relation's records into a script of INSERT statements for another database's
 * relation. PlanPumpInsert turns the enabled mapping rows into an InsertPlan whose columns follow
 * destination position. Mapping problems come back as notes, which are logged before any record is
 * read. WritePumpScript then reads every source record, renders it through that plan with
 * BuildInsertLine and writes one line per record, then COMMIT. A write failure inside the record
 * callback is held and rethrown only after the selection returns.
 */
#include "export/pump_script.h"

#include <algorithm>

#include "export/column_definition.h"
#include "export/script_file.h"
#include "export/sql_extract.h"
#include "ods/dsc.h"
#include "reader/db_ods.h"
#include "reader/log.h"
#include "reader/record_decode.h"
#include "reader/record_selection.h"

namespace lithodex {

namespace {

// True only for an id below both count and the vector's size whose field has a name.
bool Named(const TRelationFieldDefs& defs, int32_t id) {
  return id >= 0 && id < defs.count && id < static_cast<int32_t>(defs.fields.size()) &&
         !defs.fields[static_cast<size_t>(id)].field_name.empty();
}

}  // namespace

InsertPlan PlanPumpInsert(const std::string& dstRelationName, const TRelationFieldDefs& srcFields,
                          const TRelationFieldDefs& dstFields, const TConvertItemArray& mapping,
                          const std::map<int32_t, TCharsetItem>* dstCharsets, int32_t dstCodePage,
                          std::vector<std::string>& notes) {
  // Slots start at the source field count and grow below for a larger destination position. out
  // marks which slots are filled; slotColumns holds each slot's column.
  std::vector<TOutRec> out(static_cast<size_t>(std::max(srcFields.count, 0)));
  std::vector<InsertColumn> slotColumns(out.size());
  // Mapping rows at or past the source field count are never read.
  const size_t rows = std::min(mapping.size(), out.size());
  for (size_t i = 0; i < rows; ++i) {
    const TConvertItem& m = mapping[i];
    if (!m.enabled) continue;
    const std::string row = "mapping " + std::to_string(i) + ": ";
    if (!Named(srcFields, m.from_idx)) {
      notes.push_back(row + "source field " + std::to_string(m.from_idx) + " does not exist");
      continue;
    }
    if (!Named(dstFields, m.to_idx)) {
      notes.push_back(row + "destination field " + std::to_string(m.to_idx) + " does not exist");
      continue;
    }
    const TTableFieldDef& s = srcFields.fields[static_cast<size_t>(m.from_idx)];
    const TTableFieldDef& d = dstFields.fields[static_cast<size_t>(m.to_idx)];
    if (d.computed) {
      notes.push_back(row + "destination " + d.field_name + " is computed and takes no value");
      continue;
    }
    // A negative position is taken as 0. It then shares slot 0 with any field at position 0, and
    // the later mapping replaces the earlier.
    const auto p = static_cast<size_t>(std::max<int16_t>(d.f_pos, 0));
    if (p >= out.size()) {
      out.resize(p + 1);
      slotColumns.resize(p + 1);
    }
    out[p].name = d.field_name;
    out[p].idx = m.to_idx;
    // The value keeps its own meaning (the source's scale and character set); the engine
    // converts it to the destination's type. The literal's form follows the destination.
    ValueTarget target = ColumnValueTarget(s, dstCodePage);
    const ValueTarget into = ColumnValueTarget(d, dstCodePage);
    // Only dtype and blob come from the destination, while scale and character set stay the
    // source's. Binary holds if either side is binary.
    target.dtype = into.dtype;
    target.blob = into.blob;
    target.binary = target.binary || into.binary;
    // Text is cut to the destination's length in characters; -1 for non-text types.
    target.maxChars = ColumnCharLength(d, dstCharsets);
    // The value index is the source field id, because the rendered records are decoded from the
    // source relation.
    slotColumns[p] = InsertColumn{ScriptName(d.field_name, dstCodePage), m.from_idx, target};
  }
  InsertPlan plan;
  plan.relationName = ScriptName(dstRelationName, dstCodePage);
  for (size_t p = 0; p < out.size(); ++p) {
    // Empty slots are skipped, so the columns follow ascending destination position with the gaps
    // closed.
    if (!out[p].name.empty()) plan.columns.push_back(slotColumns[p]);
  }
  FinishInsertPlan(plan);
  return plan;
}

bool WritePumpScript(TDbOds& src, TDbOds& dst, int32_t srcRelationId, int32_t dstRelationId,
                     const TConvertItemArray& mapping, const std::string& fileName, ProgressSink& progress) {
  const auto srcPages = src.RelationDPList.find(srcRelationId);
  const auto srcDefs = src.RelationToFieldDefs.find(srcRelationId);
  const auto dstDefs = dst.RelationToFieldDefs.find(dstRelationId);
  const auto dstName = dst.RelationIdToName.find(dstRelationId);
  // An empty destination table has no data page list yet, and is the usual target.
  if (srcPages == src.RelationDPList.end() || srcDefs == src.RelationToFieldDefs.end() ||
      dstDefs == dst.RelationToFieldDefs.end() || dstName == dst.RelationIdToName.end()) {
    // Returns before the script file is created, so nothing is written.
    return false;
  }
  progress.SetStatus(dstName->second);
  const int32_t codePage = ScriptCodePage(dst);
  std::vector<std::string> notes;
  const TRelationFieldDefs& srcFields = srcDefs->second;
  const InsertPlan plan =
      PlanPumpInsert(dstName->second, srcFields, dstDefs->second, mapping, &dst.Charsets, codePage, notes);
  for (const std::string& n : notes) LogMessage(n);

  // Opened after planning; an existing file of that name is truncated.
  ScriptFile file(fileName);
  std::string writeError;
  SelectRelationRecords(
      src, srcRelationId,
      [&](int32_t, int32_t, const FetchedRecord& record) {
        // After a failed write the remaining records are skipped rather than rendered.
        if (!writeError.empty()) return;
        const std::string line =
            BuildInsertLine(plan, DecodeRelationRecord(src, srcRelationId, srcFields, record));
        try {
          file.WriteLine(line);
        } catch (const std::exception& e) {
          writeError = e.what();
        }
      },
      [&](int32_t page, int32_t line, const std::string& message) {
        LogMessage(RecordErrorLine(srcRelationId, page, line, message));
      });
  // Rethrown here, outside the callback, once SelectRelationRecords has returned.
  if (!writeError.empty()) throw std::runtime_error(writeError);
  // Written even when no record was read.
  file.WriteLine("COMMIT;");
  file.Close();
  return true;
}

}  // namespace lithodex
