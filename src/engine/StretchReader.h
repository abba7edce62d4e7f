#pragma once
// Reads one stretch of a source into one reused buffer, a block at a time,
// and hands out the whole lines in it; the line scan (ChunkScanner) tests them.
//
// The buffer, between the steps:
//   [0, carry)               the unfinished line rolled over from the block before
//   [carry, dataLen)         the bytes of the last read
//   [dataLen, + kSlack)      slack: a last line without a line end gets one written at
//                            dataLen, and the scan's vector loads may reach past a
//                            region's end
// bufStart is the file offset of buffer[0]; carry never exceeds half a block, and
// dataLen reaches a whole block only when the input goes on after it.
//
// Each round is fill, scan, roll:
//   fill  (Fill) reads a block after the carried bytes. The stretch's first
//         bytes, up to its first line end, are passed over: the line in progress
//         at its begin belongs to the stretch before. The rest of a line being
//         gathered (see roll) is taken in up to its end.
//   scan  (Lines) the region of whole lines after those, each ending with LF;
//         at the input's end a last line without one is given one. Lines starting
//         at or past StartLimit belong to the next stretch.
//   roll  (Roll) moves the unfinished line after the region to the buffer's
//         front. One already longer than half a block is gathered instead: its
//         text (GatherLineText: at most kMaxLineLength bytes) is taken as the
//         blocks stream past, and TakeLongLine hands it out once its end came.
//
// A byte 1A ends the file. Either the reader cuts each block at one as it is
// read, or the scan finds it in the same pass as the line ends; then the reader
// looks for it only in the bytes no scan sees: the passed-over line, a line
// being gathered, and a last line without a line end.
//
// The reads are recorded in the chunk's output as they happen (BytesRead,
// ReadEnd, EndedEarly, Error or Reason), and FileEnded when the reader met
// the 1A.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sources/ByteSource.h"

namespace tallyrook {

struct ChunkOutput;

class StretchReader {
  public:
    // Readable bytes past the end of every region Lines gives.
    static constexpr size_t kSlack = 64;

    // blockSize: bytes read at a time (at least 16).
    explicit StretchReader(size_t blockSize);

    // Starts on [begin, end) of the source (end UINT64_MAX: to its end), from
    // an empty buffer. scanFindsFileEnd: the scan looks for a byte 1A in the
    // regions itself, so blocks are not cut at one.
    void Start(ByteSource& source, uint64_t begin, uint64_t end, bool skipByteOrderMark,
               bool scanFindsFileEnd, ChunkOutput& out);

    enum class Step : uint8_t {
        Lines,   // Lines() holds the block's whole lines, none or more
        More,    // the whole block was passed over or gathered: fill again
        Done,    // the stretch ends here
        Failed,  // a read failed: why in the output's Error or Reason
    };
    Step Fill(std::atomic<uint64_t>* progress);

    struct Region {
        const char* Data;
        size_t Len;
        size_t StartLimit;  // lines starting at or past this offset are the next stretch's
    };
    Region Lines() const;

    // After the scan of Lines(): the stretch ends with this block (the input
    // ended, or the region reached the stretch's end).
    bool LastBlock() const {
        return eof_ || (end_ != UINT64_MAX && bufStart_ + regionEnd_ >= end_);
    }
    // The last read found less than it asked for: the input has no more for now.
    bool ShortRead() const { return got_ < asked_; }

    // Moves the unfinished line to the front, or starts gathering it. False
    // when a byte 1A ended that line, and so the stretch.
    bool Roll();

    // The text of a long line that the last Fill or Roll finished, once; empty
    // when none did (or its text is empty). Valid until the next Fill.
    std::string_view TakeLongLine() {
        if (!longLineDone_) return {};
        longLineDone_ = false;
        return longLine_;
    }

  private:
    // The parts of Fill before the region: each gives Lines when the rest of
    // the block is left for the region.
    Step PassOverFirstLine();  // the partial line before the stretch
    Step GatherLongLine();     // the rest of the line being gathered
    // The whole block streams past: the next read starts a fresh buffer.
    void PassBlock() {
        bufStart_ += dataLen_;
        carry_ = 0;
    }
    void FinishLongLine() {
        inLongLine_ = false;
        longLineDone_ = true;
    }

    size_t blockSize_;
    std::vector<char> buffer_;

    ByteSource* source_ = nullptr;
    ChunkOutput* out_ = nullptr;
    uint64_t end_ = UINT64_MAX;
    uint64_t fileSize_ = 0;  // the size the source had when listed
    uint64_t readPos_ = 0;   // file offset of the next read
    uint64_t bufStart_ = 0;  // file offset of buffer_[0]
    size_t carry_ = 0;
    size_t dataLen_ = 0;
    size_t start_ = 0;      // the region: [start_, regionEnd_)
    size_t regionEnd_ = 0;  // of buffer_
    size_t asked_ = 0;      // bytes the last read asked for
    size_t got_ = 0;        // and got
    bool skipByteOrderMark_ = false;
    bool scanFindsFileEnd_ = false;
    bool skipping_ = false;  // the first partial line is still being passed over
    bool eof_ = false;       // the input ends with this block
    bool endMark_ = false;   // a byte 1A cut this block

    // A line too long for the buffer: its text, gathered as it streams past.
    bool inLongLine_ = false;
    bool longLineFull_ = false;  // its text can take no more
    bool longLineDone_ = false;  // its end came: not handed out yet
    std::string longLine_;
};

}  // namespace tallyrook
