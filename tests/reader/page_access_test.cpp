// Opening a file and reading its pages: what ReadPage accepts and refuses, the inventory test
// and its cache, the page type scan, and the files the opening phase refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "builder/db_builder.h"
#include "builder/temp_dir.h"
#include "ods/page_types.h"
#include "reader/db_ods.h"
#include "reader/log.h"

namespace lithodex::testing {
namespace {

// Uses sinks that discard all progress and list calls. Only the log is captured; it is restored in
// TearDown.
class PageAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetLogCallback([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override { SetLogCallback(previous_); }

  // Loads a database written by `b`; its catalogue is empty, so loading stops after the header.
  void Load(DbBuilder& b, const std::string& name = "db.fdb") {
    // Kept so that tests which write their own file can point at it.
    path_ = dir_.File(name);
    b.WriteTo(path_);
    db_.LoadDatabase(path_, progress_, relations_);
  }

  TempDir dir_;
  std::string path_;
  TDbOds db_;
  NullProgressSink progress_;
  NullRelationListSink relations_;
  std::vector<std::string> log_;
  LogCallback previous_;
};

// ReadPage needs a page that is inside the file, marked used in the inventory and carrying
// checksum 12345. The header page and the first inventory page pass these same tests.
TEST_F(PageAccess, ReadPageAcceptsOnlyUsedWholePagesWithTheChecksum) {
  DbBuilder b({.pageSize = 4096});
  const int32_t good = b.AddDataPage(130, 0);
  const int32_t freePage = b.AddDataPage(130, 1);
  const int32_t noChecksum = b.AddDataPage(130, 2);
  const int32_t wrongChecksum = b.AddDataPage(130, 3);
  // Allocated but never written, so the page is all zero bytes.
  const int32_t zero = b.AllocatePage();
  b.MarkFree(freePage);
  b.SetChecksum(noChecksum, 0);
  b.SetChecksum(wrongChecksum, 12346);
  Load(b);

  struct Case {
    const char* what;
    int32_t page;
    bool readable;
  };
  const Case cases[] = {
      {"used data page", good, true},
      {"header page", 0, true},
      {"inventory page", 1, true},
      {"page marked free", freePage, false},
      {"checksum 0", noChecksum, false},
      {"checksum 12346", wrongChecksum, false},
      {"all-zero page", zero, false},
      {"page after the last whole page", b.PageCount(), false},
      {"page -1", -1, false},
      {"page far past the end", 1 << 20, false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh buffer, so a buffer grown by an earlier case has no effect.
    ByteBuffer buffer;
    EXPECT_EQ(db_.ReadPage(c.page, buffer), c.readable) << c.what;
  }
}

TEST_F(PageAccess, BuffersGrowToTheNextMultipleOf256AndNeverShrink) {
  DbBuilder b({.pageSize = 4096});
  const int32_t page = b.AddDataPage(130, 0);
  Load(b);
  ByteBuffer buffer;
  ASSERT_TRUE(db_.ReadPage(page, buffer));
  // A 4096-byte page leaves the buffer at 4352 bytes, that is 17 × 256, which is 256 more than the
  // page itself.
  EXPECT_EQ(buffer.size(), 4352u);
  EXPECT_EQ(buffer[0], pag_data);

  ByteBuffer head;
  ASSERT_TRUE(db_.ReadPageHead(page, head));
  // Only the first 256 bytes of the page are read here.
  EXPECT_EQ(head.size(), 256u);
  EXPECT_EQ(head[0], pag_data);

  // A buffer that is already larger than the page keeps its size, and only the page's 4096 bytes
  // are overwritten.
  ByteBuffer big(10000, 0xEE);
  ASSERT_TRUE(db_.ReadPage(page, big));
  EXPECT_EQ(big.size(), 10000u);
  EXPECT_EQ(big[4096], 0xEE);  // bytes past the page are left alone
}

TEST_F(PageAccess, InventoryBitsAndTheCachedInventoryPage) {
  DbBuilder b({.pageSize = 4096});
  b.EnsurePages(32610);  // sparse: a second inventory page at 32607
  b.MarkFree(5);
  b.MarkFree(7);
  b.MarkFree(32608);
  Load(b);

  const struct {
    int32_t page;
    bool used;
    int32_t pip;
  } cases[] = {{4, true, 1}, {5, false, 1}, {6, true, 1}, {7, false, 1},
               {32607, true, 1}, {32608, false, 32607}, {32609, true, 32607}, {3, true, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(db_.IsPageUsed(c.page), c.used) << c.page;
    EXPECT_EQ(db_.CachedPIP_page_no, c.pip) << c.page;
  }
}

TEST_F(PageAccess, InventoryCacheIsReadOncePerInventoryPage) {
  DbBuilder b({.pageSize = 4096});
  b.EnsurePages(8);
  b.MarkFree(6);
  Load(b);
  EXPECT_FALSE(db_.IsPageUsed(6));
  // Poison the cache: a second lookup against the same inventory page must use it.
  db_.CachedPIP[20] = 0;
  EXPECT_TRUE(db_.IsPageUsed(6));
}

// The scan records each whole page's first byte without the checksum or inventory tests, so
// damaged and free pages keep their types.
TEST_F(PageAccess, TypeScanCountsWholePagesAndRecordsTypesWithoutTests) {
  DbBuilder b({.pageSize = 4096});
  const int32_t data = b.AddDataPage(130, 0x1234);
  const int32_t damaged = b.AddDataPage(130, 7);
  const int32_t freeBlob = b.AddBlobPage(0, 0, {});
  const int32_t zero = b.AllocatePage();
  const int32_t odd = b.NewPage(pag_log);
  b.SetChecksum(damaged, 0);
  b.MarkFree(freeBlob);
  b.SetType(odd, 77);
  Load(b);
  db_.ScanPageTypes(progress_);  // the load stops before its scan: the file has no catalogue

  ASSERT_EQ(db_.PageCount(), b.PageCount());
  EXPECT_EQ(db_.PageNoToType[0], pag_header);
  EXPECT_EQ(db_.PageNoToType[1], pag_pages);
  EXPECT_EQ(db_.PageNoToType[static_cast<size_t>(data)], pag_data);
  // 0x1234 keeps only its low byte, 0x34.
  EXPECT_EQ(db_.PageNoToSec[static_cast<size_t>(data)], 0x34);  // low byte of dpg_sequence
  EXPECT_EQ(db_.PageNoToType[static_cast<size_t>(damaged)], pag_data);
  EXPECT_EQ(db_.PageNoToSec[static_cast<size_t>(damaged)], 7);
  EXPECT_EQ(db_.PageNoToType[static_cast<size_t>(freeBlob)], pag_blob);
  EXPECT_EQ(db_.PageNoToSec[static_cast<size_t>(freeBlob)], 0);
  // The zero page records type 0, and a page with an unknown type byte keeps that byte as is.
  EXPECT_EQ(db_.PageNoToType[static_cast<size_t>(zero)], 0);
  EXPECT_EQ(db_.PageNoToType[static_cast<size_t>(odd)], 77);
}

TEST_F(PageAccess, PartialLastPageIsNotAPage) {
  DbBuilder b({.pageSize = 4096});
  b.AddDataPage(130, 0);
  ByteBuffer image = b.Image();
  // With 4096-byte pages, 10000 bytes holds 8192 bytes of whole pages plus 1808 left over.
  image.resize(10000);  // two whole pages and part of a third
  path_ = dir_.File("short.fdb");
  std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 10000);
  // Loaded directly, because the truncated file is written by hand rather than by the builder.
  db_.LoadDatabase(path_, progress_, relations_);
  db_.ScanPageTypes(progress_);
  EXPECT_EQ(db_.PageCount(), 2);
  ByteBuffer buffer;
  EXPECT_FALSE(db_.ReadPage(2, buffer));  // runs past the end of the file
  // The page-size buffer still works when reading the first 256 bytes of a whole page.
  EXPECT_TRUE(db_.ReadPageHead(1, buffer));
}

TEST_F(PageAccess, HeaderLinesAndDerivedConstants) {
  DbBuilder b({.pageSize = 8192, .odsMajor = 11, .odsMinor = 2, .odsMinorOriginal = 2, .odsFlagBit = true});
  // Page 2 is a data page, not a pointer page, so the load ends after the header.
  b.SetHdrPages(2);
  b.AddDataPage(130, 0);  // page 2: not a pointer page, so the load ends after the header
  Load(b);
  const std::vector<std::string> expected = {
      "pag_type: 1",       "pag_flags: 0x00",  "pag_checksum: 12345",
      "hdr_page_size: 8192", "hdr.hdr_PAGES 2", "hdr_ods_version: 32779[0x800B]",
      "hdr_ods_minor: 2",  "hdr_end: 98"};
  EXPECT_EQ(log_, expected);
  // 11 × 16 + 2 = 178.
  EXPECT_EQ(db_.CurrODS, 178);
  EXPECT_EQ(db_.dbb_dp_per_pp, 1920);
  // (8192 - 28) / 17 = 8164 / 17, which truncates to 480.
  EXPECT_EQ(db_.dbb_max_records, (8192 - 28) / 17);
  EXPECT_EQ(db_.GlobalHdr.hdr_ods_minor_original, 2);
  EXPECT_FALSE(db_.CatalogueLoaded());
  EXPECT_TRUE(db_.RelationDPList.empty());
}

TEST_F(PageAccess, Ods10HeaderLine) {
  DbBuilder b({.pageSize = 1024, .odsMajor = 10, .odsMinor = 1, .odsMinorOriginal = 1});
  Load(b);
  ASSERT_GE(log_.size(), 6u);
  // Without the flag bit the version is plain 10, where the 11.2 header above shows 0x800B.
  EXPECT_EQ(log_[5], "hdr_ods_version: 10[0x000A]");
  // 10 × 16 + 1 = 161, and a 1024-byte page gives 233 data pages per pointer page.
  EXPECT_EQ(db_.CurrODS, 161);
  EXPECT_EQ(db_.dbb_dp_per_pp, 233);
}

// Files the opening phase must refuse with an error that names the file.
TEST_F(PageAccess, UnusableFilesAreRefusedNamingTheFile) {
  auto writeBytes = [this](const std::string& name, const ByteBuffer& bytes) {
    const std::string p = dir_.File(name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  };
  // Builds a bare header: type byte 1, the checksum 12345 as little-endian bytes 0x39 0x30, and
  // the page size in bytes 16 and 17. Files shorter than 18 bytes are left all zero.
  auto headerWithPageSize = [](uint16_t pageSize, size_t fileSize) {
    ByteBuffer bytes(fileSize, 0);
    if (fileSize >= 18) {
      bytes[0] = 1;
      bytes[2] = 0x39;
      bytes[3] = 0x30;
      bytes[16] = static_cast<uint8_t>(pageSize);
      bytes[17] = static_cast<uint8_t>(pageSize >> 8);
    }
    return bytes;
  };
  ByteBuffer text(5000);
  // Repeats the 15-character text until it fills 5000 bytes.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("not a database\n"[i % 15]);

  const struct {
    const char* name;
    ByteBuffer bytes;
  } cases[] = {
      {"empty.fdb", {}},
      {"hundred.fdb", headerWithPageSize(4096, 100)},
      {"size0.fdb", headerWithPageSize(0, 8192)},
      {"size3000.fdb", headerWithPageSize(3000, 12000)},
      {"size512.fdb", headerWithPageSize(512, 4096)},
      {"text.txt", text},
  };
  for (const auto& c : cases) {
    const std::string p = writeBytes(c.name, c.bytes);
    try {
      db_.LoadDatabase(p, progress_, relations_);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::runtime_error& e) {
      // The error text must contain the full path.
      EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << c.name << ": " << e.what();
    }
    // A refused file leaves nothing open, so even page 0 cannot be read.
    EXPECT_FALSE(db_.IsOpen()) << c.name;
    ByteBuffer buffer;
    EXPECT_FALSE(db_.ReadPage(0, buffer)) << c.name;
  }
  EXPECT_THROW(db_.LoadDatabase(dir_.File("missing.fdb"), progress_, relations_), std::runtime_error);
}

TEST_F(PageAccess, ANewLoadForgetsThePreviousDatabase) {
  DbBuilder first({.pageSize = 4096});
  first.EnsurePages(8);
  first.MarkFree(6);
  Load(first, "first.fdb");
  EXPECT_FALSE(db_.IsPageUsed(6));
  DbBuilder second({.pageSize = 4096});
  second.EnsurePages(8);
  // Scans the first file, so the next check sees its eight pages.
  db_.ScanPageTypes(progress_);
  EXPECT_EQ(db_.PageCount(), 8);
  Load(second, "second.fdb");
  // The new load clears the type map and does not scan again, so the count drops to 0.
  EXPECT_EQ(db_.PageCount(), 0);  // the type map of the first file is gone
  EXPECT_TRUE(db_.IsPageUsed(6));  // and so is its cached inventory page
}

}  // namespace
}  // namespace lithodex::testing
