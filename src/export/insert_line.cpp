/*
 * Builds INSERT statements in two stages. A planner fixes each column's name, value index and
 * target, and FinishInsertPlan renders the constant head once. BuildInsertLine then appends one
 * record's rendered values to that head on each call, so one plan serves every record of a
 * relation.
 */
#include "export/insert_line.h"

#include "export/column_definition.h"

namespace lithodex {

void FinishInsertPlan(InsertPlan& plan) {
  if (plan.columns.empty()) {
    plan.head = "INSERT INTO " + plan.relationName + " DEFAULT VALUES";
    return;
  }
  // For columns A and B of relation T the head becomes "INSERT INTO T (A, B) VALUES (" once the
  // last ", " is trimmed.
  plan.head = "INSERT INTO " + plan.relationName + " (";
  for (const InsertColumn& c : plan.columns) plan.head += c.name + ", ";
  TrimTrailingSeparator(plan.head);
  plan.head += ") VALUES (";
}

InsertPlan PlanRelationInsert(const std::string& relationName, const TRelationFieldDefs& fields,
                              int32_t scriptCodePage) {
  InsertPlan plan;
  plan.relationName = ScriptName(relationName, scriptCodePage);
  for (const int32_t id : FieldIdsByPosition(BuildColumnMaps(fields))) {
    const TTableFieldDef& f = fields.fields[static_cast<size_t>(id)];
    if (f.computed) continue;  // the engine refuses a value for a computed column
    plan.columns.push_back(
        InsertColumn{ScriptName(f.field_name, scriptCodePage), id, ColumnValueTarget(f, scriptCodePage)});
  }
  FinishInsertPlan(plan);
  return plan;
}

std::string BuildInsertLine(const InsertPlan& plan, const RecordValues& values) {
  // A DEFAULT VALUES head takes no value list, so only the statement end is added.
  if (plan.columns.empty()) return plan.head + ";";
  static const FieldValue kNotReached{};
  std::string line = plan.head;
  for (const InsertColumn& c : plan.columns) {
    // A value index outside the record renders the default FieldValue instead.
    const bool inside = c.valueIndex >= 0 && static_cast<size_t>(c.valueIndex) < values.size();
    line += RenderValue(inside ? values[static_cast<size_t>(c.valueIndex)] : kNotReached, c.target);
    line += ", ";
    // Rendering stops once past the limit. Trimming ", " and adding ");" keeps the length
    // unchanged, so the check below still throws.
    if (line.size() > kMaxStatementBytes) break;
  }
  TrimTrailingSeparator(line);
  line += ");";
  if (line.size() > kMaxStatementBytes) {
    throw ValueRenderError("statement of " + std::to_string(line.size()) +
                           " bytes or more passes the engine's limit of " +
                           std::to_string(kMaxStatementBytes));
  }
  return line;
}

}  // namespace lithodex
