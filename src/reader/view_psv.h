// Rows of a relation in the pipe-separated form of the engine's own dumps: a caption line of
// column names in position order, fields joined by "|", NULL as "<null>", text as UTF-8 with
// \n \r \t \\ \| escaped, values that are not UTF-8 or hold other control bytes written whole
// as \xhh..., CHAR without trailing blanks, scaled integers exact, doubles in their shortest
// exact form, DATE YYYY-MM-DD, TIME HH:MM:SS.ffff, TIMESTAMP YYYY-MM-DD HH:MM:SS.ffff.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/catalogue_types.h"
#include "reader/field_value.h"
#include "reader/record_fetch.h"

namespace lithodex {

class TDbOds;

// Field ids of the named fields that hold stored values, in position order. Computed fields
// are left out: their values exist only when the engine evaluates them.
std::vector<int32_t> PsvColumns(const TRelationFieldDefs& fields);
std::string PsvHeader(const TRelationFieldDefs& fields, const std::vector<int32_t>& columns);

// A value's bytes as psv text: escaped UTF-8, or the whole value as \xhh when it is not
// UTF-8 or holds control bytes other than tab, line feed and carriage return.
std::string PsvText(std::string_view bytes);

// An exact decimal of an integer scaled by 10^scale (scale -2: 1200 -> "12.00").
std::string ScaledDecimal(int64_t value, int scale);

// The code page of a column's character set; 0 when its bytes are to pass unconverted
// (NONE, OCTETS, unknown sets), 65001 for the UTF-8 sets.
int32_t ColumnCodePage(const TDbOds& reader, int32_t charsetId);

std::string PsvValue(const TDbOds& reader, const TTableFieldDef& field, const FieldValue& value);
// `record`, when given, tells an array column whose flag says "not null" from a null one: the
// decoder does not read arrays, the engine's dump shows them as "** array **".
std::string PsvRow(const TDbOds& reader, int32_t relationId, const TRelationFieldDefs& fields,
                   const std::vector<int32_t>& columns, const RecordValues& values,
                   const FetchedRecord* record = nullptr);

}  // namespace lithodex
