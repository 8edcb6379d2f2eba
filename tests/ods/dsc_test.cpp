// Storage sizes, offset alignment in both structure families, the null-flag area, and the
// catalogue field type mapping.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

#include "ods/dsc.h"
#include "ods/ods_version.h"

namespace lithodex {
namespace {

// 13 by 4 rounds up to 16, 9 by 8 to 16, and 7 by 2 to 8. An offset already on a multiple stays
// put, and aligning by 1 changes nothing. The in-place form and the returning form must agree on
// each case.
TEST(Dsc, AlignOffsetRoundsUpToTheNextMultiple) {
  struct Case {
    int32_t offset;
    uint16_t alignBy;
    int32_t want;
  };
  const Case cases[] = {{13, 4, 16}, {16, 4, 16}, {0, 8, 0}, {9, 8, 16}, {5, 1, 5}, {7, 2, 8}};
  for (const Case& c : cases) {
    int32_t offset = c.offset;
    AlignOffset(offset, c.alignBy);
    EXPECT_EQ(offset, c.want) << c.offset << " by " << c.alignBy;
    EXPECT_EQ(AlignedOffset(c.offset, c.alignBy), c.want);
  }
}

// Alignment 0 throws logic_error and leaves the offset as it was.
TEST(Dsc, AlignByZeroIsRefused) {
  int32_t offset = 5;
  EXPECT_THROW(AlignOffset(offset, 0), std::logic_error);
  EXPECT_EQ(offset, 5);
}

// Before ODS 11.0 a field is aligned relative to the end of the null-flag area, from 11.0 to the
// start of the record data; only 8-aligned types after an odd number of flag words differ.
TEST(Dsc, AlignFieldOffsetInBothFamilies) {
  struct Case {
    const char* what;
    int16_t dtype;
    int32_t offset;
    uint32_t nullWords;
    int32_t wantOds10, wantOds11;
  };
  // For ODS 10 the aligned offset is taken relative to the null-flag area of nullWords times 4
  // bytes. Take int64 at 6 after one word: relative 2 rounds to 8, and adding the 4 back gives 12,
  // while ODS 11 rounds 6 straight up to 8. Dtypes 21 and -1, outside the table, leave the offset
  // unchanged.
  const Case cases[] = {
      {"double after one flag word", dtype_double, 4, 1, 4, 8},
      {"double after two flag words", dtype_double, 8, 2, 8, 8},
      {"double after three flag words", dtype_double, 12, 3, 12, 16},
      {"int64 after a short", dtype_int64, 6, 1, 12, 8},
      {"blob after a short", dtype_blob, 6, 1, 8, 8},
      {"blob after a long ending at 12", dtype_blob, 12, 1, 12, 16},
      {"text is never aligned", dtype_text, 5, 1, 5, 5},
      {"varying aligned to 2", dtype_varying, 5, 1, 6, 6},
      {"long", dtype_long, 6, 1, 8, 8},
      {"dtype above the table", 21, 5, 1, 5, 5},
      {"negative dtype", -1, 5, 1, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t ods10 = c.offset;
    AlignFieldOffset(TypeAlignmentsOds10, ODS_10_1, ods10, c.dtype, c.nullWords);
    EXPECT_EQ(ods10, c.wantOds10);
    int32_t ods11 = c.offset;
    AlignFieldOffset(TypeAlignmentsOds11, ODS_11_0, ods11, c.dtype, c.nullWords);
    EXPECT_EQ(ods11, c.wantOds11);
  }
}

// Apart from dtype_blob, every dtype has the same alignment in both tables.
TEST(Dsc, TheAlignmentTablesDifferOnlyInTheBlobId) {
  for (int d = 0; d < kDtypeCount; ++d) {
    if (d == dtype_blob) continue;
    EXPECT_EQ(TypeAlignmentsOds10[d], TypeAlignmentsOds11[d]) << d;
  }
  EXPECT_EQ(TypeAlignmentsOds10[dtype_blob], 4);
  EXPECT_EQ(TypeAlignmentsOds11[dtype_blob], 8);
}

// One word for each started group of 32 fields: 33 fields need 2, and zero fields need none.
TEST(Dsc, NullFlagWordsAreWhole32BitWords) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {31, 1}, {32, 1},
                                                 {33, 2}, {64, 2}, {65, 3}};
  for (const auto& [fields, words] : cases) EXPECT_EQ(NullFlagWords(fields), words) << fields;
}

TEST(Dsc, FieldStorageSize) {
  struct Case {
    int16_t dtype, length;
    int32_t want;
  };
  // Varying adds 2 bytes to its declared length, so 125 gives 127. Only text and varying use the
  // length; every other listed type has a fixed size, or 0.
  const Case cases[] = {
      {dtype_text, 31, 31},      {dtype_varying, 125, 127}, {dtype_varying, 0, 2},
      {dtype_byte, 9, 1},        {dtype_short, 9, 2},       {dtype_long, 9, 4},
      {dtype_real, 9, 4},        {dtype_sql_date, 9, 4},    {dtype_sql_time, 9, 4},
      {dtype_quad, 9, 8},        {dtype_double, 9, 8},      {dtype_d_float, 9, 8},
      {dtype_timestamp, 9, 8},   {dtype_blob, 9, 8},        {dtype_int64, 9, 8},
      // Types that consume nothing, and codes outside the table.
      {dtype_unknown, 9, 0},     {dtype_cstring, 9, 0},     {4, 9, 0},
      {5, 9, 0},                 {dtype_packed, 9, 0},      {dtype_array, 9, 0},
      {dtype_dbkey, 9, 0},       {21, 9, 0},                {-1, 9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldStorageSize(c.dtype, c.length), c.want) << "dtype " << c.dtype;
  }
}

TEST(Dsc, BlrTypeToDtype) {
  // A BLR code that is not listed maps to 0, and that holds for 0 and 0xFFFF as well.
  const std::pair<uint16_t, int16_t> cases[] = {
      {7, dtype_short},      {8, dtype_long},     {9, dtype_quad},       {10, dtype_real},
      {12, dtype_sql_date},  {13, dtype_sql_time}, {14, dtype_text},     {16, dtype_int64},
      {27, dtype_double},    {35, dtype_timestamp}, {37, dtype_varying}, {40, dtype_cstring},
      {261, dtype_blob},     {45, 0},             {0, 0},                {11, 0},
      {23, 0},               {0xFFFF, 0},
  };
  for (const auto& [fieldType, dtype] : cases) {
    EXPECT_EQ(BlrTypeToDtype(fieldType), dtype) << fieldType;
  }
}

TEST(Dsc, NamesOfTheTypes) {
  // Gaps in the table carry placeholder names such as "unk 4". SqlTypeNames is empty at 0, names
  // int64 INT64 and byte NOT_SUPPORTED, and DtypeName returns a non-null name even outside the
  // table.
  EXPECT_EQ(std::string_view(DtypeNames[4]), "unk 4");
  EXPECT_EQ(std::string_view(DtypeNames[dtype_sql_date]), "sql_date");
  EXPECT_EQ(std::string_view(DtypeNames[dtype_dbkey]), "dbkey");
  EXPECT_EQ(std::string_view(SqlTypeNames[0]), "");
  EXPECT_EQ(std::string_view(SqlTypeNames[dtype_d_float]), "DOUBLE PRECISION");
  EXPECT_EQ(std::string_view(SqlTypeNames[dtype_int64]), "INT64");
  EXPECT_EQ(std::string_view(SqlTypeNames[dtype_byte]), "NOT_SUPPORTED");
  EXPECT_EQ(std::string_view(DtypeName(dtype_blob)), "blob");
  EXPECT_NE(DtypeName(21), nullptr);
  EXPECT_NE(DtypeName(-1), nullptr);
}

}  // namespace
}  // namespace lithodex
