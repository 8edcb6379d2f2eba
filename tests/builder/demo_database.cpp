/*
 * Builds a fixed demo database through CatalogueBuilder and writes it to a path. It sets the
 * database charset and defines two user relations, 128 and 129. It adds five customer rows plus
 * one row carrying flags 0x0001, then 400 order rows whose values come from the loop index. The
 * file is written with the options given, which lets the same content be produced for several
 * format versions.
 */
#include "builder/demo_database.h"

#include "builder/catalogue_builder.h"
#include "ods/dsc.h"

namespace lithodex::testing {

void WriteDemoDatabase(const std::string& path, const DbOptions& options) {
  CatalogueBuilder b(options);
  b.SetDatabaseCharset("WIN1252");

  const int32_t customer = b.AddUserRelation(
      128, "CUSTOMER",
      {
          {.name = "ID", .dtype = dtype_long, .notNull = true},
          {.name = "NAME", .dtype = dtype_varying, .length = 30, .charset = 53, .charLength = 30},
          {.name = "CITY", .dtype = dtype_text, .length = 20, .charset = 53, .charLength = 20},
          {.name = "JOINED", .dtype = dtype_sql_date},
          {.name = "BALANCE", .dtype = dtype_long, .scale = -2, .subType = 1, .precision = 9},
          {.name = "NOTE", .dtype = dtype_blob, .subType = 1, .segmentLength = 80},
      });
  const char* names[] = {"Smith", "O'Brien", "M\xfcller", "Dupont", "Garc\xed" "a"};
  const char* cities[] = {"London", "Dublin", "M\xfcnchen", "Paris", "Sevilla"};
  for (int i = 0; i < 5; ++i) {
    // Values follow the field order. BALANCE is 12345 * (i - 1) with scale -2, so the first
    // customer gets -12345, read as -123.45. The third customer's note is over 9000 bytes, while
    // the others get a short note.
    b.AddRow(customer, {Value::Int(i + 1), Value::Text(names[i]), Value::Text(cities[i]),
                        Value::Int(59000 + 37 * i), Value::Int(12345 * (i - 1)),
                        i == 2 ? Value::TextBlob(std::string(9000, 'x') + "\r\nend", 1)
                               : Value::TextBlob("Customer since " + std::to_string(2000 + i))});
  }
  // Only ID and NAME are given for this row, and its row options carry flags 0x0001.
  b.AddRow(customer, {Value::Int(99), Value::Text("Deleted Ltd")}, {.flags = 0x0001});

  const int32_t orders = b.AddUserRelation(
      129, "ORDERS",
      {
          {.name = "ID", .dtype = dtype_long, .notNull = true},
          {.name = "CUSTOMER_ID", .dtype = dtype_long},
          {.name = "QTY", .dtype = dtype_short, .defaultSource = "DEFAULT 1"},
          {.name = "AMOUNT", .dtype = dtype_double},
          {.name = "PLACED", .dtype = dtype_timestamp},
          {.name = "CODE", .dtype = dtype_int64},
      });
  for (int i = 0; i < 400; ++i) {
    // CUSTOMER_ID runs 1..5 and QTY runs 0..6. The time part steps by 36000000 per hour slot. CODE
    // is null for i = 0, 11, 22 and so on, and otherwise is 1 << (i % 62).
    b.AddRow(orders, {Value::Int(1000 + i), Value::Int(i % 5 + 1), Value::Int(i % 7),
                      Value::Real(i * 1.25 + 0.1), Value::Stamp(59000 + i, 36000000u * (i % 24)),
                      i % 11 == 0 ? Value::Null() : Value::Int(int64_t{1} << (i % 62))});
  }
  b.WriteTo(path);
}

}  // namespace lithodex::testing
