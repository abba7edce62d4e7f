#pragma once
// Where the scanner's bytes come from. A regular file can be read at any
// offset, so several threads read stretches of it at once; a stream (a file
// that shows no size, standard input or a decompressor) is read from
// its start to its end by one reader. The line rules and the matcher never
// know which one they read.

#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "base/Problem.h"

namespace tallyrook {

inline constexpr uint64_t kUnknownSize = UINT64_MAX;

class ByteSource {
  public:
    virtual ~ByteSource() = default;

    // True when ReadAt works and stretches may be read in any order.
    virtual bool Positioned() const = 0;
    // The size the source had when it was listed; kUnknownSize for a stream.
    virtual uint64_t ListedSize() const = 0;
    // Up to n bytes at `offset` (positioned sources): the count, 0 at the
    // end, -1 on failure. Safe to call from several threads.
    virtual ssize_t ReadAt(char* buf, size_t n, uint64_t offset) = 0;
    // The next up to n bytes (streams): the count, 0 at the end, -1 on failure.
    virtual ssize_t Read(char* buf, size_t n) = 0;
    // Why the last read that gave -1 failed, asked at once by the thread that
    // read. By default the errno that read left: a file's reads are system
    // calls, made by several threads at once. A source that reads another
    // one, or decodes data, keeps its own.
    virtual ReadFailure Failure() const { return {errno}; }
    // The size now, to tell a file cut short while it was read; kUnknownSize
    // when that cannot be told.
    virtual uint64_t SizeNow() const = 0;

    // Progress is told in the file's own bytes. A source whose bytes are not
    // those (a decompressor) adds the file bytes it takes to `counter` itself
    // and returns true: its reader then counts nothing.
    virtual bool CountsFileBytes(std::atomic<uint64_t>* /*counter*/) { return false; }

    // Reads on from `pos`, whichever kind the source is, and moves `pos` on.
    ssize_t ReadNext(char* buf, size_t n, uint64_t& pos) {
        const ssize_t got = Positioned() ? ReadAt(buf, n, pos) : Read(buf, n);
        if (got > 0) pos += static_cast<uint64_t>(got);
        return got;
    }
};

// A source over an open descriptor, which it closes. Positioned with the
// listed size, or a stream read with read() to its end.
class FdSource final : public ByteSource {
  public:
    FdSource(int fd, bool positioned, uint64_t listedSize);
    ~FdSource() override;
    FdSource(const FdSource&) = delete;
    FdSource& operator=(const FdSource&) = delete;

    bool Positioned() const override { return positioned_; }
    uint64_t ListedSize() const override { return positioned_ ? listedSize_ : kUnknownSize; }
    ssize_t ReadAt(char* buf, size_t n, uint64_t offset) override;
    ssize_t Read(char* buf, size_t n) override;
    uint64_t SizeNow() const override;

  private:
    int fd_;
    bool positioned_;
    uint64_t listedSize_;
};

}  // namespace tallyrook
