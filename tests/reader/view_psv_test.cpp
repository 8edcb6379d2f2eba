// The psv value forms of the engine's dumps, and the text/tsv/json renderers of view tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ods/dsc.h"
#include "reader/db_ods.h"
#include "reader/view_psv.h"
#include "reader/view_render.h"

namespace lithodex {
namespace {

// Negative scales place the decimal point and keep every digit, while positive scales append
// zeros, so 7 at scale 2 is 700. The int64 minimum at scale -4 must still print all 19 digits
// exactly.
TEST(ViewPsv, ScaledDecimalsAreExact) {
  const struct {
    int64_t value;
    int scale;
    const char* text;
  } cases[] = {
      {1200, -2, "12.00"}, {-5, -2, "-0.05"}, {0, -2, "0.00"}, {7, 0, "7"}, {7, 2, "700"},
      {123456789, -9, "0.123456789"}, {-9223372036854775807LL - 1, -4, "-922337203685477.5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaledDecimal(c.value, c.scale), c.text) << c.value << " " << c.scale;
}

// In valid text, pipe, backslash, newline, carriage return and tab are escaped. Text that is not
// UTF-8, or that holds any other control byte, is written wholly as \xNN pairs instead.
TEST(ViewPsv, TextEscapesOrWholeHex) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"a|b\\c", "a\\|b\\\\c"},
      {"l1\nl2\r\tx", "l1\\nl2\\r\\tx"},
      {"\xd0\x9f", "\xd0\x9f"},                 // UTF-8 passes as it is
      {"\xcf\xf0", "\\xcf\\xf0"},               // not UTF-8: the whole value in hex
      {std::string("a\0b", 3), "\\x61\\x00\\x62"},  // a control byte: the whole value in hex
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PsvText(in), out);
}

// Null and Unassigned both print as <null>. A REAL prints in its shortest float form, so the float
// 0.1 shows without the extra digits of its double value.
TEST(ViewPsv, ValuesByType) {
  TDbOds reader;
  auto field = [](int16_t dtype, int16_t scale = 0, int16_t charset = 0) {
    TTableFieldDef f;
    f.dtype = dtype;
    f.scale = scale;
    f.charset = charset;
    return f;
  };
  FieldValue v;
  v.kind = ValueKind::Null;
  EXPECT_EQ(PsvValue(reader, field(dtype_long), v), "<null>");
  v.kind = ValueKind::Unassigned;
  EXPECT_EQ(PsvValue(reader, field(dtype_long), v), "<null>");

  v.kind = ValueKind::Double;
  v.real = static_cast<float>(0.1);
  EXPECT_EQ(PsvValue(reader, field(dtype_real), v), "0.1");  // shortest as a float
  v.real = -3.25;
  EXPECT_EQ(PsvValue(reader, field(dtype_double), v), "-3.25");
  v.real = 1e300;
  EXPECT_EQ(PsvValue(reader, field(dtype_double), v), "1e+300");

  v.kind = ValueKind::DateTime;
  v.iscDate = 49022;  // 1993-02-04
  v.iscTime = 13 * 36000000u + 5 * 600000u + 7 * 10000u + 12;
  // 12 time units are 12/10000 second, printed as the four-digit fraction .0012.
  EXPECT_EQ(PsvValue(reader, field(dtype_timestamp), v), "1993-02-04 13:05:07.0012");
  v.kind = ValueKind::Date;
  EXPECT_EQ(PsvValue(reader, field(dtype_sql_date), v), "1993-02-04");
  v.kind = ValueKind::Time;
  EXPECT_EQ(PsvValue(reader, field(dtype_sql_time), v), "13:05:07.0012");

  v.kind = ValueKind::Text;
  v.bytes = "Ab   ";
  EXPECT_EQ(PsvValue(reader, field(dtype_text), v), "Ab");         // CHAR loses trailing blanks
  EXPECT_EQ(PsvValue(reader, field(dtype_varying), v), "Ab   ");  // VARCHAR keeps them
  v.bytes = "\xcf\xf0\xe8";
  EXPECT_EQ(PsvValue(reader, field(dtype_varying, 0, 52), v), "\xd0\x9f\xd1\x80\xd0\xb8");  // WIN1251
  EXPECT_EQ(PsvValue(reader, field(dtype_varying, 0, 0), v), "\\xcf\\xf0\\xe8");            // NONE

  v.kind = ValueKind::Bytes;
  v.bytes = "\xde\xad";
  EXPECT_EQ(PsvValue(reader, field(dtype_blob), v), "\\xde\\xad");
}

TEST(ViewPsv, ColumnsInPositionOrderWithoutComputed) {
  TRelationFieldDefs defs;
  defs.count = 4;
  defs.fields[0].field_name = "B";
  defs.fields[0].f_pos = 1;
  defs.fields[1].field_name = "A";
  defs.fields[1].f_pos = 0;
  defs.fields[2].field_name = "C";
  defs.fields[2].f_pos = 2;
  defs.fields[2].computed = true;
  // Slot 3 was never filled by a relation field: left out.
  const std::vector<int32_t> columns = PsvColumns(defs);
  EXPECT_EQ(columns, (std::vector<int32_t>{1, 0}));
  // The header joins the chosen columns' names with '|'.
  EXPECT_EQ(PsvHeader(defs, columns), "A|B");
}

TEST(ViewRender, TextTsvAndJson) {
  const ViewTable table{{"idx", "name"}, {{"0", "\xd0\x9f\xd0\x9f"}, {"10", "a\tb\\"}}};
  // Text rendering pads each column except the last to its widest cell plus two spaces. idx is 3
  // wide, so 0 gets four spaces, and the name column is left as it is, tab included.
  EXPECT_EQ(RenderTableText(table), "idx  name\n0    \xd0\x9f\xd0\x9f\n10   a\tb\\\n");
  // TSV escapes tab and backslash inside cells so they cannot split a row.
  EXPECT_EQ(RenderTableTsv(table), "idx\tname\n0\t\xd0\x9f\xd0\x9f\n10\ta\\tb\\\\\n");
  EXPECT_EQ(RenderTableJson(table),
            "[\n  {\"idx\": \"0\", \"name\": \"\xd0\x9f\xd0\x9f\"},\n  {\"idx\": \"10\", \"name\": \"a\\tb\\\\\"}\n]\n");
  // A table with no rows renders as an empty JSON array.
  EXPECT_EQ(RenderTableJson(ViewTable{{"a"}, {}}), "[]\n");
  EXPECT_EQ(JsonString("\xff\"\x01"), "\"\\ufffd\\\"\\u0001\"");
  // DumpLines splits a hex dump at each CRLF and drops the terminators.
  EXPECT_EQ(DumpLines("41   |  A\r\n42   |  B\r\n"), (std::vector<std::string>{"41   |  A", "42   |  B"}));
}

}  // namespace
}  // namespace lithodex
