// Structure version encoding, the per-page-size constants, the page inventory lookup, the
// record number split and the header page layout.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <vector>

#include "ods/header_page.h"
#include "ods/ods_version.h"
#include "ods/page_geometry.h"
#include "support/fixtures.h"

namespace lithodex {
namespace {

TEST(OdsVersion, EncodesMajorMinorIgnoringFlagBits) {
  struct Case {
    uint16_t hdrOdsVersion, hdrOdsMinor, want;
  };
  const Case cases[] = {
      {0x800B, 2, ODS_11_2},  // Firebird 2.5 sets the top bit of the major version
      {0x800B, 0, ODS_11_0},
      {0x000A, 1, 161},
      {0x000A, 0, ODS_10_0},
      {0xF80A, 0, ODS_10_0},  // all five flag bits
      {0x000C, 0, ODS_12_0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeOds(c.hdrOdsVersion, c.hdrOdsMinor), c.want)
        << std::hex << c.hdrOdsVersion << " minor " << c.hdrOdsMinor;
  }
  // "Older than ODS 11.0" is a plain comparison of encoded values.
  EXPECT_LT(EncodeOds(0x000A, 1), ODS_11_0);
  EXPECT_GE(EncodeOds(0x800B, 0), ODS_11_0);
}

TEST(PageGeometry, PerPageSizeConstants) {
  struct Case {
    int32_t pageSize, dpPerPp, maxRecords, pagesPerPip;
  };
  // Lines per data page count the engine's one-entry line array in the fixed part: 28, not 24.
  const Case cases[] = {
      {1024, 233, 58, 8032},
      {2048, 474, 118, 16224},
      {4096, 956, 239, 32608},
      {8192, 1920, 480, 65376},
      {16384, 3847, 962, 130912},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageSize);
    EXPECT_EQ(DpPerPp(c.pageSize), c.dpPerPp);
    EXPECT_EQ(MaxRecords(c.pageSize), c.maxRecords);
    EXPECT_EQ(PagesPerPip(c.pageSize), c.pagesPerPip);
  }
}

TEST(PageGeometry, LocatesThePipBitOfAPage) {
  struct Case {
    int32_t page, pageSize, pipPage, byteOffset, bit;
  };
  const Case cases[] = {
      {0, 4096, 1, 20, 0},
      {4, 4096, 1, 20, 4},
      {13, 4096, 1, 21, 5},
      {32607, 4096, 1, 20 + 32607 / 8, 7},  // last page of the first PIP
      {32608, 4096, 32607, 20, 0},          // first page of the second: the PIP is its own
      {2 * 32608 + 9, 4096, 2 * 32608 - 1, 21, 1},
      {8031, 1024, 1, 20 + 8031 / 8, 7},
      {8032, 1024, 8031, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " size " << c.pageSize);
    const PipLocation at = LocatePip(c.page, c.pageSize);
    EXPECT_EQ(at.pipPage, c.pipPage);
    EXPECT_EQ(at.byteOffset, c.byteOffset);
    EXPECT_EQ(at.bit, c.bit);
  }
}

TEST(PageGeometry, ClearPipBitMeansInUse) {
  std::vector<uint8_t> pip(1024, 0);
  pip[21] = 0x20;  // page 13 free, its neighbours in use
  EXPECT_FALSE(PipSaysUsed(pip, LocatePip(13, 1024)));
  EXPECT_TRUE(PipSaysUsed(pip, LocatePip(12, 1024)));
  EXPECT_TRUE(PipSaysUsed(pip, LocatePip(14, 1024)));
  // A location outside the buffer (a short or damaged page) is never "in use".
  EXPECT_FALSE(PipSaysUsed(Bytes(pip.data(), 100), LocatePip(8031, 1024)));
  EXPECT_FALSE(PipSaysUsed(pip, PipLocation{1, -1, 0}));
}

TEST(PageGeometry, SplitsRecordNumbers) {
  struct Case {
    int64_t record;
    int32_t maxRecords, dpPerPp;
    int32_t line, dataPageSequence, slot, pointerPageSequence;
  };
  const Case cases[] = {
      {500, 239, 956, 22, 2, 2, 0},
      {0, 239, 956, 0, 0, 0, 0},
      {238, 239, 956, 238, 0, 0, 0},
      {239, 239, 956, 0, 1, 1, 0},
      {(1 * 956 + 3) * 239 + 5, 239, 956, 5, 959, 3, 1},  // second pointer page
      {(2 * 1920 + 0) * 480 + 479, 480, 1920, 479, 3840, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const RecordNumberSplit s = SplitRecordNumber(c.record, c.maxRecords, c.dpPerPp);
    EXPECT_EQ(s.line, c.line);
    EXPECT_EQ(s.dataPageSequence, c.dataPageSequence);
    EXPECT_EQ(s.slot, c.slot);
    EXPECT_EQ(s.pointerPageSequence, c.pointerPageSequence);
    // The split composes back to the record number.
    EXPECT_EQ((int64_t{s.pointerPageSequence} * c.dpPerPp + s.slot) * c.maxRecords + s.line,
              c.record);
  }
}

TEST(PageGeometry, LineArrayAndPointerSlotsAreLittleEndianAtTheirOffsets) {
  std::array<uint8_t, 64> page{};
  // Line 1 at 28..31: offset 0x0123, length 0x0045.
  page[28] = 0x23; page[29] = 0x01; page[30] = 0x45; page[31] = 0x00;
  const LineEntry line = LineAt(page.data(), 1);
  EXPECT_EQ(line.offset, 0x0123);
  EXPECT_EQ(line.length, 0x0045);
  // Pointer slot 2 at 40..43, a negative page number stays negative (damage is visible).
  page[40] = 0xFE; page[41] = 0xFF; page[42] = 0xFF; page[43] = 0xFF;
  EXPECT_EQ(PointerSlotAt(page.data(), 2), -2);
}

TEST(HeaderPage, DecodesEveryInterpretedFieldAtItsOffset) {
  std::array<uint8_t, hdr::size> raw{};
  raw[0] = 1;                               // pag_type
  raw[1] = 0x85;                            // pag_flags
  raw[2] = 0x39; raw[3] = 0x30;             // pag_checksum 12345
  raw[16] = 0x00; raw[17] = 0x10;           // hdr_page_size 4096
  raw[18] = 0x0B; raw[19] = 0x80;           // hdr_ods_version 0x800B
  raw[20] = 0x03; raw[21] = 0x00; raw[22] = 0x00; raw[23] = 0x80;  // hdr_PAGES, sign bit set
  raw[62] = 0x02; raw[63] = 0x00;           // hdr_ods_minor
  raw[64] = 0x01; raw[65] = 0x00;           // hdr_ods_minor_original
  raw[66] = 0x34; raw[67] = 0x12;           // hdr_end
  raw[95] = 0xAA;                           // last byte of hdr_misc is kept raw
  const HeaderPage h = DecodeHeaderPage(raw.data());
  EXPECT_EQ(h.pag_type, 1);
  EXPECT_EQ(h.pag_flags, 0x85);
  EXPECT_EQ(h.pag_checksum, 12345);
  EXPECT_EQ(h.hdr_page_size, 4096);
  EXPECT_EQ(h.hdr_ods_version, 0x800B);
  EXPECT_EQ(h.hdr_PAGES, static_cast<int32_t>(0x80000003u));
  EXPECT_EQ(h.hdr_ods_minor, 2);
  EXPECT_EQ(h.hdr_ods_minor_original, 1);
  EXPECT_EQ(h.hdr_end, 0x1234);
  EXPECT_EQ(h.raw, raw);
  EXPECT_EQ(EncodeOds(h.hdr_ods_version, h.hdr_ods_minor), ODS_11_2);
}

// The header of every real ODS 10/11 file gives the version and page size its manifest states.
TEST(HeaderPage, RealFilesDecodeToTheirManifestVersion) {
  const auto files = lithodex::testing::Ods10And11Fixtures();
  if (files.empty()) GTEST_SKIP() << "fixtures folder absent";
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    std::ifstream in(f.path, std::ios::binary);
    std::array<char, hdr::size> buf{};
    ASSERT_TRUE(in.read(buf.data(), buf.size()));
    const HeaderPage h = DecodeHeaderPage(reinterpret_cast<const uint8_t*>(buf.data()));
    const uint16_t ods = EncodeOds(h.hdr_ods_version, h.hdr_ods_minor);
    const std::string text = std::to_string(ods >> 4) + "." + std::to_string(ods & 0xF);
    EXPECT_EQ(text, f.ods);
    EXPECT_EQ(h.hdr_page_size, f.pageSize);
    EXPECT_EQ(h.pag_type, 1);
    EXPECT_EQ(h.pag_checksum, 12345);
  }
}

}  // namespace
}  // namespace lithodex
