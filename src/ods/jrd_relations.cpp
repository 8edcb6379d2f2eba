/*
 * Turns the constant definitions of every system relation into catalogue state for one database.
 * Each relation entry points at its field list, which is in record order and tags each field with
 * the encoded version that introduced it. AssembleRelation copies only the fields that a given
 * version has into a fixed 256-slot definition. BuildSystemRelations runs that assembly for every
 * relation and indexes the results by name and by id, and the lookups read those two maps, so
 * nothing is found before it runs.
 */
#include "ods/jrd_relations.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ods/dsc.h"
#include "ods/jrd_relation_lists.h"
#include "ods/ods_version.h"

namespace lithodex {
namespace {

// Field lists in the engine's record order. Only the relations whose records the catalogue
// loader decodes carry their fields; the others are known by id and name alone.

constexpr TSysFieldSpec kPages[] = {
    {0, nam_p_number, fld_p_number, 0, ODS_8_0},
    {1, nam_r_id, fld_r_id, 0, ODS_8_0},
    {2, nam_p_sequence, fld_p_sequence, 0, ODS_8_0},
    {3, nam_p_type, fld_p_type, 0, ODS_8_0},
};

// Along every list here, the introducing version never decreases as the slot index grows.
// Filtering by version therefore only drops a tail and leaves no gaps among the slots.
constexpr TSysFieldSpec kDatabase[] = {
    {0, nam_description, fld_description, 1, ODS_8_0},
    {1, nam_r_id, fld_r_id, 0, ODS_8_0},
    {2, nam_class, fld_class, 1, ODS_8_0},
    {3, nam_charset_name, fld_charset_name, 1, ODS_8_0},
};

// Several slots share one field kind (fld_source sits at slots 3, 5, 7 and 13), so the kind is not
// unique within a relation. For ODS 10.0, slots 0 to 27 are kept; for ODS 12.0, all 30 are kept.
constexpr TSysFieldSpec kFields[] = {
    {0, nam_f_name, fld_f_name, 1, ODS_8_0},
    {1, nam_q_name, fld_f_name, 1, ODS_8_0},
    {2, nam_vl_blr, fld_validation, 1, ODS_8_0},
    {3, nam_vl_source, fld_source, 1, ODS_8_0},
    {4, nam_computed, fld_value, 1, ODS_8_0},
    {5, nam_c_source, fld_source, 1, ODS_8_0},
    {6, nam_default, fld_value, 1, ODS_8_0},
    {7, nam_d_source, fld_source, 1, ODS_8_0},
    {8, nam_f_length, fld_f_length, 1, ODS_8_0},
    {9, nam_f_scale, fld_f_scale, 1, ODS_8_0},
    {10, nam_f_type, fld_f_type, 1, ODS_8_0},
    {11, nam_f_sub_type, fld_sub_type, 1, ODS_8_0},
    {12, nam_missing, fld_value, 1, ODS_8_0},
    {13, nam_m_source, fld_source, 1, ODS_8_0},
    {14, nam_description, fld_description, 1, ODS_8_0},
    {15, nam_sys_flag, fld_flag, 0, ODS_8_0},
    {16, nam_q_header, fld_q_header, 1, ODS_8_0},
    {17, nam_s_length, fld_s_length, 1, ODS_8_0},
    {18, nam_edit_string, fld_edit_string, 1, ODS_8_0},
    {19, nam_ext_length, fld_f_length, 1, ODS_8_0},
    {20, nam_ext_scale, fld_f_scale, 1, ODS_8_0},
    {21, nam_ext_type, fld_f_type, 1, ODS_8_0},
    {22, nam_dimensions, fld_dimensions, 1, ODS_8_0},
    {23, nam_null_flag, fld_null_flag, 1, ODS_8_0},
    {24, nam_char_length, fld_f_length, 1, ODS_8_0},
    {25, nam_collate_id, fld_collate_id, 1, ODS_8_0},
    {26, nam_charset_id, fld_charset_id, 1, ODS_8_0},
    {27, nam_f_precision, fld_f_precision, 1, ODS_10_0},
    {28, nam_class, fld_class, 1, ODS_12_0},
    {29, nam_owner, fld_user, 1, ODS_12_0},
};

constexpr TSysFieldSpec kRelationFields[] = {
    {0, nam_f_name, fld_f_name, 1, ODS_8_0},
    {1, nam_r_name, fld_r_name, 1, ODS_8_0},
    {2, nam_f_source, fld_f_name, 1, ODS_8_0},
    {3, nam_q_name, fld_f_name, 1, ODS_8_0},
    {4, nam_base, fld_f_name, 1, ODS_8_0},
    {5, nam_edit_string, fld_edit_string, 1, ODS_8_0},
    {6, nam_f_position, fld_f_position, 1, ODS_8_0},
    {7, nam_q_header, fld_q_header, 1, ODS_8_0},
    {8, nam_up_flag, fld_flag_nullable, 1, ODS_8_0},
    {9, nam_f_id, fld_f_id, 0, ODS_8_0},
    {10, nam_v_context, fld_context, 1, ODS_8_0},
    {11, nam_description, fld_description, 1, ODS_8_0},
    {12, nam_default, fld_value, 1, ODS_8_0},
    {13, nam_sys_flag, fld_flag, 0, ODS_8_0},
    {14, nam_class, fld_class, 1, ODS_8_0},
    {15, nam_cpx_name, fld_f_name, 1, ODS_8_0},
    {16, nam_null_flag, fld_null_flag, 1, ODS_8_0},
    {17, nam_d_source, fld_source, 1, ODS_8_0},
    {18, nam_collate_id, fld_collate_id, 1, ODS_8_0},
    {19, nam_gen_name, fld_gen_name, 1, ODS_12_0},
    {20, nam_identity_type, fld_identity_type, 1, ODS_12_0},
};

// Assembled for ODS_11_0 (176), slot 16 (introduced at 177) is skipped and fld_count is 16. For
// ODS_11_1 and later, fld_count is 17.
constexpr TSysFieldSpec kRelations[] = {
    {0, nam_v_blr, fld_v_blr, 1, ODS_8_0},
    {1, nam_v_source, fld_source, 1, ODS_8_0},
    {2, nam_description, fld_description, 1, ODS_8_0},
    {3, nam_r_id, fld_r_id, 0, ODS_8_0},
    {4, nam_sys_flag, fld_flag, 0, ODS_8_0},
    {5, nam_key_length, fld_key_length, 0, ODS_8_0},
    {6, nam_fmt, fld_format, 0, ODS_8_0},
    {7, nam_f_id, fld_f_id, 0, ODS_8_0},
    {8, nam_r_name, fld_r_name, 1, ODS_8_0},
    {9, nam_class, fld_class, 1, ODS_8_0},
    {10, nam_ext_file, fld_file_name, 1, ODS_8_0},
    {11, nam_runtime, fld_runtime, 1, ODS_8_0},
    {12, nam_ext_desc, fld_ext_desc, 1, ODS_8_0},
    {13, nam_owner, fld_user, 1, ODS_8_0},
    {14, nam_def_class, fld_class, 1, ODS_8_0},
    {15, nam_flags, fld_flag_nullable, 0, ODS_8_0},
    {16, nam_r_type, fld_r_type, 0, ODS_11_1},
};

constexpr TSysFieldSpec kFormats[] = {
    {0, nam_r_id, fld_r_id, 0, ODS_8_0},
    {1, nam_fmt, fld_format, 0, ODS_8_0},
    {2, nam_desc, fld_f_descr, 0, ODS_8_0},
};

constexpr TSysFieldSpec kCharsets[] = {
    {0, nam_charset_name, fld_charset_name, 1, ODS_8_0},
    {1, nam_form_of_use, fld_gnr_name, 1, ODS_8_0},
    {2, nam_num_chars, fld_num_chars, 1, ODS_8_0},
    {3, nam_def_collate, fld_collate_name, 1, ODS_8_0},
    {4, nam_charset_id, fld_charset_id, 1, ODS_8_0},
    {5, nam_sys_flag, fld_flag, 0, ODS_8_0},
    {6, nam_description, fld_description, 1, ODS_8_0},
    {7, nam_fun_name, fld_fun_name, 1, ODS_8_0},
    {8, nam_bytes_per_char, fld_f_length, 1, ODS_8_0},
    {9, nam_class, fld_class, 1, ODS_12_0},
    {10, nam_owner, fld_user, 1, ODS_12_0},
};

// There is one entry per TRelations value, at the position equal to its id. An empty field list
// yields a definition with fld_count 0, which can still be found by id and name.
constexpr TSysRelationSpec kSystemRelations[] = {
    {rel_pages, nam_pages, ODS_8_0, 0, kPages},
    {rel_database, nam_database, ODS_8_0, 0, kDatabase},
    {rel_fields, nam_fields, ODS_8_0, 0, kFields},
    {rel_segments, nam_i_segments, ODS_8_0, 0, {}},
    {rel_indices, nam_indices, ODS_8_0, 0, {}},
    {rel_rfr, nam_r_fields, ODS_8_0, 0, kRelationFields},
    {rel_relations, nam_relations, ODS_8_0, 0, kRelations},
    {rel_vrel, nam_v_relations, ODS_8_0, 0, {}},
    {rel_formats, nam_formats, ODS_8_0, 0, kFormats},
    {rel_classes, nam_classes, ODS_8_0, 0, {}},
    {rel_files, nam_files, ODS_8_0, 0, {}},
    {rel_types, nam_types, ODS_8_0, 0, {}},
    {rel_triggers, nam_trgs, ODS_8_0, 0, {}},
    {rel_dpds, nam_dpds, ODS_8_0, 0, {}},
    {rel_funs, nam_funs, ODS_8_0, 0, {}},
    {rel_args, nam_args, ODS_8_0, 0, {}},
    {rel_filters, nam_filters, ODS_8_0, 0, {}},
    {rel_msgs, nam_trg_msgs, ODS_8_0, 0, {}},
    {rel_priv, nam_user_privileges, ODS_8_0, 0, {}},
    {rel_trans, nam_trans, ODS_8_0, 0, {}},
    {rel_gens, nam_gens, ODS_8_0, 0, {}},
    {rel_dims, nam_fld_dims, ODS_8_0, 0, {}},
    {rel_rcon, nam_rel_constr, ODS_8_0, 0, {}},
    {rel_refc, nam_ref_constr, ODS_8_0, 0, {}},
    {rel_ccon, nam_chk_constr, ODS_8_0, 0, {}},
    {rel_log, nam_log_files, ODS_8_0, 0, {}},
    {rel_procedures, nam_procedures, ODS_8_0, 0, {}},
    {rel_prc_prms, nam_proc_parameters, ODS_8_0, 0, {}},
    {rel_charsets, nam_charsets, ODS_8_0, 0, kCharsets},
    {rel_collations, nam_collations, ODS_8_0, 0, {}},
    {rel_exceptions, nam_exceptions, ODS_8_0, 0, {}},
    {rel_roles, nam_roles, ODS_9_0, 0, {}},
    {rel_backup_history, nam_backup_history, ODS_11_0, 0, {}},
    {rel_mon_database, nam_mon_database, ODS_11_1, 1, {}},
    {rel_mon_attachments, nam_mon_attachments, ODS_11_1, 1, {}},
    {rel_mon_transactions, nam_mon_transactions, ODS_11_1, 1, {}},
    {rel_mon_statements, nam_mon_statements, ODS_11_1, 1, {}},
    {rel_mon_calls, nam_mon_calls, ODS_11_1, 1, {}},
    {rel_mon_io_stats, nam_mon_io_stats, ODS_11_1, 1, {}},
    {rel_mon_rec_stats, nam_mon_rec_stats, ODS_11_1, 1, {}},
    {rel_mon_ctx_vars, nam_mon_ctx_vars, ODS_11_2, 1, {}},
    {rel_mon_mem_usage, nam_mon_mem_usage, ODS_11_2, 1, {}},
};
// Together with the order check below, this makes every id from 0 to rel_count_ - 1 appear exactly
// once.
static_assert(std::size(kSystemRelations) == rel_count_);

constexpr bool RelationsInIdOrder() {
  for (std::size_t i = 0; i < std::size(kSystemRelations); ++i) {
    if (kSystemRelations[i].id != i) return false;
  }
  return true;
}
static_assert(RelationsInIdOrder());

// This is the number of field slots in a definition (256). It is taken from the array type, so the
// bound check follows any change of that size.
constexpr std::size_t kFieldSlots = std::tuple_size_v<decltype(TRelationDefs::fields)>;

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const TSysRelationSpec> SystemRelationSpecs() { return kSystemRelations; }

// Starts from a default definition, then copies the relation's id, introducing version and type.
// Each field whose version is at most `ods` goes into the slot its index names. The relation
// itself is assembled whatever its own introducing version is. fld_count ends as one past the
// highest placed slot.
TRelationDefs AssembleRelation(const TSysRelationSpec& entry, uint16_t ods) {
  TRelationDefs def;
  def.r_page = static_cast<int16_t>(entry.id);
  def.ods = static_cast<int16_t>(entry.ods);
  def.r_type = entry.r_type;
  def.fld_count = 0;
  for (const TSysFieldSpec& f : entry.fields) {
    // A field introduced by a later version than the database's is not part of its records.
    if (f.ods > ods) continue;
    // The index is checked before writing, because fields has 256 slots. No shown list reaches
    // this limit (the largest index is 29).
    if (f.index >= kFieldSlots) {
      throw std::runtime_error("idx " + std::to_string(f.index) + " too large");
    }
    // Keeps fld_count at one past the highest slot so far, which holds even if a list were not
    // sorted by index.
    if (f.index >= def.fld_count) def.fld_count = static_cast<int16_t>(f.index + 1);
    def.fields[f.index] = TSysRelationField{f.name, f.kind, f.update, f.ods};
  }
  return def;
}

// Clears both maps first, so a rebuild for another version keeps nothing from the previous one.
// Pointers returned by SystemRelation become invalid here.
void TSystemCatalogue::BuildSystemRelations(uint16_t ods, uint16_t odsMinorOriginal) {
  // Example: ODS_11_2 is 178, and 178 >> 4 is 11, so with an original minor of 2 the varyings are
  // wide. ODS_12_0 (192) gives 12, so it is never wide.
  ods_ = ods;
  // A database created as ODS 11.2 stores the system VARCHARs two bytes longer than their
  // declared length; one created by an older engine stores exactly the declared length.
  wideVaryings_ = (ods >> 4) == 11 && odsMinorOriginal >= 2;
  SysRelationDefs.clear();
  SysRelationIds.clear();
  // The relation names in the table are distinct, so each entry gets its own definition; the id
  // map points back to those names.
  for (const TSysRelationSpec& entry : kSystemRelations) {
    SysRelationDefs[entry.name] = AssembleRelation(entry, ods);
    SysRelationIds[static_cast<int32_t>(entry.id)] = entry.name;
  }
}

// Looks up in two steps: id to name through SysRelationIds, then name to definition. Returns null
// for an unknown id or before BuildSystemRelations has run.
const TRelationDefs* TSystemCatalogue::SystemRelation(int32_t relationId) const {
  const auto id = SysRelationIds.find(relationId);
  if (id == SysRelationIds.end()) return nullptr;
  const auto def = SysRelationDefs.find(id->second);
  return def == SysRelationDefs.end() ? nullptr : &def->second;
}

// Copies the whole 256-slot definition into `out`. `out` is left untouched when the id is not
// found.
bool TSystemCatalogue::FindSystemRelation(int32_t relationId, TRelationDefs& out) const {
  const TRelationDefs* def = SystemRelation(relationId);
  if (def == nullptr) return false;
  out = *def;
  return true;
}

// Widens the length only for varying types, and only when BuildSystemRelations set wideVaryings_.
// For example, a declared length of 10 comes back as 12.
bool TSystemCatalogue::FindSystemField(TFieldTypes kind, TSysFieldDef& out) const {
  if (!FindSysFieldDef(kind, out)) return false;
  if (wideVaryings_ && out.dtype == dtype_varying) out.length = static_cast<int16_t>(out.length + 2);
  return true;
}

}  // namespace lithodex
