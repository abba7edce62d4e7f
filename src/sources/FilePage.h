#pragma once
// The code page of one log file, told by its content: the same rule for the
// command line (--encoding auto) and the window.
//
// ASCII reads the same in every page, so the bytes that tell are those from
// the first byte above 7F on: UTF-8 when the kPageSampleSize bytes from there
// are UTF-8 (a sequence cut by the end of the sample included), else the
// legacy page. A file whose look met no such byte holds nothing the pages
// read differently so far and is taken as UTF-8; a line of it that is not
// UTF-8 is still shown in the legacy page (the fronts decode such lines so).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/CodePages.h"
#include "sources/ByteSource.h"

namespace tallyrook {

// Bytes from the first non-ASCII one that decide the page.
inline constexpr size_t kPageSampleSize = size_t{64} << 10;
// How far a look goes for that first non-ASCII byte: in a regular file (a
// pure-ASCII file larger than this is read this far twice, no further), and
// in a stream (standard input keeps the bytes a look read for the scan; a
// compressed file is decompressed this far again).
inline constexpr uint64_t kFilePageLook = uint64_t{16} << 20;
inline constexpr uint64_t kStreamPageLook = uint64_t{1} << 20;

// The page of what `source` holds, read from its current position on, for at
// most `look` bytes before the first non-ASCII one.
CodePageId CodePageOfSource(ByteSource& source, CodePageId legacy, uint64_t look);

// The page of a listed file (as the search reads it: a compressed file
// decompressed; "-" is standard input). A file that cannot be read, or holds
// no bytes, is taken as UTF-8: the scan reports the problem, and nothing in
// an empty file can match either way.
CodePageId CodePageOfFile(const std::string& path, CodePageId legacy);

// The page of each file, in order; stops early (the rest UTF-8) once cancel
// is set.
std::vector<CodePageId> CodePagesOfFiles(const std::vector<std::string>& files, CodePageId legacy,
                                         const std::atomic<bool>* cancel = nullptr);

}  // namespace tallyrook
