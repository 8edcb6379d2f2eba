#include "ods/jrd_relations.h"

namespace lithodex {

// STUB
void TSystemCatalogue::BuildSystemRelations(uint16_t ods, uint16_t) { ods_ = ods; }
bool TSystemCatalogue::FindSystemRelation(int32_t, TRelationDefs&) const { return false; }
const TRelationDefs* TSystemCatalogue::SystemRelation(int32_t) const { return nullptr; }
bool TSystemCatalogue::FindSystemField(TFieldTypes, TSysFieldDef&) const { return false; }

}  // namespace lithodex
