// The constant field lists of the system relations and their assembly for one version.
#pragma once

#include <cstdint>
#include <span>

#include "ods/jrd_relations.h"

namespace lithodex {

struct TSysFieldSpec {
  uint16_t index;  // slot in record order
  TSysNames name;
  TFieldTypes kind;
  uint8_t update;  // not consulted
  uint16_t ods;    // encoded version that introduced the field
};

struct TSysRelationSpec {
  TRelations id;
  TSysNames name;
  uint16_t ods;    // encoded version that introduced the relation
  int16_t r_type;  // 0 RDB$, 1 MON$
  std::span<const TSysFieldSpec> fields;
};

// All system relations in id order.
std::span<const TSysRelationSpec> SystemRelationSpecs();

// The relation's definition as a database of version `ods` stores it: fields newer than `ods`
// are left out. Throws std::runtime_error "idx %d too large" for a slot index of 256 or more.
TRelationDefs AssembleRelation(const TSysRelationSpec& entry, uint16_t ods);

}  // namespace lithodex
