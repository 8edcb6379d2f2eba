// The test database builder must lay out bytes exactly as the engine does, or every test
// built on it proves nothing: these pin its layouts to known values.
#include <gtest/gtest.h>

#include "builder/db_builder.h"
#include "builder/record_builder.h"
#include "ods/dsc.h"
#include "ods/ods_version.h"
#include "ods/page_geometry.h"
#include "reader/record_fetch.h"

namespace lithodex::testing {
namespace {

TEST(BuilderLayout, FieldOffsetsFollowTheStructureFamily) {
  // short, varying(5), double, timestamp.
  const std::vector<FieldSpec> fields = {{dtype_short, 2}, {dtype_varying, 5}, {dtype_double, 8}, {dtype_timestamp, 8}};
  struct Case {
    uint16_t ods;
    std::vector<int32_t> offsets;
    int32_t length;
  };
  for (const Case& c : {Case{ODS_11_0, {4, 6, 16, 24}, 32}, Case{ODS_10_1, {4, 6, 20, 28}, 36}}) {
    const RecordLayout layout = LayOutRecord(fields, c.ods);
    EXPECT_EQ(layout.nullWords, 1u);
    EXPECT_EQ(layout.offsets, c.offsets) << c.ods;
    EXPECT_EQ(layout.length, c.length) << c.ods;
  }
  // A blob id after a long ending at 12 lies at 12 before ODS 11.0 and at 16 from it.
  const std::vector<FieldSpec> blobAfterLong = {{dtype_long, 4}, {dtype_long, 4}, {dtype_blob, 8}};
  EXPECT_EQ(LayOutRecord(blobAfterLong, ODS_10_0).offsets[2], 12);
  EXPECT_EQ(LayOutRecord(blobAfterLong, ODS_11_2).offsets[2], 16);
}

TEST(BuilderLayout, NullFlagsAndValues) {
  std::vector<FieldSpec> fields(40, FieldSpec{dtype_short, 2});
  fields[1] = {dtype_text, 5};
  fields[2] = {dtype_varying, 4};
  std::vector<Value> values(40, Value::Int(7));
  values[1] = Value::Text("AB");
  values[2] = Value::Text("XY");
  values[33] = Value::Null();
  const ByteBuffer data = EncodeRecordData(fields, values, ODS_11_2);
  const RecordLayout layout = LayOutRecord(fields, ODS_11_2);
  ASSERT_EQ(layout.nullWords, 2u);
  EXPECT_EQ(LoadU32(data.data()), 0u);
  EXPECT_EQ(LoadU32(data.data() + 4), 2u);  // field 33: bit 1 of the second word
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + layout.offsets[1]), 5), "AB   ");
  EXPECT_EQ(LoadU16(data.data() + layout.offsets[2]), 2);
  EXPECT_EQ(LoadU16(data.data() + layout.offsets[0]), 7);
}

TEST(BuilderLayout, PackingMatchesTheEngineAndUnpacksBack) {
  const ByteBuffer abc = {0x41, 0x42, 0x43, 0x20, 0x20, 0x20};
  EXPECT_EQ(PackRecordData(abc), (ByteBuffer{0x03, 0x41, 0x42, 0x43, 0xFD, 0x20}));

  ByteBuffer mixed;
  for (int i = 0; i < 300; ++i) mixed.push_back(static_cast<uint8_t>(i * 7));
  mixed.insert(mixed.end(), 300, 0);  // more than one repeat run
  mixed.push_back(1);
  mixed.push_back(1);  // a pair stays literal
  const ByteBuffer packed = PackRecordData(mixed);
  ByteBuffer out;
  int32_t outLength = 0;
  ASSERT_TRUE(UnpackRecordData(Bytes(packed.data(), packed.size()), out, outLength));
  ASSERT_EQ(outLength, static_cast<int32_t>(mixed.size()));
  EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), out.begin()));
}

TEST(BuilderLayout, InventoryBitsAndPagePlacement) {
  DbBuilder b({.pageSize = 4096});
  const int32_t data = b.AddDataPage(130, 2);
  EXPECT_EQ(data, 2);
  b.EnsurePages(32610);
  b.MarkFree(5);
  b.MarkFree(7);
  b.MarkFree(32608);
  b.Finish();
  EXPECT_EQ(b.Page(1)[20], 0xA0);  // pages 5 and 7 free, 0 to 4 and 6 in use
  EXPECT_EQ(b.Page(32607)[0], 2);  // the second inventory page
  EXPECT_EQ(b.Page(32607)[20] & 0x07, 0x05);  // 32608 free, 32609 used, 32610 past the end
  // The allocator never hands out an inventory page position.
  DbBuilder small({.pageSize = 1024});
  small.EnsurePages(8031);
  EXPECT_EQ(small.AllocatePage(), 8032);
}

TEST(BuilderLayout, DataPageLinesGrowDownFromTheEnd) {
  DbBuilder b({.pageSize = 1024});
  const int32_t page = b.AddDataPage(7, 0);
  const ByteBuffer piece(100, 0xAB);
  EXPECT_EQ(b.AddLine(page, piece), 0);
  EXPECT_EQ(b.AddLine(page, piece), 1);
  const LineEntry e0 = LineAt(b.Page(page).data(), 0);
  const LineEntry e1 = LineAt(b.Page(page).data(), 1);
  EXPECT_EQ(e0.offset, 1024 - 100);
  EXPECT_EQ(e0.length, 100);
  EXPECT_EQ(e1.offset, 1024 - 200);
  EXPECT_EQ(LoadU16(b.Page(page).data() + 22), 2);
  EXPECT_EQ(b.AddLine(page, ByteBuffer(2000)), -1);
}

}  // namespace
}  // namespace lithodex::testing
