// The built-in definitions of the system relations, assembled for one structure version.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "ods/jrd_fields.h"
#include "ods/jrd_names.h"

namespace lithodex {

enum TRelations : uint8_t {
  rel_pages, rel_database, rel_fields, rel_segments, rel_indices, rel_rfr, rel_relations,
  rel_vrel, rel_formats, rel_classes, rel_files, rel_types, rel_triggers, rel_dpds, rel_funs,
  rel_args, rel_filters, rel_msgs, rel_priv, rel_trans, rel_gens, rel_dims, rel_rcon, rel_refc,
  rel_ccon, rel_log, rel_procedures, rel_prc_prms, rel_charsets, rel_collations,
  rel_exceptions, rel_roles, rel_backup_history, rel_mon_database, rel_mon_attachments,
  rel_mon_transactions, rel_mon_statements, rel_mon_calls, rel_mon_io_stats,
  rel_mon_rec_stats, rel_mon_ctx_vars, rel_mon_mem_usage,
  rel_count_
};

struct TSysRelationField {
  TSysNames name{};
  TFieldTypes kind{};
  uint32_t update = 0;  // not consulted
  uint32_t ods = 0;     // encoded version that introduced the field
};

struct TRelationDefs {
  int16_t r_page = 0;  // relation id
  int16_t ods = 0;
  int16_t r_type = 0;  // 0 RDB$, 1 MON$
  int16_t fld_count = 0;
  std::array<TSysRelationField, 256> fields{};
};

// The system relation definitions of one open database. Each reader holds its own, built for
// the database it loaded, so two open databases of different versions never share one.
class TSystemCatalogue {
 public:
  // Empties and refills the definitions for the encoded version `ods`. `odsMinorOriginal` is
  // hdr_ods_minor_original: a database created as ODS 11.2 stores its system VARCHAR fields
  // (RDB$EDIT_STRING, RDB$EXTERNAL_FILE) two bytes longer than older ones.
  void BuildSystemRelations(uint16_t ods, uint16_t odsMinorOriginal);

  // Not found for an id without a definition.
  bool FindSystemRelation(int32_t relationId, TRelationDefs& out) const;
  const TRelationDefs* SystemRelation(int32_t relationId) const;

  // SysFieldDefs lookup, with the version's varying lengths applied.
  bool FindSystemField(TFieldTypes kind, TSysFieldDef& out) const;

  uint16_t Ods() const { return ods_; }

 private:
  uint16_t ods_ = 0;
  bool wideVaryings_ = false;
  std::map<TSysNames, TRelationDefs> SysRelationDefs;
  std::map<int32_t, TSysNames> SysRelationIds;
};

}  // namespace lithodex
