#pragma once
// Reads the lines of a result file (lines ended by CR LF or LF) in a given
// order without holding the file: the lines of one window of output
// positions at a time are copied into place by one pass over the file, so
// memory is the window plus a little over 8 bytes a line (each line's length
// and its place in the window), not the size of the file.
//
// The one reader of result files in the core (ResultLines::LoadFile reads
// through it too): every CR is dropped, each line ends in '\n', and a last
// line without its end gets one.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tallyrook {

enum class GatherResult {
    Done,
    Stopped,           // visit returned false
    ReadError,         // err holds the errno
    LineCountDiffers,  // the file does not hold the n lines order is over
};

// Hands the lines of a text to visit(text, size, starts, count): a run of
// whole lines each ended by '\n', starts being the offset of each in text.
// Returning false stops the reading.
using LineRunVisit =
    std::function<bool(const char* text, size_t size, const uint32_t* starts, size_t count)>;

// Reads fd from its start with pread (its offset is left as it is) and hands
// its lines to visit in the order order[0..n): order[p] is the number,
// counted from 0 in file order, of the line at position p; it holds every
// line once (an order that does not is taken as LineCountDiffers). Each run
// visit gets holds whole lines and at most windowBytes bytes, or one line
// that is longer; every run takes one read of the part of the file its lines
// lie in.
//
// The lines are found in a first pass and then read by the lengths found: a
// file changed between the passes so that a line no longer ends where it did
// gives ReadError with EIO, a file too short for its lines too. A line of
// 4 GiB or more gives ReadError with EFBIG. Memory also holds the longest
// line (once for reading, once in the window).
GatherResult GatherFileLinesInOrder(int fd, const uint32_t* order, size_t n, size_t windowBytes,
                                    const LineRunVisit& visit, int& err);

// Reads fd from its start with pread and hands its lines to visit in file
// order, in runs of whole lines of at most windowBytes bytes (or one line that
// is longer). Memory is the window, or the longest line.
GatherResult ReadFileLines(int fd, size_t windowBytes, const LineRunVisit& visit, int& err);

}  // namespace tallyrook
