// One INSERT statement per record: the column list is fixed per relation, the values are
// rendered per record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/sql_values.h"
#include "reader/catalogue_types.h"
#include "reader/field_value.h"

namespace lithodex {

struct InsertColumn {
  std::string name;     // identifier in the script's code page
  int32_t valueIndex = 0;  // index into the record's values (the source field id)
  ValueTarget target;
};

// "INSERT INTO <relation> (" ... built once; a relation without columns takes DEFAULT VALUES.
struct InsertPlan {
  std::string relationName;  // identifier in the script's code page
  std::vector<InsertColumn> columns;
  std::string head;  // everything before the first value
};
void FinishInsertPlan(InsertPlan& plan);

// The extraction's plan: every stored column in ascending position (computed columns left out).
InsertPlan PlanRelationInsert(const std::string& relationName, const TRelationFieldDefs& fields,
                              int32_t scriptCodePage);

// The whole statement with its ";", without line end. A value the record does not reach is
// NULL. Throws ValueRenderError when a value has no SQL form or the statement passes the
// engine's statement size.
std::string BuildInsertLine(const InsertPlan& plan, const RecordValues& values);

}  // namespace lithodex
