#pragma once
// The code page of one log file, told by its first bytes.

#include <string>

#include "base/CodePages.h"

namespace tallyrook {

// Bytes read from the start of a file to tell its page.
inline constexpr size_t kPageSampleSize = size_t{64} << 10;

// UTF-8 when the first kPageSampleSize bytes of the file (as the search reads
// them: a compressed file decompressed) are UTF-8, a sequence cut by the end of
// the sample included; else `legacy`. A file that cannot be read, or holds no
// bytes, is taken as UTF-8: the scan reports the problem, and nothing in an
// empty file can match either way.
CodePageId CodePageOfFile(const std::string& path, CodePageId legacy);

}  // namespace tallyrook
