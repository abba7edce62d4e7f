#pragma once
// Column names taken from a sample line: the first few characters of each
// field, cut at a colon.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/Columns.h"

namespace tallyrook {

struct DerivedColumns {
    ColumnNameArray Names{};
    int32_t MaxColumn = 0;  // number of field starts minus one, never below 0
};

// Names fields 0..30 of the sample line. A separator of 0 means "no
// separator": callers then leave the names alone and do not call this.
DerivedColumns ColumnNamesFromLine(std::string_view line, char separator);

}  // namespace tallyrook
