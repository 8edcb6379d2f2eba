// A complete loadable test database: the system relations the reader bootstraps from
// (RDB$PAGES, RDB$FIELDS, RDB$RELATIONS, RDB$RELATION_FIELDS, RDB$FORMATS, RDB$DATABASE,
// RDB$CHARACTER_SETS) written with the record layout of the chosen version, user relations with
// one or more formats, and their rows. Pages, lines and blob ids are assigned as rows come in,
// so a large database is written in time proportional to its size.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "builder/db_builder.h"
#include "builder/record_builder.h"

namespace lithodex::testing {

// One column of a user relation: the RDB$RELATION_FIELDS record and its domain's RDB$FIELDS
// record. Negative position and field id mean "its index in the list".
struct UserField {
  std::string name{};
  int16_t dtype = 0;   // storage type; RDB$FIELD_TYPE follows from it
  int16_t length = 0;  // 0: the type's size (text and varying must give theirs)
  int16_t scale = 0;
  std::optional<int16_t> subType{};  // null when absent
  std::optional<int16_t> charset{};  // RDB$CHARACTER_SET_ID; null when absent
  std::optional<int16_t> charLength{};
  std::optional<int16_t> precision{};
  std::optional<int16_t> segmentLength{};
  int16_t position = -1;
  int16_t fieldId = -1;
  bool notNull = false;           // RDB$RELATION_FIELDS.RDB$NULL_FLAG 1 (null otherwise)
  std::string domain{};             // empty: a generated RDB$n name
  std::string defaultSource{};      // RDB$RELATION_FIELDS.RDB$DEFAULT_SOURCE; empty: null
  std::string domainDefault{};      // RDB$FIELDS.RDB$DEFAULT_SOURCE; empty: null
  std::string computedSource{};     // non-empty: a computed column (COMPUTED_BLR and _SOURCE set)
  bool storedInFormat = true;     // false: the format gives the field id no bytes
  // Values put over the generated ones, by system column name (RDB$FIELDS, RDB$RELATION_FIELDS).
  std::map<std::string, Value> domainOverrides{};
  std::map<std::string, Value> relationFieldOverrides{};
};

struct RowOptions {
  uint16_t flags = 0;      // rhd_flags: rhd_deleted, rhd_chain, rhd_damaged, ...
  int format = -1;         // rhd_format and layout; -1: the relation's current format
  int32_t transaction = 1;
};

struct RowRef {
  int32_t page = -1;       // data page of the record (its head piece)
  int32_t line = -1;
  int32_t sequence = -1;   // dpg_sequence of that page
  int32_t recordNumber = -1;
};

class CatalogueBuilder {
 public:
  explicit CatalogueBuilder(const DbOptions& options = {});

  DbBuilder& Db() { return db_; }
  uint16_t Ods() const { return db_.Ods(); }

  // RDB$DATABASE.RDB$CHARACTER_SET_NAME; nullopt writes null (the default).
  void SetDatabaseCharset(std::optional<std::string> name) { dbCharset_ = std::move(name); }
  // Adds or replaces an RDB$CHARACTER_SETS record. NONE, OCTETS, ASCII, UNICODE_FSS, UTF8,
  // WIN1251 and WIN1252 are there from the start.
  void AddCharset(int16_t id, const std::string& name, int16_t bytesPerChar);
  // Leaves out the RDB$RELATIONS record of a system relation (its pages stay).
  void OmitSystemRelationName(int32_t id) { omittedNames_.push_back(id); }

  // Declares a user relation with its format 1. Returns the relation id.
  int32_t AddUserRelation(int32_t id, const std::string& name, std::vector<UserField> fields);
  // A new current format; older rows keep theirs. Returns the format number.
  int AddFormat(int32_t relation, std::vector<UserField> fields);
  // One row: values in the order of the format's field list. Blob values are written first,
  // on the relation's data pages, and replaced by their blob ids.
  RowRef AddRow(int32_t relation, std::vector<Value> values, const RowOptions& options = {});
  // A blob header record on the relation's data pages; its blob id as a Value.
  Value AddBlob(int32_t relation, const BlobSpec& blob, const BlobHeaderFields& fields = {});
  // A piece of any content on the relation's data pages (no checks).
  RowRef AddPiece(int32_t relation, Bytes piece);
  // A record of a system relation, values by column name; absent columns are null.
  RowRef AddSystemRecord(int32_t relation, const std::map<std::string, Value>& values,
                         const RowOptions& options = {});
  // An extra RDB$PAGES record (any type), written with the generated ones.
  void AddPagesRecord(int32_t page, int32_t relation, int32_t sequence, int16_t type);
  // Starts a new data page for the relation (registered in its pointer pages); rows go there.
  int32_t NewDataPage(int32_t relation);
  const std::vector<int32_t>& DataPages(int32_t relation);
  const std::vector<int32_t>& PointerPages(int32_t relation);

  // Writes the system records, RDB$PAGES last, and the header and inventory pages. Further
  // changes go through Db() (damage after the fact).
  void Finish();
  void WriteTo(const std::string& path);

 private:
  struct Format {
    std::vector<UserField> fields;        // as declared
    std::vector<FieldSpec> byFieldId;     // layout, dtype 0 for missing ids
    std::vector<int32_t> fieldIdOfIndex;  // declared index -> field id
  };
  struct Relation {
    int32_t id = 0;
    std::string name;
    bool system = false;
    std::vector<Format> formats;  // format n at index n - 1
    std::vector<int32_t> pointerPages;
    std::vector<int32_t> dataPages;
    int32_t current = -1;  // data page rows go to
  };
  struct PagesRecord {
    int32_t page, relation, sequence;
    int16_t type;
  };

  Relation& Rel(int32_t id);
  RowRef Place(int32_t relation, const ByteBuffer& piece);
  RowRef PlaceRecord(int32_t relation, const RecordHeader& header, const ByteBuffer& packed);
  Value ResolveBlob(int32_t relation, const Value& v);
  Format MakeFormat(std::vector<UserField> fields) const;
  void WriteCatalogue();

  DbBuilder db_;
  std::map<int32_t, Relation> relations_;
  std::map<int16_t, std::pair<std::string, int16_t>> charsets_;
  std::optional<std::string> dbCharset_;
  std::vector<int32_t> omittedNames_;
  std::vector<PagesRecord> extraPages_;
  int domainCounter_ = 0;
  bool finished_ = false;
};

}  // namespace lithodex::testing
