// The records of a relation that the scripts write: data pages of the relation's page list
// that are readable and not orphans, lines whose first piece is a live record or the head of
// a fragmented one, data longer than the null-flag area.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reader/record_fetch.h"

namespace lithodex {

class TDbOds;

using OnSelectedRecord = std::function<void(int32_t page, int32_t line, const FetchedRecord& record)>;
using OnRecordError = std::function<void(int32_t page, int32_t line, const std::string& message)>;

// Calls onRecord per record in page-list and line order. An exception out of fetching or out
// of onRecord is caught per record and handed to onError; the walk goes on.
void SelectRelationRecords(TDbOds& reader, int32_t relationId, const OnSelectedRecord& onRecord,
                           const OnRecordError& onError);

}  // namespace lithodex
