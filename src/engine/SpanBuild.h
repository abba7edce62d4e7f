#pragma once
// Signing spans of a log file: what a run or `--index` reads to make or extend
// a file's index, and the signatures it makes on the way.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/SpanIndex.h"
#include "engine/SpanSignature.h"
#include "engine/SpanTimes.h"
#include "sources/ByteSource.h"

namespace tallyrook {

// A file is indexed once it holds this many spans: below that its index would
// take more than 1/25 of its bytes, and scanning it costs little anyway.
inline constexpr uint64_t kMinSpansToIndex = 4;

// The spans of one file to sign: [From, To), the index then ending at End.
// The last span's last line is read on to its LF, which lies at or before
// LinesEnd, so that End may fall inside a line.
struct SpanBuild {
    std::string Path;
    FileIdentity Identity;           // of the file when the build was planned
    std::unique_ptr<SpanIndex> Old;  // its first From spans stay; null: none
    unsigned SpanShift = kDefaultSpanShift;
    uint64_t From = 0;
    uint64_t To = 0;
    uint64_t End = 0;
    uint64_t LinesEnd = 0;
    std::vector<uint64_t> Signatures;  // (To - From) signatures, one after another
    std::vector<SpanTimes> Times;      // the times of each span's lines
    std::vector<SpanSum> Sums;         // what each span's signature was made from
    // Per span of the build: 0 not signed yet, 1 signed, 2 not to be indexed
    // as a byte 1A ends the file's text in it, 3 not signed as a read failed
    // (ReadError tells why when it was the system).
    std::unique_ptr<std::atomic<uint8_t>[]> State;
    std::atomic<int> ReadError{0};

    uint64_t Count() const { return To - From; }
    uint64_t Bytes() const { return End - (From << SpanShift); }
};

// Where a file's index would end now: just past its last LF (looked for in
// its last MiB), 0 when there is none there.
uint64_t CompleteLinesEnd(int fd, uint64_t size);

// The build that brings an index (null: none) of a file of `id` up to `end`,
// at most maxSpans spans of it, its first `keep` spans kept (at most those
// the old index has, and never its short last one); null when there is
// nothing to sign.
std::unique_ptr<SpanBuild> PlanSpanBuild(const std::string& path, const FileIdentity& id,
                                         std::unique_ptr<SpanIndex> old, uint64_t keep,
                                         uint64_t end, unsigned spanShift, uint64_t maxSpans);

// How many of the first spans of an index of the file open as fd (its device
// and inode) still hold the bytes they were made from, their checksums read
// again on `threads` threads.
uint64_t SpansStillHeld(const SpanIndex& index, int fd, unsigned threads);

// Signs span `k` of the build from the source's bytes (ReadAt): the lines
// starting in it, to their LF, and the times they start with. `buffer` and `builder` are reused
// from span to span.
void SignSpan(ByteSource& source, SpanBuild& build, uint64_t k, SignatureBuilder& builder,
              std::vector<char>& buffer);

// What indexing one file came to.
struct FileIndexing {
    enum class Outcome : uint8_t { Indexed, UpToDate, TooSmall, Compressed, Changed, Failed };
    Outcome Result = Outcome::Failed;
    uint64_t BytesSigned = 0;  // newly covered
    int Error = 0;             // when failed: the errno
    bool OfIndex = false;      // when failed: writing the index failed, not reading the log
    std::string IndexPath;     // where the index is (or was to be written)
    bool SetAside = false;     // a damaged index of the file was set aside
};

// Writes the index of a build whose spans were signed (those up to the first
// one not signed); nothing when the file changed since the build was
// planned (Changed). Indexed with the bytes of the log the new index covers
// past the spans kept, or Failed with the errno of the read or write.
FileIndexing FinishSpanBuild(SpanBuild& build, const std::string& indexDir);

// Brings the index of the file at `path` up to its last complete line, its
// spans signed on `threads` threads; `done` counts the bytes signed as it goes.
// A set `stop` ends the signing early: the spans signed by then are written.
FileIndexing IndexFile(const std::string& path, const std::string& indexDir, unsigned spanShift,
                       unsigned threads, std::atomic<uint64_t>& done,
                       const std::atomic<bool>* stop = nullptr);

}  // namespace tallyrook
