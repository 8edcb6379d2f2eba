// Bootstrapping the catalogue from the system relations of databases written page by page.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/catalogue_builder.h"
#include "builder/system_layouts.h"
#include "builder/temp_dir.h"
#include "ods/dsc.h"
#include "ods/page_types.h"
#include "reader/codepage.h"
#include "reader/db_ods.h"
#include "reader/log.h"

namespace lithodex::testing {
namespace {

// Keeps only the most recent status text, because each SetStatus call overwrites the last one; the
// tests check that a full load leaves it at "done". The progress range and position calls are
// accepted and dropped.
class RecordingProgress final : public ProgressSink {
 public:
  void SetStatus(const std::string& text) override { status = text; }
  void SetProgressMin(int64_t) override {}
  void SetProgressMax(int64_t) override {}
  void SetProgressPosition(int64_t) override {}
  void ShowProgress() override {}
  void HideProgress() override {}
  std::string status;
};

// Behaves like the relation chooser: entries by text, renamed in place.
class RecordingRelations final : public RelationListSink {
 public:
  // Entries keep the order in which the loader adds them, so the tests compare the whole list,
  // order included.
  void AddRelation(const std::string& text) override { entries.push_back(text); }
  // Finds the entry whose text is exactly the id in decimal and rewrites it as "id name", so "130"
  // becomes "130 CUSTOMERS". Only the first match is renamed. An id with no entry is ignored, and
  // an entry that is never named keeps its bare number.
  void NameRelation(int32_t id, const std::string& name) override {
    for (auto& e : entries) {
      if (e == std::to_string(id)) {
        e = std::to_string(id) + " " + name;
        return;
      }
    }
  }
  std::vector<std::string> entries;
};

// The length defaults to 0 and every other UserField member keeps its default, so a test sets only
// the members that matter to it.
UserField Field(const std::string& name, int16_t dtype, int16_t length = 0) {
  UserField f;
  f.name = name;
  f.dtype = dtype;
  f.length = length;
  return f;
}

// Sends every log line into log_ for the life of one test and puts the earlier callback back
// afterwards, so the captured lines never leak into other tests.
class CatalogueLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback is installed before any load, so the header lines of the very first load are
    // captured as well.
    previous_ = SetLogCallback([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override { SetLogCallback(previous_); }

  // The log and the relation list are cleared just before loading, so they hold only this load's
  // output. db_ is reused across loads in a loop, and each load replaces what the previous one
  // left.
  void Load(CatalogueBuilder& b, const std::string& name = "db.fdb") {
    const std::string path = dir_.File(name);
    b.WriteTo(path);
    log_.clear();
    relations_.entries.clear();
    db_.LoadDatabase(path, progress_, relations_);
  }
  // The log after the eight header lines.
  std::vector<std::string> Steps() const {
    // A log of eight lines or fewer means the load stopped after the header dump, and the result
    // is then empty.
    return log_.size() > 8 ? std::vector<std::string>(log_.begin() + 8, log_.end()) : std::vector<std::string>{};
  }
  // A substring match against any captured line, not a whole-line match.
  bool Logged(const std::string& part) const {
    for (const auto& l : log_) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir_;
  TDbOds db_;
  RecordingProgress progress_;
  RecordingRelations relations_;
  std::vector<std::string> log_;
  LogCallback previous_;
};

// A single relation with one row is enough to drive every step. "Scanning page types" is the one
// step with no "done" after it, which leaves nineteen step lines in all.
TEST_F(CatalogueLoad, CompleteLoadLogsEveryStepAndEndsDone) {
  CatalogueBuilder b;
  b.AddUserRelation(130, "CUSTOMERS", {Field("ID", dtype_long)});
  b.AddRow(130, {Value::Int(1)});
  Load(b);
  const std::vector<std::string> expected = {
      "Looking for RBD$PAGES...", "done",
      "Extracting pointer pages from RBD$PAGES...", "done",
      "Extracting data pages from pointer pages", "done",
      "Scanning page types",
      "Retrieving field types", "done",
      "Retrieving relation's names", "done",
      "Retrieving relation's fields", "done",
      "Retrieving formats", "done",
      "Retrieving codepage", "done",
      "Retrieving charsets", "done"};
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(progress_.status, "done");
  EXPECT_TRUE(db_.CatalogueLoaded());
  // The loaded page count must equal the number of pages the builder wrote.
  EXPECT_EQ(db_.PageCount(), b.Db().PageCount());
}

// Only relations that own data pages are listed, in ascending id order; the names are filled in
// afterwards by NameRelation.
TEST_F(CatalogueLoad, RelationListEntriesAndNames) {
  CatalogueBuilder b;
  b.AddUserRelation(130, "CUSTOMERS", {Field("ID", dtype_long)});
  b.AddUserRelation(128, "ORDERS", {Field("ID", dtype_long)});
  b.AddRow(130, {Value::Int(1)});
  b.AddRow(128, {Value::Int(2)});
  b.AddUserRelation(140, "EMPTY", {Field("ID", dtype_long)});  // no pages: not listed
  b.OmitSystemRelationName(kRelCharsets);                     // pages but no name
  Load(b);
  const std::vector<std::string> expected = {
      "0 RDB$PAGES", "1 RDB$DATABASE", "2 RDB$FIELDS", "5 RDB$RELATION_FIELDS", "6 RDB$RELATIONS",
      "8 RDB$FORMATS", "28", "128 ORDERS", "130 CUSTOMERS"};
  EXPECT_EQ(relations_.entries, expected);
  EXPECT_EQ(db_.RelationNameToId.at("CUSTOMERS"), 130);
  EXPECT_EQ(db_.RelationIdToName.at(128), "ORDERS");
  EXPECT_EQ(db_.RelationIdToName.at(140), "EMPTY");
  // Relation 140 has a name but no pages, so it does not raise MaxRelation above 130.
  EXPECT_EQ(db_.MaxRelation, 130);
  // Every relation's data pages are registered with their sequence numbers.
  ASSERT_EQ(db_.RelationDPList.count(130), 1u);
  EXPECT_EQ(db_.RelationDPList.at(130).RelPages, b.DataPages(130));
  EXPECT_EQ(db_.RelationPPList.at(130).RelPages, b.PointerPages(130));
  // Starts at -1 so that a successful lookup visibly overwrites it.
  int32_t page = -1;
  ASSERT_TRUE(db_.LookupSequencePage(130, 0, page));
  EXPECT_EQ(page, b.DataPages(130).front());
  // Relation 130 has one data page, so only sequence 0 exists; an unknown relation also reports
  // false.
  EXPECT_FALSE(db_.LookupSequencePage(130, 1, page));
  EXPECT_FALSE(db_.LookupSequencePage(999, 0, page));
}

// Each column lands in the slot given by its field id rather than by its order in the list, so ids
// 0, 1 and 5 leave slots 2 to 4 empty.
TEST_F(CatalogueLoad, FieldDefinitionsFromDomainsAndRelationFields) {
  CatalogueBuilder b;
  UserField id = Field("ID", dtype_long);
  // This setting is expected to read back as a null_flag of 1.
  id.notNull = true;
  UserField name = Field("NAME", dtype_varying, 40);
  name.charset = 52;
  name.charLength = 40;
  name.defaultSource = "DEFAULT 'x'";
  name.fieldId = 1;
  UserField price = Field("PRICE", dtype_int64);
  price.scale = -2;
  price.precision = 18;
  price.fieldId = 5;
  UserField memo = Field("MEMO", dtype_blob);
  memo.subType = 1;
  memo.fieldId = 300;  // beyond the 256 slots: left out
  b.AddUserRelation(130, "GOODS", {id, name, price, memo});
  Load(b);

  ASSERT_EQ(db_.RelationToFieldDefs.count(130), 1u);
  const TRelationFieldDefs& defs = db_.RelationToFieldDefs.at(130);
  // The count is the highest slot used plus one: PRICE in slot 5 gives 6.
  EXPECT_EQ(defs.count, 6);
  EXPECT_EQ(defs.fields[0].field_name, "ID");
  EXPECT_EQ(defs.fields[0].dtype, dtype_long);
  EXPECT_EQ(defs.fields[0].null_flag, 1);
  EXPECT_EQ(defs.fields[1].field_name, "NAME");
  EXPECT_EQ(defs.fields[1].dtype, dtype_varying);
  EXPECT_EQ(defs.fields[1].length, 40);
  EXPECT_EQ(defs.fields[1].charset, 52);
  EXPECT_EQ(defs.fields[1].char_length, 40);
  EXPECT_EQ(defs.fields[1].source, "DEFAULT 'x'");
  EXPECT_EQ(defs.fields[1].f_id, 1);
  // Slots that no column claims stay zeroed, with dtype 0 and an empty name.
  for (int slot = 2; slot <= 4; ++slot) {
    EXPECT_EQ(defs.fields[static_cast<size_t>(slot)].dtype, 0) << slot;
    EXPECT_TRUE(defs.fields[static_cast<size_t>(slot)].field_name.empty()) << slot;
  }
  EXPECT_EQ(defs.fields[5].field_name, "PRICE");
  EXPECT_EQ(defs.fields[5].dtype, dtype_int64);
  EXPECT_EQ(defs.fields[5].scale, -2);
  EXPECT_EQ(defs.fields[5].precision, 18);
  // f_pos is the column's position, 0-based, in the list given to the builder: PRICE is third, so
  // 2. It is independent of its slot, 5.
  EXPECT_EQ(defs.fields[5].f_pos, 2);
  EXPECT_EQ(db_.InnerFieldNameToDefs.size(), 4u);  // MEMO's domain is there, its column is not
}

// Each version has its own record layout for the system relations (RDB$FIELDS gains
// RDB$FIELD_PRECISION in 10.0, RDB$RELATIONS gains RDB$RELATION_TYPE in 11.1, and a database
// created as 11.2 has wider system VARCHARs): a layout mismatch shifts every later field.
TEST_F(CatalogueLoad, EveryVersionDecodesItsOwnSystemLayout) {
  // The fifth entry is at minor 2 but was created at minor 0, and the sixth was created at minor
  // 2. Between them they check that the creation minor, and not only the current one, selects the
  // record layout.
  const DbOptions versions[] = {
      {.pageSize = 1024, .odsMajor = 10, .odsMinor = 0, .odsMinorOriginal = 0},
      {.pageSize = 2048, .odsMajor = 10, .odsMinor = 1, .odsMinorOriginal = 1},
      {.pageSize = 4096, .odsMajor = 11, .odsMinor = 0, .odsMinorOriginal = 0, .odsFlagBit = true},
      {.pageSize = 8192, .odsMajor = 11, .odsMinor = 1, .odsMinorOriginal = 1, .odsFlagBit = true},
      {.pageSize = 4096, .odsMajor = 11, .odsMinor = 2, .odsMinorOriginal = 0, .odsFlagBit = true},
      {.pageSize = 16384, .odsMajor = 11, .odsMinor = 2, .odsMinorOriginal = 2, .odsFlagBit = true},
  };
  // Gives each version its own file name inside the shared temporary folder.
  int n = 0;
  for (const DbOptions& o : versions) {
    // Labels failures as, for example, "11.2 created as .0".
    SCOPED_TRACE(std::to_string(o.odsMajor) + "." + std::to_string(o.odsMinor) + " created as ." +
                 std::to_string(o.odsMinorOriginal));
    CatalogueBuilder b(o);
    UserField text = Field("TITLE", dtype_text, 20);
    text.charset = 52;
    text.charLength = 20;
    text.subType = 0;
    b.AddUserRelation(131, "BOOKS", {Field("ID", dtype_short), text});
    b.SetDatabaseCharset("WIN1251");
    b.AddRow(131, {Value::Int(1), Value::Text("Title")});
    Load(b, "v" + std::to_string(n++) + ".fdb");
    ASSERT_TRUE(db_.CatalogueLoaded());
    ASSERT_EQ(db_.RelationToFieldDefs.count(131), 1u);
    const TTableFieldDef& f = db_.RelationToFieldDefs.at(131).fields[1];
    EXPECT_EQ(f.field_name, "TITLE");
    EXPECT_EQ(f.length, 20);
    EXPECT_EQ(f.charset, 52);
    EXPECT_EQ(f.char_length, 20);
    EXPECT_EQ(db_.RelationIdToName.at(131), "BOOKS");
    EXPECT_EQ(db_.CodepageName, "WIN1251");
    // The character set table read back must agree in every version: 52 is named WIN1251, and id 4
    // has four bytes per character.
    EXPECT_EQ(db_.Charsets.at(52).name, "WIN1251");
    EXPECT_EQ(db_.Charsets.at(4).bytes_per_char, 4);
  }
}

// Format 1 comes from the relation's own fields, and AddFormat adds format 2, in which B's old id
// 1 is dropped, C takes id 2 and B comes back as a long under id 3.
TEST_F(CatalogueLoad, FormatsOfEveryRelationAreLoaded) {
  CatalogueBuilder b;
  b.AddUserRelation(130, "T", {Field("A", dtype_short), Field("B", dtype_varying, 5)});
  UserField c = Field("C", dtype_double);
  c.fieldId = 2;
  UserField bAsLong = Field("B", dtype_long);
  bAsLong.fieldId = 3;
  EXPECT_EQ(b.AddFormat(130, {Field("A", dtype_short), c, bAsLong}), 2);
  b.AddRow(130, {Value::Int(1), Value::Text("old")}, {.format = 1});
  b.AddRow(130, {Value::Int(2), Value::Real(2.5), Value::Int(7)});
  Load(b);
  const TRecordFormat* first = db_.FindFormat(130, 1);
  const TRecordFormat* second = db_.FindFormat(130, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[1].dtype, dtype_varying);
  // A VARCHAR(5) is stored with its 2-byte length prefix: 5 + 2 = 7.
  EXPECT_EQ((*first)[1].length, 7);
  // B follows A's 2 bytes at offset 6.
  EXPECT_EQ((*first)[1].offset, 6u);
  ASSERT_EQ(second->size(), 4u);
  EXPECT_EQ((*second)[1].dtype, 0);  // B's old id is gone in format 2
  EXPECT_EQ((*second)[2].dtype, dtype_double);
  // The double is aligned up to 8, and the long follows its 8 bytes at 16.
  EXPECT_EQ((*second)[2].offset, 8u);
  EXPECT_EQ((*second)[3].dtype, dtype_long);
  EXPECT_EQ((*second)[3].offset, 16u);
  // The field definitions cover ids 0 to 3, so the count is 4 even though id 1 is empty.
  EXPECT_EQ(db_.RelationToFieldDefs.at(130).count, 4);
  // Only formats that were written can be found; format 3 never was.
  EXPECT_EQ(db_.FindFormat(130, 3), nullptr);
}

TEST_F(CatalogueLoad, DuplicateDomainsAndRelationsKeepTheFirstAndSayIt) {
  CatalogueBuilder b;
  UserField f = Field("ID", dtype_long);
  f.domain = "D_ID";
  b.AddUserRelation(130, "T", {f});
  // Written before the generated records: these come first, the generated ones are the repeats.
  b.AddSystemRecord(kRelFields, {{"RDB$FIELD_NAME", Value::Text("D_ID")},
                                 {"RDB$FIELD_TYPE", Value::Int(14)},
                                 {"RDB$FIELD_LENGTH", Value::Int(10)}});
  b.AddSystemRecord(kRelRelations, {{"RDB$RELATION_ID", Value::Int(130)},
                                    {"RDB$RELATION_NAME", Value::Text("T_FIRST")}});
  Load(b);
  ASSERT_TRUE(db_.CatalogueLoaded());
  // The first D_ID record wins, so its type and its length of 10 survive and the generated
  // definition is dropped.
  EXPECT_EQ(db_.InnerFieldNameToDefs.at("D_ID").dtype, dtype_text);
  EXPECT_EQ(db_.InnerFieldNameToDefs.at("D_ID").length, 10);
  // The hand-written name T_FIRST wins for id 130, so "T" maps to no relation.
  EXPECT_EQ(db_.RelationIdToName.at(130), "T_FIRST");
  EXPECT_EQ(db_.RelationNameToId.count("T"), 0u);
  EXPECT_EQ(db_.RelationToFieldDefs.count(130), 0u);  // its fields name the relation "T"
  // One line for each repeat, on top of the header lines and the nineteen step lines.
  EXPECT_EQ(log_.size(), 8u + 19u + 2u);
}

// Nulls in columns the loader expects to be filled must not abort the load; numbers read as 0 and
// text reads as empty.
TEST_F(CatalogueLoad, NullsWhereNoneAreExpectedReadAsZeroAndEmpty) {
  CatalogueBuilder b;
  UserField f = Field("ID", dtype_long);
  f.domainOverrides = {{"RDB$FIELD_LENGTH", Value::Null()}, {"RDB$FIELD_SCALE", Value::Null()},
                       {"RDB$SYSTEM_FLAG", Value::Null()}};
  f.relationFieldOverrides = {{"RDB$FIELD_POSITION", Value::Null()}};
  b.AddUserRelation(130, "T", {f});
  // A relation record without a name, a character set without a size.
  b.AddSystemRecord(kRelRelations, {{"RDB$RELATION_ID", Value::Int(200)}});
  b.AddSystemRecord(kRelCharsets, {{"RDB$CHARACTER_SET_NAME", Value::Text("ODD")},
                                   {"RDB$CHARACTER_SET_ID", Value::Int(99)}});
  // An RDB$PAGES record with a null page type is not a pointer page record.
  b.AddSystemRecord(kRelPages, {{"RDB$PAGE_NUMBER", Value::Int(99999)}, {"RDB$RELATION_ID", Value::Int(130)}});
  Load(b);
  ASSERT_TRUE(db_.CatalogueLoaded());
  const TTableFieldDef& def = db_.RelationToFieldDefs.at(130).fields[0];
  EXPECT_EQ(def.length, 0);
  EXPECT_EQ(def.scale, 0);
  EXPECT_EQ(def.system_flag, 0);
  EXPECT_EQ(def.f_pos, 0);
  EXPECT_EQ(def.dtype, dtype_long);
  // A relation record with no name is still registered, under an empty name.
  EXPECT_EQ(db_.RelationIdToName.at(200), "");
  EXPECT_EQ(db_.Charsets.at(99).name, "ODD");
  // A character set with no size reads as 0 bytes per character.
  EXPECT_EQ(db_.Charsets.at(99).bytes_per_char, 0);
  // The page number 99999 must not appear in the pointer-page list of any relation, not just
  // relation 130.
  for (const auto& [id, item] : db_.RelationPPList) {
    EXPECT_EQ(std::count(item.RelPages.begin(), item.RelPages.end(), 99999), 0) << id;
  }
}

// Known names map to their codepage, and the alias WIN_1251 maps like WIN1251. NONE, OCTETS,
// unknown names and a missing name all fall back to the system ANSI codepage. CodepageName keeps
// the text exactly as stored, and is empty when none is stored.
TEST_F(CatalogueLoad, DatabaseCharsetGivesTheCodepage) {
  const struct {
    std::optional<std::string> name;
    int32_t codepage;
    std::string codepageName;
  } cases[] = {
      {"WIN1251", 1251, "WIN1251"},
      {"WIN_1251", 1251, "WIN_1251"},
      {"UTF8", 65001, "UTF8"},
      {"NONE", AnsiCodePage(), "NONE"},
      {"OCTETS", AnsiCodePage(), "OCTETS"},
      {"NO_SUCH_SET", AnsiCodePage(), "NO_SUCH_SET"},
      {std::nullopt, AnsiCodePage(), ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    CatalogueBuilder b;
    // A std::nullopt here leaves the database's character set unset.
    b.SetDatabaseCharset(c.name);
    Load(b, "cs" + std::to_string(n++) + ".fdb");
    EXPECT_EQ(db_.Codepage, c.codepage) << c.codepageName;
    EXPECT_EQ(db_.CodepageName, c.codepageName);
  }
}

// A data page listed twice in one pointer page is registered once. The slot pointing at page 0 is
// still kept in RelPages, so the expected list is {data, 0}.
TEST_F(CatalogueLoad, PointerPageSlotsRegisterEachPageOnce) {
  CatalogueBuilder b;
  b.AddUserRelation(130, "T", {Field("ID", dtype_long)});
  b.AddRow(130, {Value::Int(1)});
  const int32_t pointer = b.PointerPages(130).front();
  const int32_t data = b.DataPages(130).front();
  b.Db().AppendPointerSlot(pointer, data);  // listed twice
  b.Db().AppendPointerSlot(pointer, 0);     // the header page
  Load(b);
  const std::vector<int32_t> expected = {data, 0};
  EXPECT_EQ(db_.RelationDPList.at(130).RelPages, expected);
  // Page 0 is not a data page, so only the real data page gets a sequence number.
  EXPECT_EQ(db_.RelationDPList.at(130).SeqToPage.size(), 1u);  // page 0 is no data page
  EXPECT_TRUE(db_.CatalogueLoaded());
}

// Finish is called before the damage so that the pages exist with their final contents before
// being changed.
TEST_F(CatalogueLoad, DamagedPagesAreSkippedQuietly) {
  CatalogueBuilder b;
  b.AddUserRelation(130, "T", {Field("ID", dtype_long)});
  b.AddUserRelation(131, "U", {Field("ID", dtype_long)});
  b.AddRow(130, {Value::Int(1)});
  b.AddRow(131, {Value::Int(1)});
  b.Finish();
  // With checksum 0 the pointer page cannot be read, so relation 130 gets no data page list at
  // all, while its name still loads from the catalogue.
  b.Db().SetChecksum(b.PointerPages(130).front(), 0);  // its data pages are never found
  // The free page stays in RelPages because the pointer page lists it. Reading it is refused, so
  // it never gets a sequence number.
  b.Db().MarkFree(b.DataPages(131).front());           // registered, without a sequence
  Load(b);
  EXPECT_TRUE(db_.CatalogueLoaded());
  EXPECT_EQ(db_.RelationDPList.count(130), 0u);
  ASSERT_EQ(db_.RelationDPList.count(131), 1u);
  EXPECT_EQ(db_.RelationDPList.at(131).RelPages.size(), 1u);
  EXPECT_TRUE(db_.RelationDPList.at(131).SeqToPage.empty());
  EXPECT_EQ(db_.RelationIdToName.at(130), "T");
}

TEST_F(CatalogueLoad, HeaderNotNamingAPointerPageEndsTheLoadAfterTheHeader) {
  CatalogueBuilder b;
  b.AddUserRelation(130, "T", {Field("ID", dtype_long)});
  b.AddRow(130, {Value::Int(1)});
  b.Finish();
  const int32_t data = b.DataPages(130).front();
  auto page0 = b.Db().Page(0);
  // Writes the data page number little-endian into bytes 20 to 23 of the header, the field logged
  // as hdr.hdr_PAGES; a page number of 3 becomes the bytes 3, 0, 0, 0.
  for (int i = 0; i < 4; ++i) page0[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(data >> (8 * i));
  Load(b);
  // Exactly the eight header lines are logged, and nothing is listed or registered.
  EXPECT_EQ(log_.size(), 8u);
  EXPECT_EQ(log_[4], "hdr.hdr_PAGES " + std::to_string(data));
  EXPECT_TRUE(relations_.entries.empty());
  EXPECT_TRUE(db_.RelationDPList.empty());
  EXPECT_FALSE(db_.CatalogueLoaded());
}

}  // namespace
}  // namespace lithodex::testing
