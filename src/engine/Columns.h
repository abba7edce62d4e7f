#pragma once
// Columns of a log line as the engine sees them: how many can be shown, their
// names, the mask of shown columns, and the sort and cache choices of a run.

#include <array>
#include <cstdint>

namespace tallyrook {

inline constexpr int kColumnCount = 32;    // columns 0..31 can be shown
inline constexpr int kColumnNameSize = 7;  // bytes per column name, zero padded

using ColumnName = std::array<char, kColumnNameSize>;
using ColumnNameArray = std::array<ColumnName, kColumnCount>;

// Bit c set when column c is shown; the hot path tests columns with this.
using ColumnMask = uint32_t;
inline constexpr ColumnMask kAllColumns = 0xFFFFFFFFu;

// Stored as 0 and 1 in settings and tab records; 255 there means no sort.
enum class SortOrder : uint8_t { Ascending = 0, Descending = 1, None = 255 };
// A sort column or a stored sort order of 255: no sort.
inline constexpr uint8_t kNoSort = 255;

// Where a run keeps its kept lines: 0 memory, 1 the hard drive.
enum class CacheType : uint8_t { Memory = 0, Disk = 1 };

}  // namespace tallyrook
