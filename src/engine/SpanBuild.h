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
struct SpanBuild {
    std::string Path;
    FileIdentity Identity;           // of the file when the build was planned
    std::unique_ptr<SpanIndex> Old;  // its first From spans stay; null: none
    unsigned SpanShift = kDefaultSpanShift;
    uint64_t From = 0;
    uint64_t To = 0;
    uint64_t End = 0;
    std::vector<uint64_t> Signatures;  // (To - From) signatures, one after another
    std::vector<SpanTimes> Times;      // the times of each span's lines
    // Per span of the build: 0 not signed yet, 1 signed, 2 not to be indexed
    // (a byte 1A ends the file there, or a read failed).
    std::unique_ptr<std::atomic<uint8_t>[]> State;

    uint64_t Count() const { return To - From; }
    uint64_t Bytes() const { return End - (From << SpanShift); }
};

// Where a file's index would end now: just past its last LF (looked for in
// its last MiB), 0 when there is none there.
uint64_t CompleteLinesEnd(int fd, uint64_t size);

// The build that brings an index (null: none) of a file of `id` up to `end`,
// at most maxSpans spans of it; null when there is nothing to sign.
std::unique_ptr<SpanBuild> PlanSpanBuild(const std::string& path, const FileIdentity& id,
                                         std::unique_ptr<SpanIndex> old, uint64_t end,
                                         unsigned spanShift, uint64_t maxSpans);

// Signs span `k` of the build from the source's bytes (ReadAt): the lines
// starting in it, to their LF, and the times they start with. `buffer` and `builder` are reused
// from span to span.
void SignSpan(ByteSource& source, SpanBuild& build, uint64_t k, SignatureBuilder& builder,
              std::vector<char>& buffer);

// Writes the index of a build whose spans were signed (those up to the first
// one not signed); nothing when the file changed since the build was
// planned. Returns the bytes of the log the new index covers past the old
// one (0: none written).
uint64_t FinishSpanBuild(SpanBuild& build, const std::string& indexDir);

}  // namespace tallyrook

namespace tallyrook {

// What indexing one file came to.
struct FileIndexing {
    enum class Outcome : uint8_t { Indexed, UpToDate, TooSmall, Compressed, Failed };
    Outcome Result = Outcome::Failed;
    uint64_t BytesSigned = 0;  // newly covered
    int Error = 0;             // when failed: errno (0: the file changed while it was read)
};

// Brings the index of the file at `path` up to its last complete line, its
// spans signed on `threads` threads; `done` counts the bytes signed as it goes.
FileIndexing IndexFile(const std::string& path, const std::string& indexDir, unsigned spanShift,
                       unsigned threads, std::atomic<uint64_t>& done);

}  // namespace tallyrook
