// The texts of decoded values as the record view shows them.
#pragma once

#include <cstdint>
#include <string>

#include "reader/field_value.h"

namespace lithodex {

class TDbOds;

// The code page the views decode text with: the database's when it is usable, otherwise the
// ANSI code page.
int32_t ViewCodePage(const TDbOds& reader);

// "empty", "NULL", integers in decimal, doubles with up to 15 significant digits, dates
// "m/dd/yyyy h:nn:ss" (Date "m/dd/yyyy", Time "h:nn:ss"), text decoded from `codePage` into
// UTF-8, binary content as upper-case hexadecimal.
std::string ViewValueText(const FieldValue& value, int32_t codePage);

// Upper-case hexadecimal pairs with nothing between them.
std::string HexBytes(std::string_view bytes);

}  // namespace lithodex
