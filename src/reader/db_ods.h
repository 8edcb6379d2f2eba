// TDbOds: one database file opened for reading, its header, page access and the catalogue
// bootstrapped from its system relations.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ods/bytes.h"
#include "ods/dsc.h"
#include "ods/header_page.h"
#include "ods/jrd_relations.h"
#include "reader/catalogue_types.h"
#include "reader/db_file.h"
#include "reader/record_census.h"
#include "reader/sinks.h"

namespace lithodex {

// The loading steps; each message is logged and shown as status.
enum TCurrentOpNum : uint8_t {
  CO_LFRDB, CO_EPP, CO_EDP, CO_SPT, CO_RFT, CO_RRN, CO_RRF, CO_RPF, CO_RCP, CO_LPL, CO_RCS,
  CO_DONE
};
extern const char* const CurrentOpMessages[12];

class TDbOds {
 public:
  TDbOds();
  ~TDbOds();
  TDbOds(const TDbOds&) = delete;
  TDbOds& operator=(const TDbOds&) = delete;

  // Opens the file and bootstraps the catalogue. Throws std::runtime_error when the file cannot
  // be opened or its header is unusable (page size not a power of two in 1024..32768, file
  // shorter than one page). A file whose RDB$PAGES pointer page cannot be read ends the load
  // early and silently, with the header lines logged.
  void LoadDatabase(const std::string& fileName, ProgressSink& progress, RelationListSink& relations);

  // A whole page that the inventory marks in use, inside the file, with checksum 12345.
  bool ReadPage(int32_t n, ByteBuffer& buffer);
  bool IsPageUsed(int32_t n);
  // The first 24 bytes of a page, no inventory or checksum test.
  bool ReadPageHead(int32_t n, ByteBuffer& buffer);
  void ScanPageTypes(ProgressSink& progress);
  bool LookupSequencePage(int32_t relationId, int32_t sequence, int32_t& page) const;
  void ClearCatalogue();

  bool IsOpen() const { return fsDB.IsOpen(); }
  const std::string& FileName() const { return fsDB.Path(); }
  int64_t FileSize() const { return fsDB.Size(); }
  int32_t PageSize() const { return GlobalHdr.hdr_page_size; }
  int32_t PageCount() const { return static_cast<int32_t>(PageNoToType.size()); }
  // True once every catalogue pass ran (the load did not end early).
  bool CatalogueLoaded() const { return catalogueLoaded_; }

  // The record format of a relation, from RDB$FORMATS; null when unknown.
  const TRecordFormat* FindFormat(int32_t relationId, int32_t format) const;
  // Logs once per relation and format that its records fall back to the current field list.
  void NoteMissingFormat(int32_t relationId, int32_t format);

  // What the load saw of the live records of a data page; null when it did not summarise it.
  const PageRecordSummary* PageSummary(int32_t page) const {
    return page >= 0 && static_cast<size_t>(page) < pageSummaries_.size() ? &pageSummaries_[static_cast<size_t>(page)] : nullptr;
  }

  // Registers one page of a relation in RelationDPList or RelationPPList.
  void AddRelationPage(int32_t relationId, int32_t page, std::map<int32_t, TRelationListItem>& lists);

  HeaderPage GlobalHdr;
  ByteBuffer CachedPIP;
  ByteBuffer PageNoToType;  // pag_type of every whole page, from the type scan
  ByteBuffer PageNoToSec;   // low byte of dpg_sequence for data pages, 0 otherwise
  int32_t CachedPIP_page_no = 0;
  std::map<int32_t, TRelationListItem> RelationDPList;
  std::map<int32_t, TRelationListItem> RelationPPList;
  std::map<std::string, int32_t> RelationNameToId;
  std::map<int32_t, std::string> RelationIdToName;
  std::map<std::string, TTableFieldDef> InnerFieldNameToDefs;
  std::map<int32_t, TRelationFieldDefs> RelationToFieldDefs;
  std::map<int32_t, TCharsetItem> Charsets;
  std::map<std::pair<int32_t, int32_t>, TRecordFormat> RelationFormats;  // (relation, format)
  int32_t MaxRelation = 0;
  int32_t dbb_dp_per_pp = 0;
  int32_t dbb_max_records = 0;
  int32_t CurrRelId = 0;
  int32_t CurrPageNo = 0;
  ByteBuffer CurrPage;
  uint16_t CurrODS = 0;
  PTypeAligments PCurrAlignment = &TypeAlignmentsOds11;
  int32_t Codepage = 0;
  std::string CodepageName;
  TSystemCatalogue SystemRelations;

 private:
  void OpeningPhase(const std::string& fileName, ProgressSink& progress);
  void BootstrapCatalogue(ProgressSink& progress, RelationListSink& relations);
  // One sequential pass over the file that keeps what registration and the type scan need of
  // every page head, so that neither reads the file page by page.
  void ScanHeads(ProgressSink& progress);
  void DropHeads();

  DbFile fsDB;
  bool catalogueLoaded_ = false;
  bool headsScanned_ = false;
  std::vector<int32_t> headSequence_;   // ppg/dpg_sequence, or blp_sequence of a blob page
  std::vector<uint8_t> headChecksumOk_;  // pag_checksum is 12345
  std::vector<PageRecordSummary> pageSummaries_;
  std::set<std::pair<int32_t, int32_t>> missingFormatsLogged_;
};

}  // namespace lithodex
