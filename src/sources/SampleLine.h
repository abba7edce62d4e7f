#pragma once
// Reads the sample line that names the columns of a log file.

#include <cstdint>
#include <string>

#include "base/Problem.h"

namespace tallyrook {

// n = 0: the file's first line, empty or not. n > 0: its (n+1)-th non-empty
// line; when the file ends first, the last line read. A line is read as the
// search reads it: at most 4096 bytes, CRs dropped, ended by a zero byte, and
// a byte 1A ends the file.
FileStatus ReadSampleLine(const std::string& path, int32_t n, std::string& line, Problem& problem);

}  // namespace tallyrook
