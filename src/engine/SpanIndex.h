#pragma once
// The index of one log file: a signature per span of 2^SpanShift bytes (the
// lines starting in it), kept in the index folder under the file's identity
// and checked against the file before use.
//
// File layout: a header in a page of its own, then the body: the full groups
// of 64 spans bit-sliced (for each signature bit a 64-bit word whose bit j is
// that bit of the group's span j, so a query reads one word per bit it
// needs), the spans after the last full group, one whole signature each, the
// times of every span's lines (SpanTimes), the checksum of every span's bytes,
// and the log's path; then a checksum per 4 KiB page of the body, itself
// checksummed in the header. Every page is checked as it is read.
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

// What a span's signature was made from: the checksum of its bytes and of
// the rest of its last line, which ends at SignedEnd.
struct SpanSum {
    uint64_t Sum = 0;
    uint64_t SignedEnd = 0;
};

// What tells one state of a log file from another. The change time (ctime)
// moves on every write, truncation or rename and no user call can set it
// back, so an equal identity means bytes not written since, where size and
// modification time alone can be put back (`touch -r`) or stay the same.
struct FileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t MtimeSec = 0;
    int64_t MtimeNsec = 0;
    int64_t CtimeSec = 0;
    int64_t CtimeNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};
bool IdentityOf(int fd, FileIdentity& out);

// A write in the same tick of the file system's clock as the change before it
// leaves the change time as it was. Bytes read for an index only prove the
// identity taken before them once that tick has passed: WaitPastLastChange
// sleeps until it has (at most the clock's margin, a few milliseconds on
// nanosecond file systems, 2.5 s on those that keep whole seconds).
bool ChangedTooRecently(const FileIdentity& id);
void WaitPastLastChange(const FileIdentity& id);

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

    // What opening an index found: none there, one for another span size or
    // an older layout (to be made again), a damaged one, or one to use.
    enum class Found : uint8_t { None, Other, Damaged, Usable };
    // Null unless it is an index of this file (device and inode) with this
    // span size, its header and page checksums sound.
    static std::unique_ptr<SpanIndex> Open(const std::string& path, const FileIdentity& log,
                                           unsigned spanShift, Found* found = nullptr);

    uint64_t IndexedEnd() const { return indexedEnd_; }
    uint64_t Spans() const { return spans_; }
    unsigned SpanShift() const { return spanShift_; }

    // Whether the file (open as logFd, with identity now) still holds the
    // bytes indexed: the identity it had when it was indexed (Fits), and the
    // first and last spans' checksums alike (HoldsBytes, which reads 2 MiB).
    // A file that changed in any way, grown included, is read whole until
    // its index is made again.
    bool StillHolds(int logFd, const FileIdentity& now) const {
        return Fits(now) && HoldsBytes(logFd);
    }
    bool Fits(const FileIdentity& now) const { return now == log_; }
    bool HoldsBytes(int logFd) const;
    const FileIdentity& Log() const { return log_; }

    // Whether a read of the body found a page whose checksum failed; what it
    // answered then ruled nothing out, and the index is to be set aside.
    bool Damaged() const { return damaged_; }

    // mayHold[k] for every span: whether its lines may hold one the query keeps.
    void MayHold(const SpanQuery& query, std::vector<uint8_t>& mayHold) const;
    // The times of every span's lines; false when they could not be read.
    bool Times(std::vector<SpanTimes>& times) const;

    // The checksum of the bytes every span's signature was made from.
    bool SpanSums(std::vector<SpanSum>& sums) const;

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
    uint64_t SumsOffset() const { return TimesOffset() + spans_ * sizeof(SpanTimes); }
    // The word at offset; all bits set when it cannot be read, which rules
    // nothing out.
    uint64_t Word(uint64_t offset) const;
    // n bytes of the body from offset, each page they touch checked against
    // its checksum; false (and Damaged) when one fails or cannot be read.
    bool ReadChecked(uint64_t offset, size_t n, char* out) const;
    const char* CheckedPage(uint64_t page) const;

    int fd_ = -1;
    uint64_t indexedEnd_ = 0;
    uint64_t spans_ = 0;
    FileIdentity log_;  // the log when it was indexed
    unsigned spanShift_ = 0;
    size_t sigWords_ = 0;
    uint64_t bodyEnd_ = 0;
    std::vector<uint64_t> pageSums_;  // a checksum per page of the body
    mutable std::vector<char> page_;  // the last page read, checked
    mutable uint64_t pageAt_ = UINT64_MAX;
    mutable bool damaged_ = false;
};

// Renames a damaged index out of the way (`NAME.damaged`, pruned a day on),
// so that the next index made takes its place.
void SetAsideIndex(const std::string& path);

// Adds bytes piece by piece into a span's checksum: the span's own bytes in
// pieces of kSpanSumPiece from its start, then the rest of its last line that
// its signature read, in such pieces from the span's end.
inline constexpr size_t kSpanSumPiece = size_t{256} << 10;
uint64_t AddToSpanSum(uint64_t sum, const char* p, size_t n);

// The checksum of [begin, end) of the log folded into sum in pieces of
// kSpanSumPiece from begin; false when the bytes cannot be read whole.
bool AddRangeToSpanSum(int logFd, uint64_t begin, uint64_t end, uint64_t& sum);
// The checksum of what span k's signature was made from: its bytes below
// indexedEnd, then those up to sum.SignedEnd.
bool SpanSumHolds(int logFd, uint64_t k, unsigned spanShift, uint64_t indexedEnd,
                  const SpanSum& sum);

// Spans signed afresh: their signatures one after another, their times and
// the checksums of their bytes.
struct SignedSpans {
    const std::vector<uint64_t>& Signatures;
    const std::vector<SpanTimes>& Times;
    const std::vector<SpanSum>& Sums;
};

// Writes the index of a log: the first `keep` spans of `old` (none without
// one), then `fresh`, covering up to indexedEnd, under the log's identity
// `log`. Replaces the index file atomically. 0 or an errno (EBADMSG: the old
// index's pages failed their checksums). The log's absolute path goes with
// it, for PruneIndexes.
int WriteSpanIndex(const std::string& path, const std::string& logPath, const FileIdentity& log,
                   unsigned spanShift, const SpanIndex* old, uint64_t keep,
                   const SignedSpans& fresh, uint64_t indexedEnd);

// Removes the indexes of logs that are gone and new index files left half
// written or set aside damaged; at most once a day (a stamp file in the
// folder tells when it last ran). A log is gone when no file of its device
// and inode is at its path or in that path's folder (a rotated log is renamed
// beside itself).
void PruneIndexes(const std::string& dir);

}  // namespace tallyrook
