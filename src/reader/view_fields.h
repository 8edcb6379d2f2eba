// Header views as data: a table of fields (offset, width, signedness, label) per structure,
// and one routine that turns a table and a buffer into the view's lines. The label, the
// bytes and the printed value therefore cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ods/bytes.h"
#include "reader/view_table.h"

namespace lithodex {

enum class ViewFieldKind : uint8_t {
  Decimal,      // the field widened to signed 32 bits, in decimal
  PageType,     // "%d %s": the signed code and its long name (empty outside 0..10)
  PageFlags,    // "0x%.2X %s": the byte and " orphan ", " full ", " large " for bits 0..2
  RecordFlags,  // "0x%.2X %s": rhd_flags and the names of its bits, each followed by ", "
  IscStamp,     // a stored date pair as "mm/dd/yyyy hh:nn:ss"
  LogFree,      // four signed 32-bit values: "[0, 1, 2, 3] = a, b, c, d"
  Label,        // the label alone; the field's bytes are still its range
  Blank,        // an empty line
};

struct ViewField {
  const char* label;  // the text before the value, exactly as the line shows it
  const char* name;   // the field's name in tsv and json rows
  int32_t offset;     // -1: the line shows no bytes
  int32_t width;
  bool isSigned;
  ViewFieldKind kind = ViewFieldKind::Decimal;
};

// The value rule of every header view: signed fields are sign-extended, unsigned 8- and
// 16-bit fields zero-extended, and 32-bit fields always taken as signed.
int32_t ViewFieldInt(Bytes buffer, const ViewField& field);

// Appends one line per field. A field whose bytes lie outside the buffer (a short record
// piece) ends the table there: what is shown is what the buffer holds.
// Returns false when the table was cut.
bool AppendViewLines(std::span<const ViewField> table, Bytes buffer, std::vector<ViewLine>& out);

// "0x%.2X" of a value: at least two upper-case hexadecimal digits.
std::string HexAtLeast2(uint32_t value);

// The flag list of rhd_flags: every named bit set, in increasing bit order, each name
// followed by ", "; empty when none is set.
std::string RecordFlagList(uint16_t flags);

// " orphan ", " full ", " large " for the bits of pag_flags that are set.
std::string PageFlagText(uint8_t flags);

}  // namespace lithodex
