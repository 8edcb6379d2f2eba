/*
 * Describes each page kind's header as a constant field table and builds a page's view from three
 * of them: the common header fields, the table chosen by the page's type byte, and a trailer.
 * Every table goes through AppendViewLines, so a page too short for a field stops the view at that
 * field and drops every table after it.
 */
#include "reader/view_page_header.h"

#include "ods/header_page.h"
#include "ods/page_geometry.h"
#include "ods/page_types.h"

namespace lithodex {

namespace {

using K = ViewFieldKind;

// Every page starts with these fields. The closing Blank line separates them from the page kind's
// fields. pag_type is read signed, the same way PageHeaderLines reads it to choose the kind table.
constexpr ViewField kCommon[] = {
    {"type: ", "pag_type", pag::type, 1, true, K::PageType},
    {"flags: ", "pag_flags", pag::flags, 1, false, K::PageFlags},
    {"checksum: ", "pag_checksum", pag::checksum, 2, false},
    {"generation: ", "pag_generation", pag::generation, 4, false},
    {"pag_scn: ", "pag_scn", pag::scn, 4, false},
    {"", "", -1, 0, false, K::Blank},
};

constexpr ViewField kHeaderPage[] = {
    {"hdr_page_size: ", "hdr_page_size", hdr::page_size, 2, false},
    {"hdr_PAGES ", "hdr_PAGES", hdr::PAGES, 4, true},
    {"hdr_ods_version: ", "hdr_ods_version", hdr::ods_version, 2, false},
    {"hdr_ods_minor: ", "hdr_ods_minor", hdr::ods_minor, 2, false},
    {"hdr_end: ", "hdr_end", hdr::end, 2, false},
};

constexpr ViewField kInventoryPage[] = {
    {"pip_min: ", "pip_min", pip::min, 4, true},
};

// Some tables give their offsets as plain numbers rather than named constants. Both kinds are byte
// offsets into the page.
constexpr ViewField kTransactionPage[] = {
    {"tip_next: ", "tip_next", 16, 4, true},
};

constexpr ViewField kPointerPage[] = {
    {"ppg_sequence: ", "ppg_sequence", ppg::sequence, 4, true},
    {"ppg_next: ", "ppg_next", ppg::next, 4, true},
    {"ppg_count: ", "ppg_count", ppg::count, 2, false},
    {"ppg_relation: ", "ppg_relation", ppg::relation, 2, false},
    {"ppg_min_space: ", "ppg_min_space", ppg::min_space, 2, false},
    {"ppg_max_space: ", "ppg_max_space", ppg::max_space, 2, false},
};

constexpr ViewField kDataPage[] = {
    {"dpg_sequence: ", "dpg_sequence", dpg::sequence, 4, true},
    {"dpg_relation: ", "dpg_relation", dpg::relation, 2, false},
    {"dpg_count: ", "dpg_count", dpg::count, 2, false},
};

constexpr ViewField kIndexRootPage[] = {
    {"irt_relation: ", "irt_relation", 16, 2, false},
    {"irt_count: ", "irt_count", 18, 2, false},
};

constexpr ViewField kBtreePage[] = {
    {"btr_sibling: ", "btr_sibling", 16, 4, true},
    {"btr_left_sibling: ", "btr_left_sibling", 20, 4, true},
    {"btr_prefix_total: ", "btr_prefix_total", 24, 4, true},
    {"btr_relation: ", "btr_relation", 28, 2, false},
    {"btr_length: ", "btr_length", 30, 2, false},
    {"btr_id: ", "btr_id", 32, 1, false},
    {"btr_level: ", "btr_level", 33, 1, false},
};

constexpr ViewField kBlobPage[] = {
    {"blp_lead_page: ", "blp_lead_page", blp::lead_page, 4, true},
    {"blp_sequence: ", "blp_sequence", blp::sequence, 4, true},
    {"blp_length: ", "blp_length", blp::length, 2, false},
};

constexpr ViewField kGeneratorPage[] = {
    {"gpg_sequence: ", "gpg_sequence", 16, 4, true},
    {"gpg_waste1: ", "gpg_waste1", 20, 4, true},
    {"gpg_waste2: ", "gpg_waste2", 24, 2, false},
    {"gpg_waste3: ", "gpg_waste3", 26, 2, false},
    {"gpg_waste4: ", "gpg_waste4", 28, 2, false},
    {"gpg_waste5: ", "gpg_waste5", 30, 2, false},
};

// The write-ahead log page is byte-packed: its control points are 14 bytes (three 32-bit
// values and a signed 16-bit one), so everything after log_cp_1 sits off the aligned places.
constexpr ViewField kLogPage[] = {
    {"log_flags: ", "log_flags", 16, 4, true},
    {"log_cp_1:", "log_cp_1", 20, 14, false, K::Label},
    {"  : ", "log_cp_1[0]", 20, 4, true},
    {"  : ", "log_cp_1[1]", 24, 4, true},
    {"  : ", "log_cp_1[2]", 28, 4, true},
    {"  : ", "log_cp_1[3]", 32, 2, true},
    {"log_cp_2:", "log_cp_2", 34, 14, false, K::Label},
    {"  : ", "log_cp_2[0]", 34, 4, true},
    {"  : ", "log_cp_2[1]", 38, 4, true},
    {"  : ", "log_cp_2[2]", 42, 4, true},
    {"  : ", "log_cp_2[3]", 46, 2, true},
    {"log_file:", "log_file", 48, 14, false, K::Label},
    {"  : ", "log_file[0]", 48, 4, true},
    {"  : ", "log_file[1]", 52, 4, true},
    {"  : ", "log_file[2]", 56, 4, true},
    {"  : ", "log_file[3]", 60, 2, true},
    {"log_next_page: ", "log_next_page", 62, 4, true},
    {"log_mod_tip: ", "log_mod_tip", 66, 4, true},
    {"log_mod_tid: ", "log_mod_tid", 70, 4, true},
    {"", "log_creation_date", 74, 8, false, K::IscStamp},
    {"log_free: ", "log_free", 82, 16, false, K::LogFree},
    {"log_end: ", "log_end", 98, 2, false},
};

// Trailer fields have offset -1, so they never cut the table. They are left out only when an
// earlier table was cut.
constexpr ViewField kTrailer[] = {
    {"", "", -1, 0, false, K::Blank},
    {"PIP: used", "", -1, 0, false, K::Label},
};

}  // namespace

std::span<const ViewField> PageKindFields(int32_t pageType) {
  switch (pageType) {
    case pag_header: return kHeaderPage;
    case pag_pages: return kInventoryPage;
    case pag_transactions: return kTransactionPage;
    case pag_pointer: return kPointerPage;
    case pag_data: return kDataPage;
    case pag_root: return kIndexRootPage;
    case pag_index: return kBtreePage;
    case pag_blob: return kBlobPage;
    case pag_ids: return kGeneratorPage;
    // The log table's lines follow each other byte for byte. log_cp_1 spans 20..33, with parts at
    // 20, 24, 28 and 32 (2 bytes), log_cp_2 starts at 34 and log_file at 48. The last field is
    // log_end at 98, so a page shorter than 100 bytes loses its last log lines. The 14-byte Label
    // lines must fit too.
    case pag_log: return kLogPage;
    // A type with no kind table gives an empty span, which AppendViewLines reports as fully shown.
    // Such a page gets the common lines followed directly by the trailer.
    default: return {};
  }
}

std::vector<ViewLine> PageHeaderLines(Bytes page) {
  std::vector<ViewLine> lines;
  if (!AppendViewLines(kCommon, page, lines)) return lines;
  // The type byte is read only after kCommon fitted, so it lies inside the page. The int8_t cast
  // makes 0xFF read as -1, which selects no kind table.
  const int32_t type = static_cast<int8_t>(U8At(page, pag::type));
  if (!AppendViewLines(PageKindFields(type), page, lines)) return lines;
  AppendViewLines(kTrailer, page, lines);
  return lines;
}

}  // namespace lithodex
