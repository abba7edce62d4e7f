#pragma once
// Gathers the lines of a result held in memory in a given order into runs of
// whole lines. The lines sit wherever the scan stored them, so taken in
// sorted order each one is a jump to another place in memory (its start in a
// segment's table, then its bytes). The gather looks a few dozen lines ahead
// and asks for both places early, so that many of these waits overlap
// instead of coming one after another.

#include <cstddef>
#include <cstdint>

#include "engine/FileLinesInOrder.h"

namespace tallyrook {

class ResultLines;

// Hands the stored lines of `lines` to visit in the order order[0..n):
// order[p] is the stored line at position p. Each run holds whole lines each
// ended by '\n' and at most runBytes bytes, or one line that is longer.
// False when visit returned false.
bool GatherMemoryLinesInOrder(const ResultLines& lines, const uint32_t* order, size_t n,
                              size_t runBytes, const LineRunVisit& visit);

}  // namespace tallyrook
