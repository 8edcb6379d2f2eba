/*
 * Turns field tables into view lines. ViewFieldInt reads a field's bytes by width and signedness,
 * ValueText formats them by the field's kind, and AppendViewLines walks a table in order, stopping
 * at the first field the buffer cannot hold. The hex and flag helpers are used by the value
 * formatter and are also declared for other views.
 */
#include "reader/view_fields.h"

#include <cstdio>

#include "ods/page_types.h"
#include "ods/record_header.h"
#include "reader/isc_date.h"
#include "reader/view_page_names.h"

namespace lithodex {

int32_t ViewFieldInt(Bytes buffer, const ViewField& field) {
  const size_t at = static_cast<size_t>(field.offset);
  // Widths other than 1 and 2 fall to the default and read four signed bytes, so a 4-byte field
  // with isSigned false still comes out negative above 0x7FFFFFFF.
  switch (field.width) {
    case 1:
      return field.isSigned ? static_cast<int32_t>(static_cast<int8_t>(U8At(buffer, at))) : U8At(buffer, at);
    case 2:
      return field.isSigned ? S16At(buffer, at) : U16At(buffer, at);
    default:
      return S32At(buffer, at);
  }
}

std::string HexAtLeast2(uint32_t value) {
  char buf[16];
  // Precision 2 on %X pads with zeros without truncating: 5 gives "05", 0x1A2 gives "1A2".
  std::snprintf(buf, sizeof buf, "%.2X", value);
  return buf;
}

std::string RecordFlagList(uint16_t flags) {
  std::string list;
  for (const RecordFlagName& f : RecordFlagNames) {
    if ((flags & f.bit) != 0) {
      list += f.name;
      list += ", ";
    }
  }
  return list;
}

std::string PageFlagText(uint8_t flags) {
  std::string text;
  if ((flags & kPageFlagOrphan) != 0) text += " orphan ";
  if ((flags & kPageFlagFull) != 0) text += " full ";
  if ((flags & kPageFlagLarge) != 0) text += " large ";
  return text;
}

namespace {

std::string ValueText(Bytes buffer, const ViewField& field) {
  const size_t at = static_cast<size_t>(field.offset);
  switch (field.kind) {
    case ViewFieldKind::Decimal:
      return std::to_string(ViewFieldInt(buffer, field));
    case ViewFieldKind::PageType: {
      const int32_t type = ViewFieldInt(buffer, field);
      return std::to_string(type) + " " + (HasPageTypeName(type) ? PageTypeNames[static_cast<size_t>(type)] : "");
    }
    case ViewFieldKind::PageFlags: {
      const uint8_t flags = U8At(buffer, at);
      return "0x" + HexAtLeast2(flags) + " " + PageFlagText(flags);
    }
    case ViewFieldKind::RecordFlags: {
      const uint16_t flags = U16At(buffer, at);
      return "0x" + HexAtLeast2(flags) + " " + RecordFlagList(flags);
    }
    case ViewFieldKind::IscStamp:
      return FormatIscDateTimePadded(S32At(buffer, at), U32At(buffer, at + 4));
    case ViewFieldKind::LogFree: {
      std::string values;
      // The field is 16 bytes wide: four signed 32-bit values at +0, +4, +8 and +12.
      for (size_t i = 0; i < 4; ++i) {
        if (i > 0) values += ", ";
        values += std::to_string(S32At(buffer, at + 4 * i));
      }
      return "[0, 1, 2, 3] = " + values;
    }
    // A Label field yields an empty value, so its line text is the label alone.
    case ViewFieldKind::Label:
    case ViewFieldKind::Blank:
      break;
  }
  return {};
}

}  // namespace

bool AppendViewLines(std::span<const ViewField> table, Bytes buffer, std::vector<ViewLine>& out) {
  for (const ViewField& field : table) {
    // Fields at offset -1 skip this check, so lines without bytes are always appended. A field
    // that does not fit ends the table before its own line is added.
    if (field.offset >= 0 && !Fits(buffer, static_cast<size_t>(field.offset), static_cast<size_t>(field.width))) {
      return false;
    }
    ViewLine line;
    line.name = field.name;
    line.offset = field.offset;
    line.width = field.offset >= 0 ? field.width : 0;
    if (field.kind != ViewFieldKind::Blank) {
      line.value = ValueText(buffer, field);
      line.text = std::string(field.label) + line.value;
    }
    out.push_back(std::move(line));
  }
  return true;
}

}  // namespace lithodex
