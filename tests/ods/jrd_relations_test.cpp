// The built-in system relation definitions: assembly per structure version, the layouts of the
// relations the catalogue loader decodes, and the system field kinds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ods/dsc.h"
#include "ods/jrd_fields.h"
#include "ods/jrd_relation_lists.h"
#include "ods/jrd_relations.h"
#include "ods/ods_version.h"

namespace lithodex {
namespace {

// Returns a catalogue built for one structure version; odsMinorOriginal defaults to 0, which keeps
// the narrower varying lengths.
TSystemCatalogue Built(uint16_t ods, uint16_t odsMinorOriginal = 0) {
  TSystemCatalogue c;
  c.BuildSystemRelations(ods, odsMinorOriginal);
  return c;
}

// Gives -1 for a relation the catalogue lacks, so a missing relation is told apart from one that
// has zero fields.
int FieldCount(const TSystemCatalogue& c, TRelations rel) {
  const TRelationDefs* def = c.SystemRelation(rel);
  return def == nullptr ? -1 : def->fld_count;
}

// Field counts grow with the version: RDB$FIELDS has 27 fields up to ODS_9_0, 28 from ODS_10_0 and
// 30 at ODS_12_0, and RDB$RELATIONS goes from 16 to 17 at ODS_11_1.
TEST(SystemRelations, FieldCountsFollowTheStructureVersion) {
  struct Case {
    uint16_t ods;
    int pages, database, fields, rfr, relations, charsets, formats;
  };
  const Case cases[] = {
      {ODS_8_0, 4, 4, 27, 19, 16, 9, 3},   {ODS_9_0, 4, 4, 27, 19, 16, 9, 3},
      {ODS_10_0, 4, 4, 28, 19, 16, 9, 3},  {ODS_10_1, 4, 4, 28, 19, 16, 9, 3},
      {ODS_11_0, 4, 4, 28, 19, 16, 9, 3},  {ODS_11_1, 4, 4, 28, 19, 17, 9, 3},
      {ODS_11_2, 4, 4, 28, 19, 17, 9, 3},  {ODS_12_0, 4, 4, 30, 21, 17, 11, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ods);
    const TSystemCatalogue cat = Built(c.ods);
    EXPECT_EQ(cat.Ods(), c.ods);
    EXPECT_EQ(FieldCount(cat, rel_pages), c.pages);
    EXPECT_EQ(FieldCount(cat, rel_database), c.database);
    EXPECT_EQ(FieldCount(cat, rel_fields), c.fields);
    EXPECT_EQ(FieldCount(cat, rel_rfr), c.rfr);
    EXPECT_EQ(FieldCount(cat, rel_relations), c.relations);
    EXPECT_EQ(FieldCount(cat, rel_charsets), c.charsets);
    EXPECT_EQ(FieldCount(cat, rel_formats), c.formats);
    // What a version keeps is a prefix of the list: no slot below the count is newer.
    for (int id = 0; id < rel_count_; ++id) {
      // Every id below rel_count_ must have a definition, even for a relation with no fields at
      // this version.
      const TRelationDefs* def = cat.SystemRelation(id);
      ASSERT_NE(def, nullptr) << id;
      for (int i = 0; i < def->fld_count; ++i) {
        // Each kept field's own version must be no newer than the version built.
        EXPECT_LE(def->fields[i].ods, c.ods) << id << ":" << i;
      }
    }
  }
}

// The catalogue always defines 42 relations, each with its fixed name, its own version and r_type;
// the MON$ relations carry r_type 1.
TEST(SystemRelations, AllFortyTwoRelationsWhateverTheVersion) {
  struct Rel {
    const char* name;
    uint16_t ods;
    int16_t r_type;
  };
  const Rel rels[rel_count_] = {
      {"RDB$PAGES", 128, 0},           {"RDB$DATABASE", 128, 0},
      {"RDB$FIELDS", 128, 0},          {"RDB$INDEX_SEGMENTS", 128, 0},
      {"RDB$INDICES", 128, 0},         {"RDB$RELATION_FIELDS", 128, 0},
      {"RDB$RELATIONS", 128, 0},       {"RDB$VIEW_RELATIONS", 128, 0},
      {"RDB$FORMATS", 128, 0},         {"RDB$SECURITY_CLASSES", 128, 0},
      {"RDB$FILES", 128, 0},           {"RDB$TYPES", 128, 0},
      {"RDB$TRIGGERS", 128, 0},        {"RDB$DEPENDENCIES", 128, 0},
      {"RDB$FUNCTIONS", 128, 0},       {"RDB$FUNCTION_ARGUMENTS", 128, 0},
      {"RDB$FILTERS", 128, 0},         {"RDB$TRIGGER_MESSAGES", 128, 0},
      {"RDB$USER_PRIVILEGES", 128, 0}, {"RDB$TRANSACTIONS", 128, 0},
      {"RDB$GENERATORS", 128, 0},      {"RDB$FIELD_DIMENSIONS", 128, 0},
      {"RDB$RELATION_CONSTRAINTS", 128, 0}, {"RDB$REF_CONSTRAINTS", 128, 0},
      {"RDB$CHECK_CONSTRAINTS", 128, 0}, {"RDB$LOG_FILES", 128, 0},
      {"RDB$PROCEDURES", 128, 0},      {"RDB$PROCEDURE_PARAMETERS", 128, 0},
      {"RDB$CHARACTER_SETS", 128, 0},  {"RDB$COLLATIONS", 128, 0},
      {"RDB$EXCEPTIONS", 128, 0},      {"RDB$ROLES", 144, 0},
      {"RDB$BACKUP_HISTORY", 176, 0},  {"MON$DATABASE", 177, 1},
      {"MON$ATTACHMENTS", 177, 1},     {"MON$TRANSACTIONS", 177, 1},
      {"MON$STATEMENTS", 177, 1},      {"MON$CALL_STACK", 177, 1},
      {"MON$IO_STATS", 177, 1},        {"MON$RECORD_STATS", 177, 1},
      {"MON$CONTEXT_VARIABLES", 178, 1}, {"MON$MEMORY_USAGE", 178, 1},
  };
  // SystemRelationSpecs is indexed by relation id below, so it must hold one entry per id, in id
  // order.
  const auto lists = SystemRelationSpecs();
  ASSERT_EQ(lists.size(), static_cast<size_t>(rel_count_));
  // An ODS 10 database still gets the newer relations, with no fields.
  const TSystemCatalogue cat = Built(ODS_10_1);
  for (int id = 0; id < rel_count_; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(std::string_view(SysNameText(lists[id].name)), rels[id].name);
    TRelationDefs def;
    ASSERT_TRUE(cat.FindSystemRelation(id, def));
    // A relation's r_page equals its id in the catalogue.
    EXPECT_EQ(def.r_page, id);
    EXPECT_EQ(def.ods, rels[id].ods);
    EXPECT_EQ(def.r_type, rels[id].r_type);
    // Relations newer than the built version are still found, but with a field count of 0.
    if (rels[id].ods > ODS_10_1) {
      EXPECT_EQ(def.fld_count, 0);
    }
  }
}

// FindSystemRelation returns false and SystemRelation returns nullptr for an unbuilt catalogue and
// for any id outside 0 to 41.
TEST(SystemRelations, LookupsOutsideTheCatalogueAreNotFound) {
  TSystemCatalogue empty;
  TRelationDefs def;
  EXPECT_FALSE(empty.FindSystemRelation(0, def));  // nothing built yet
  EXPECT_EQ(empty.SystemRelation(0), nullptr);

  const TSystemCatalogue cat = Built(ODS_11_2, 2);
  EXPECT_FALSE(cat.FindSystemRelation(42, def));
  EXPECT_FALSE(cat.FindSystemRelation(-1, def));
  EXPECT_EQ(cat.SystemRelation(1000), nullptr);
  ASSERT_TRUE(cat.FindSystemRelation(28, def));
  EXPECT_EQ(def.r_page, 28);
  // At ODS 11.2, RDB$CHARACTER_SETS has 9 fields, starting with the name field.
  EXPECT_EQ(def.fld_count, 9);
  EXPECT_EQ(std::string_view(SysNameText(def.fields[0].name)), "RDB$CHARACTER_SET_NAME");
}

// Each build replaces the whole previous state: counts and varying lengths follow only the last
// call. Building ODS_11_2 with minor original 2 widens the edit string to 127 bytes, and a later
// ODS_10_0 build puts it back to 125.
TEST(SystemRelations, RebuildingKeepsOnlyTheLastVersion) {
  TSystemCatalogue cat;
  cat.BuildSystemRelations(ODS_12_0, 0);
  cat.BuildSystemRelations(ODS_11_0, 0);
  EXPECT_EQ(cat.Ods(), ODS_11_0);
  EXPECT_EQ(FieldCount(cat, rel_relations), 16);
  EXPECT_EQ(FieldCount(cat, rel_fields), 28);
  EXPECT_EQ(FieldCount(cat, rel_charsets), 9);

  cat.BuildSystemRelations(ODS_11_2, 2);
  EXPECT_EQ(FieldCount(cat, rel_relations), 17);
  TSysFieldDef def;
  ASSERT_TRUE(cat.FindSystemField(fld_edit_string, def));
  EXPECT_EQ(def.length, 127);
  cat.BuildSystemRelations(ODS_10_0, 0);
  ASSERT_TRUE(cat.FindSystemField(fld_edit_string, def));
  EXPECT_EQ(def.length, 125);
}

// One row per field, in record order, as the engine lays the record out.
struct FieldRow {
  // The field's expected name, then the dtype, length and sub_type of its kind, and the version
  // from which the field exists.
  const char* name;
  int16_t dtype, length, sub_type;
  uint16_t ods;
};

// Checks a relation against the rows in order: the field count first, then each slot's name, its
// version and its kind as the catalogue resolves it.
void ExpectLayout(TRelations rel, const std::vector<FieldRow>& rows) {
  SCOPED_TRACE(SysNameText(SystemRelationSpecs()[rel].name));
  // ODS_12_0 with minor original 0 keeps every field and leaves the varying kinds at 125 and 253
  // bytes.
  const TSystemCatalogue cat = Built(ODS_12_0);  // every field, declared varying lengths
  const TRelationDefs* def = cat.SystemRelation(rel);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->fld_count, static_cast<int16_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const TSysRelationField& f = def->fields[i];
    EXPECT_EQ(std::string_view(SysNameText(f.name)), rows[i].name);
    EXPECT_EQ(f.ods, rows[i].ods);
    TSysFieldDef kind;
    // The kind is resolved through the catalogue rather than FindSysFieldDef, so version-dependent
    // lengths apply.
    ASSERT_TRUE(cat.FindSystemField(f.kind, kind));
    EXPECT_EQ(kind.dtype, rows[i].dtype);
    EXPECT_EQ(kind.length, rows[i].length);
    EXPECT_EQ(kind.sub_type, rows[i].sub_type);
  }
}

// Short aliases keep each layout row on one line.
constexpr int16_t T = dtype_text, V = dtype_varying, S = dtype_short, L = dtype_long,
                  B = dtype_blob;

// Rows follow record order, so a misplaced or mis-sized slot shows up as a wrong name or kind at
// its index. Blobs have length 8, fixed text has length 31 with sub_type 3, and fields with a
// version above 128 only exist in newer structures.
TEST(SystemRelations, LayoutsOfTheDecodedRelations) {
  ExpectLayout(rel_pages, {{"RDB$PAGE_NUMBER", L, 4, 0, 128},
                           {"RDB$RELATION_ID", S, 2, 0, 128},
                           {"RDB$PAGE_SEQUENCE", L, 4, 0, 128},
                           {"RDB$PAGE_TYPE", S, 2, 0, 128}});
  ExpectLayout(rel_database, {{"RDB$DESCRIPTION", B, 8, 1, 128},
                              {"RDB$RELATION_ID", S, 2, 0, 128},
                              {"RDB$SECURITY_CLASS", T, 31, 3, 128},
                              {"RDB$CHARACTER_SET_NAME", T, 31, 3, 128}});
  ExpectLayout(rel_fields, {{"RDB$FIELD_NAME", T, 31, 3, 128},
                            {"RDB$QUERY_NAME", T, 31, 3, 128},
                            {"RDB$VALIDATION_BLR", B, 8, 2, 128},
                            {"RDB$VALIDATION_SOURCE", B, 8, 1, 128},
                            {"RDB$COMPUTED_BLR", B, 8, 2, 128},
                            {"RDB$COMPUTED_SOURCE", B, 8, 1, 128},
                            {"RDB$DEFAULT_VALUE", B, 8, 2, 128},
                            {"RDB$DEFAULT_SOURCE", B, 8, 1, 128},
                            {"RDB$FIELD_LENGTH", S, 2, 0, 128},
                            {"RDB$FIELD_SCALE", S, 2, 0, 128},
                            {"RDB$FIELD_TYPE", S, 2, 0, 128},
                            {"RDB$FIELD_SUB_TYPE", S, 2, 0, 128},
                            {"RDB$MISSING_VALUE", B, 8, 2, 128},
                            {"RDB$MISSING_SOURCE", B, 8, 1, 128},
                            {"RDB$DESCRIPTION", B, 8, 1, 128},
                            {"RDB$SYSTEM_FLAG", S, 2, 0, 128},
                            {"RDB$QUERY_HEADER", B, 8, 1, 128},
                            {"RDB$SEGMENT_LENGTH", S, 2, 0, 128},
                            {"RDB$EDIT_STRING", V, 125, 0, 128},
                            {"RDB$EXTERNAL_LENGTH", S, 2, 0, 128},
                            {"RDB$EXTERNAL_SCALE", S, 2, 0, 128},
                            {"RDB$EXTERNAL_TYPE", S, 2, 0, 128},
                            {"RDB$DIMENSIONS", S, 2, 0, 128},
                            {"RDB$NULL_FLAG", S, 2, 0, 128},
                            {"RDB$CHARACTER_LENGTH", S, 2, 0, 128},
                            {"RDB$COLLATION_ID", S, 2, 0, 128},
                            {"RDB$CHARACTER_SET_ID", S, 2, 0, 128},
                            {"RDB$FIELD_PRECISION", S, 2, 0, 160},
                            {"RDB$SECURITY_CLASS", T, 31, 3, 192},
                            {"RDB$OWNER_NAME", T, 31, 3, 192}});
  // RDB$RELATION_FIELDS has 21 slots; the generator name and identity type come only from version
  // 192.
  ExpectLayout(rel_rfr, {{"RDB$FIELD_NAME", T, 31, 3, 128},
                         {"RDB$RELATION_NAME", T, 31, 3, 128},
                         {"RDB$FIELD_SOURCE", T, 31, 3, 128},
                         {"RDB$QUERY_NAME", T, 31, 3, 128},
                         {"RDB$BASE_FIELD", T, 31, 3, 128},
                         {"RDB$EDIT_STRING", V, 125, 0, 128},
                         {"RDB$FIELD_POSITION", S, 2, 0, 128},
                         {"RDB$QUERY_HEADER", B, 8, 1, 128},
                         {"RDB$UPDATE_FLAG", S, 2, 0, 128},
                         {"RDB$FIELD_ID", S, 2, 0, 128},
                         {"RDB$VIEW_CONTEXT", S, 2, 0, 128},
                         {"RDB$DESCRIPTION", B, 8, 1, 128},
                         {"RDB$DEFAULT_VALUE", B, 8, 2, 128},
                         {"RDB$SYSTEM_FLAG", S, 2, 0, 128},
                         {"RDB$SECURITY_CLASS", T, 31, 3, 128},
                         {"RDB$COMPLEX_NAME", T, 31, 3, 128},
                         {"RDB$NULL_FLAG", S, 2, 0, 128},
                         {"RDB$DEFAULT_SOURCE", B, 8, 1, 128},
                         {"RDB$COLLATION_ID", S, 2, 0, 128},
                         {"RDB$GENERATOR_NAME", T, 31, 3, 192},
                         {"RDB$IDENTITY_TYPE", S, 2, 0, 192}});
  // RDB$RELATIONS has 17 slots; RDB$RELATION_TYPE appears at version 177, while the external file
  // is the 253-byte varying kind.
  ExpectLayout(rel_relations, {{"RDB$VIEW_BLR", B, 8, 2, 128},
                               {"RDB$VIEW_SOURCE", B, 8, 1, 128},
                               {"RDB$DESCRIPTION", B, 8, 1, 128},
                               {"RDB$RELATION_ID", S, 2, 0, 128},
                               {"RDB$SYSTEM_FLAG", S, 2, 0, 128},
                               {"RDB$DBKEY_LENGTH", S, 2, 0, 128},
                               {"RDB$FORMAT", S, 2, 0, 128},
                               {"RDB$FIELD_ID", S, 2, 0, 128},
                               {"RDB$RELATION_NAME", T, 31, 3, 128},
                               {"RDB$SECURITY_CLASS", T, 31, 3, 128},
                               {"RDB$EXTERNAL_FILE", V, 253, 0, 128},
                               {"RDB$RUNTIME", B, 8, 5, 128},
                               {"RDB$EXTERNAL_DESCRIPTION", B, 8, 8, 128},
                               {"RDB$OWNER_NAME", T, 31, 3, 128},
                               {"RDB$DEFAULT_CLASS", T, 31, 3, 128},
                               {"RDB$FLAGS", S, 2, 0, 128},
                               {"RDB$RELATION_TYPE", S, 2, 0, 177}});
  ExpectLayout(rel_formats, {{"RDB$RELATION_ID", S, 2, 0, 128},
                             {"RDB$FORMAT", S, 2, 0, 128},
                             {"RDB$DESCRIPTOR", B, 8, 6, 128}});
  // RDB$CHARACTER_SETS has 11 slots, the last two from version 192.
  ExpectLayout(rel_charsets, {{"RDB$CHARACTER_SET_NAME", T, 31, 3, 128},
                              {"RDB$FORM_OF_USE", T, 31, 3, 128},
                              {"RDB$NUMBER_OF_CHARACTERS", L, 4, 0, 128},
                              {"RDB$DEFAULT_COLLATE_NAME", T, 31, 3, 128},
                              {"RDB$CHARACTER_SET_ID", S, 2, 0, 128},
                              {"RDB$SYSTEM_FLAG", S, 2, 0, 128},
                              {"RDB$DESCRIPTION", B, 8, 1, 128},
                              {"RDB$FUNCTION_NAME", T, 31, 3, 128},
                              {"RDB$BYTES_PER_CHARACTER", S, 2, 0, 128},
                              {"RDB$SECURITY_CLASS", T, 31, 3, 192},
                              {"RDB$OWNER_NAME", T, 31, 3, 192}});
}

// A database created as ODS 11.2 stores the system VARCHARs two bytes longer than older ones.
TEST(SystemRelations, VaryingLengthsDependOnTheCreatingVersion) {
  // For each built version and original minor, the expected lengths of the edit string and file
  // name kinds.
  struct Case {
    uint16_t ods, odsMinorOriginal;
    int16_t editString, fileName;
  };
  // Only an ODS_11_2 build with minor original 2 or more gives 127 and 255. A lower minor, any
  // older version, and ODS_12_0 even with minor 2 keep 125 and 253.
  const Case cases[] = {
      {ODS_11_2, 2, 127, 255}, {ODS_11_2, 3, 127, 255}, {ODS_11_2, 1, 125, 253},
      {ODS_11_2, 0, 125, 253}, {ODS_11_1, 1, 125, 253}, {ODS_11_0, 0, 125, 253},
      {ODS_10_1, 2, 125, 253},  // only ODS 11 knows the wider form
      {ODS_12_0, 2, 125, 253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ods << " created as minor " << c.odsMinorOriginal);
    const TSystemCatalogue cat = Built(c.ods, c.odsMinorOriginal);
    TSysFieldDef def;
    ASSERT_TRUE(cat.FindSystemField(fld_edit_string, def));
    EXPECT_EQ(def.dtype, dtype_varying);
    EXPECT_EQ(def.length, c.editString);
    ASSERT_TRUE(cat.FindSystemField(fld_file_name, def));
    EXPECT_EQ(def.length, c.fileName);
    ASSERT_TRUE(cat.FindSystemField(fld_f_name, def));  // fixed-length text is untouched
    EXPECT_EQ(def.length, 31);
  }
}

// FindSysFieldDef gives a kind's base definition without a catalogue; the edit string is 125 bytes
// there.
TEST(SysFieldDefs, KindsWithoutADefinitionAreNotFound) {
  TSysFieldDef def;
  ASSERT_TRUE(FindSysFieldDef(fld_edit_string, def));
  EXPECT_EQ(def.dtype, dtype_varying);
  EXPECT_EQ(def.length, 125);
  EXPECT_EQ(std::string_view(SysNameText(def.name)), "RDB$EDIT_STRING");
  ASSERT_TRUE(FindSysFieldDef(fld_format, def));
  EXPECT_EQ(def.dtype, dtype_short);
  EXPECT_EQ(def.length, 2);
  ASSERT_TRUE(FindSysFieldDef(fld_f_descr, def));
  EXPECT_EQ(def.dtype, dtype_blob);
  EXPECT_EQ(def.sub_type, 6);

  // Kinds that have no definition, and the fld_count_ end marker, fail both in the free lookup and
  // in a built catalogue.
  for (TFieldTypes kind : {fld_acl, fld_trigger, fld_pkg_name, fld_count_}) {
    EXPECT_FALSE(FindSysFieldDef(kind, def)) << int{kind};
    EXPECT_FALSE(Built(ODS_11_2, 2).FindSystemField(kind, def)) << int{kind};
  }
  // A value far beyond the enumeration is rejected rather than indexed.
  EXPECT_FALSE(FindSysFieldDef(static_cast<TFieldTypes>(250), def));
  // The end marker of the name list reads as the empty string.
  EXPECT_STREQ(SysNameText(nam_count_), "");
}

// AssembleRelation puts each spec at the slot given by its first member, and the field count is
// the highest slot used plus one. Here slots 5 and 2 give a count of 6.
TEST(SystemRelations, AssemblyChecksSlotIndexes) {
  const TSysFieldSpec outOfOrder[] = {
      {5, nam_r_id, fld_r_id, 0, ODS_8_0},
      {2, nam_fmt, fld_format, 0, ODS_8_0},
      {300, nam_desc, fld_f_descr, 0, ODS_12_0},  // newer than asked: skipped before the check
  };
  // Assembled for ODS_11_2, so the ODS_12_0 spec at slot 300 is dropped before its index is
  // checked and throws nothing.
  const TRelationDefs def =
      AssembleRelation({rel_formats, nam_formats, ODS_8_0, 0, outOfOrder}, ODS_11_2);
  // Slots 0, 1, 3 and 4 are counted but were given no spec.
  EXPECT_EQ(def.fld_count, 6);
  EXPECT_EQ(def.fields[5].kind, fld_r_id);
  EXPECT_EQ(def.fields[2].kind, fld_format);

  const TSysFieldSpec lastSlot[] = {{255, nam_r_id, fld_r_id, 0, ODS_8_0}};
  // Slot 255 is the highest accepted, giving 256 fields.
  EXPECT_EQ(AssembleRelation({rel_formats, nam_formats, ODS_8_0, 0, lastSlot}, ODS_8_0).fld_count,
            256);

  // Slot 256 throws a runtime_error that names the index.
  const TSysFieldSpec tooLarge[] = {{256, nam_r_id, fld_r_id, 0, ODS_8_0}};
  try {
    AssembleRelation({rel_formats, nam_formats, ODS_8_0, 0, tooLarge}, ODS_8_0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "idx 256 too large");
  }
}

}  // namespace
}  // namespace lithodex
