/*
 * Gives the stored definition of each system field kind that the decoders read. kSysFieldRows
 * holds the definitions, kRowOfKind is built from it at compile time to map each kind to its row,
 * and FindSysFieldDef answers through that map. A kind with no row reports not found and leaves
 * the output as it was.
 */
#include "ods/jrd_fields.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "ods/dsc.h"

namespace lithodex {
namespace {

// Only the kinds that the decoded relations use; every other kind stays "not found" so that a
// field list naming one shows up as an error instead of being read with a guessed layout.
// Name fields are CHAR(31) in UNICODE_FSS (character set 3); varying lengths exclude the
// 2-byte count.
struct SysFieldRow {
  // The kind that looks this row up. Each kind should appear once, because a later row for the
  // same kind replaces the earlier one in kRowOfKind.
  TFieldTypes kind;
  // Copied out whole by FindSysFieldDef.
  TSysFieldDef def;
};

// Lengths follow the dtype's storage size: 2 for short, 4 for long, 8 for a blob id, and the text
// length for names. The sub_type column holds 3 on every name row and 1, 2, 5, 6 or 8 on the blob
// rows; ods and dflt_blr are 0 in every row.
constexpr SysFieldRow kSysFieldRows[] = {
    // kind, {name, dtype, length, sub_type, ods, dflt_blr}
    {fld_context,         {nam_v_context,       dtype_short,     2, 0, 0, 0}},
    {fld_description,     {nam_description,     dtype_blob,      8, 1, 0, 0}},
    {fld_edit_string,     {nam_edit_string,     dtype_varying, 125, 0, 0, 0}},
    {fld_f_id,            {nam_f_id,            dtype_short,     2, 0, 0, 0}},
    {fld_f_name,          {nam_f_name,          dtype_text,     31, 3, 0, 0}},
    {fld_flag,            {nam_sys_flag,        dtype_short,     2, 0, 0, 0}},
    {fld_f_length,        {nam_f_length,        dtype_short,     2, 0, 0, 0}},
    {fld_f_position,      {nam_f_position,      dtype_short,     2, 0, 0, 0}},
    {fld_f_scale,         {nam_f_scale,         dtype_short,     2, 0, 0, 0}},
    {fld_f_type,          {nam_f_type,          dtype_short,     2, 0, 0, 0}},
    {fld_format,          {nam_fmt,             dtype_short,     2, 0, 0, 0}},
    {fld_key_length,      {nam_key_length,      dtype_short,     2, 0, 0, 0}},
    {fld_p_number,        {nam_p_number,        dtype_long,      4, 0, 0, 0}},
    {fld_p_sequence,      {nam_p_sequence,      dtype_long,      4, 0, 0, 0}},
    {fld_p_type,          {nam_p_type,          dtype_short,     2, 0, 0, 0}},
    {fld_q_header,        {nam_q_header,        dtype_blob,      8, 1, 0, 0}},
    {fld_r_id,            {nam_r_id,            dtype_short,     2, 0, 0, 0}},
    {fld_r_name,          {nam_r_name,          dtype_text,     31, 3, 0, 0}},
    {fld_s_length,        {nam_s_length,        dtype_short,     2, 0, 0, 0}},
    {fld_source,          {nam_source,          dtype_blob,      8, 1, 0, 0}},
    {fld_sub_type,        {nam_f_sub_type,      dtype_short,     2, 0, 0, 0}},
    {fld_v_blr,           {nam_v_blr,           dtype_blob,      8, 2, 0, 0}},
    {fld_validation,      {nam_vl_blr,          dtype_blob,      8, 2, 0, 0}},
    {fld_value,           {nam_value,           dtype_blob,      8, 2, 0, 0}},
    {fld_class,           {nam_class,           dtype_text,     31, 3, 0, 0}},
    {fld_file_name,       {nam_file_name,       dtype_varying, 253, 0, 0, 0}},
    {fld_gnr_name,        {nam_gnr_name,        dtype_text,     31, 3, 0, 0}},
    {fld_fun_name,        {nam_fun_name,        dtype_text,     31, 3, 0, 0}},
    {fld_dimensions,      {nam_dimensions,      dtype_short,     2, 0, 0, 0}},
    {fld_runtime,         {nam_runtime,         dtype_blob,      8, 5, 0, 0}},
    {fld_f_descr,         {nam_desc,            dtype_blob,      8, 6, 0, 0}},
    {fld_user,            {nam_user,            dtype_text,     31, 3, 0, 0}},
    {fld_ext_desc,        {nam_ext_desc,        dtype_blob,      8, 8, 0, 0}},
    {fld_gen_name,        {nam_gen_name,        dtype_text,     31, 3, 0, 0}},
    {fld_null_flag,       {nam_null_flag,       dtype_short,     2, 0, 0, 0}},
    {fld_charset_name,    {nam_charset_name,    dtype_text,     31, 3, 0, 0}},
    {fld_charset_id,      {nam_charset_id,      dtype_short,     2, 0, 0, 0}},
    {fld_collate_name,    {nam_collate_name,    dtype_text,     31, 3, 0, 0}},
    {fld_collate_id,      {nam_collate_id,      dtype_short,     2, 0, 0, 0}},
    {fld_num_chars,       {nam_num_chars,       dtype_long,      4, 0, 0, 0}},
    {fld_f_precision,     {nam_f_precision,     dtype_short,     2, 0, 0, 0}},
    {fld_r_type,          {nam_r_type,          dtype_short,     2, 0, 0, 0}},
    {fld_flag_nullable,   {nam_sys_nullflag,    dtype_short,     2, 0, 0, 0}},
    {fld_identity_type,   {nam_identity_type,   dtype_short,     2, 0, 0, 0}},
};

// Row of each kind, -1 for a kind without a definition.
constexpr auto kRowOfKind = [] {
  // An int8_t holds row numbers up to 127, and the table has 44 rows.
  std::array<int8_t, fld_count_> rowOf{};
  // Every kind starts at -1, so any kind the table skips reads as not found.
  rowOf.fill(-1);
  for (std::size_t i = 0; i < std::size(kSysFieldRows); ++i) {
    // The loop runs in row order, so when a kind repeats, its last row is the one recorded.
    rowOf[kSysFieldRows[i].kind] = static_cast<int8_t>(i);
  }
  return rowOf;
}();

}  // namespace

bool FindSysFieldDef(TFieldTypes kind, TSysFieldDef& out) {
  // The bound check keeps the index into kRowOfKind in range for kind values past the last one.
  if (kind >= fld_count_) return false;
  const int row = kRowOfKind[kind];
  // With no row the answer is false and out is left untouched.
  if (row < 0) return false;
  out = kSysFieldRows[row].def;
  return true;
}

}  // namespace lithodex
