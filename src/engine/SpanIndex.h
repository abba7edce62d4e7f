#pragma once
// The index of one log file: a signature per span of 2^SpanShift bytes (the
// lines starting in it), kept in the index folder under the file's identity
// and checked against the file before use.
//
// File layout: a header, then the full groups of 64 spans bit-sliced (for each
// signature bit a 64-bit word whose bit j is that bit of the group's span j,
// so a query reads one word per bit it needs), then the spans after the last
// full group, one whole signature each, then the times of every span's lines
// (SpanTimes), then the log's path.
//
// The index covers the lines starting before IndexedEnd; span k covers those
// starting in [k << shift, (k + 1) << shift) below it. Every one of them ended
// with a LF when it was indexed, and the last span may be short.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Problem.h"
#include "engine/SpanQuery.h"
#include "engine/SpanTimes.h"

namespace tallyrook {

inline constexpr unsigned kDefaultSpanShift = 20;  // spans of 1 MiB

// What tells one state of a log file from another.
struct FileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t MtimeSec = 0;
    int64_t MtimeNsec = 0;
};
bool IdentityOf(int fd, FileIdentity& out);

// Whether `now` is the file that was `then`, untouched (the same size and
// time) or grown: lines added at its end and nothing else changed, as far as
// these facts tell. Cut short, or the same size at another time, is a file
// written over.
bool SameOrGrown(const FileIdentity& then, const FileIdentity& now);

// The index folder: $XDG_CACHE_HOME/tallyrook/index, else
// ~/.cache/tallyrook/index; a build tree keeps it beside its programs. Empty
// when there is none to be had.
std::string DefaultIndexDir();
// The path of the index of the file with this identity in dir.
std::string IndexPathFor(const std::string& dir, const FileIdentity& id);

// An index file opened for reading, its header checked for sense. Words are
// read as a query needs them: a query of a few terms reads a few words per
// 64 spans, where mapping the file would fault in a memory page for each.
class SpanIndex {
  public:
    ~SpanIndex();
    SpanIndex(const SpanIndex&) = delete;
    SpanIndex& operator=(const SpanIndex&) = delete;

    // Null when there is none, or it is not an index of this file's identity
    // (device and inode) with this span size, or it is damaged.
    static std::unique_ptr<SpanIndex> Open(const std::string& path, const FileIdentity& log,
                                           unsigned spanShift);

    uint64_t IndexedEnd() const { return indexedEnd_; }
    uint64_t Spans() const { return spans_; }
    unsigned SpanShift() const { return spanShift_; }

    // Whether the file (open as logFd, with identity now) still holds the
    // bytes indexed: untouched or grown (Fits: SameOrGrown), and the first
    // and last spans' checksums alike (HoldsBytes, which reads 2 MiB).
    bool StillHolds(int logFd, const FileIdentity& now) const {
        return Fits(now) && HoldsBytes(logFd);
    }
    bool Fits(const FileIdentity& now) const;
    bool HoldsBytes(int logFd) const;

    // mayHold[k] for every span: whether its lines may hold one the query keeps.
    void MayHold(const SpanQuery& query, std::vector<uint8_t>& mayHold) const;
    // The times of every span's lines; false when they could not be read.
    bool Times(std::vector<SpanTimes>& times) const;

    // Span k's signature, ORed into bits (SignatureWords words); false when
    // the index could not be read.
    bool Signature(uint64_t k, uint64_t* bits) const;
    // The rows of a full group of 64 spans, as stored (64 * SignatureWords).
    bool GroupRows(uint64_t group, std::vector<uint64_t>& rows) const;

  private:
    SpanIndex() = default;
    uint64_t GroupOffset(uint64_t group) const;
    uint64_t TailOffset(uint64_t k) const;
    uint64_t TimesOffset() const { return TailOffset(spans_); }
    // The word at offset; all bits set when it cannot be read, which rules
    // nothing out.
    uint64_t Word(uint64_t offset) const;

    int fd_ = -1;
    uint64_t indexedEnd_ = 0;
    uint64_t spans_ = 0;
    FileIdentity log_;  // the log when it was indexed
    uint64_t firstSum_ = 0, lastSum_ = 0;
    unsigned spanShift_ = 0;
    size_t sigWords_ = 0;
};

// The checksum of span k's bytes below end, read from the log; false when
// they cannot be read whole.
bool SpanBytesChecksum(int logFd, uint64_t k, unsigned spanShift, uint64_t end, uint64_t& sum);

// Spans signed afresh: their signatures one after another, and their times.
struct SignedSpans {
    const std::vector<uint64_t>& Signatures;
    const std::vector<SpanTimes>& Times;
};

// Writes the index of a log: the first `keep` spans of `old` (none without
// one), then `fresh`, covering up to indexedEnd. Replaces the index file atomically. 0 or an errno.
// The log's absolute path goes with it, for PruneIndexes.
int WriteSpanIndex(const std::string& path, const std::string& logPath, int logFd,
                   const FileIdentity& log, unsigned spanShift, const SpanIndex* old, uint64_t keep,
                   const SignedSpans& fresh, uint64_t indexedEnd);

// Removes the indexes of logs that are gone (or whose path names another file
// now) and new index files left half written; at most once a day (a stamp
// file in the folder tells when it last ran).
void PruneIndexes(const std::string& dir);

}  // namespace tallyrook
