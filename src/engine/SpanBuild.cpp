#include "engine/SpanBuild.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/FileIO.h"
#include "base/Threads.h"
#include "sources/LineRules.h"
#include "sources/LogFile.h"

namespace tallyrook {
namespace {

constexpr size_t kRead = size_t{256} << 10;

bool ReadWhole(ByteSource& source, char* buf, size_t n, uint64_t offset) {
    while (n > 0) {
        const ssize_t got = source.ReadAt(buf, n, offset);
        if (got <= 0) return false;
        buf += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

uint64_t CompleteLinesEnd(int fd, uint64_t size) {
    constexpr uint64_t kStep = 64 << 10, kFarthest = 1 << 20;
    std::vector<char> buf(kStep);
    uint64_t end = size;
    while (end > 0 && size - end < kFarthest) {
        const uint64_t begin = end > kStep ? end - kStep : 0;
        const size_t n = static_cast<size_t>(end - begin);
        if (PreadRetrying(fd, buf.data(), n, begin) != static_cast<ssize_t>(n)) return 0;
        if (const void* lf = memrchr(buf.data(), '\n', n))
            return begin + (static_cast<const char*>(lf) - buf.data()) + 1;
        end = begin;
    }
    return 0;
}

std::unique_ptr<SpanBuild> PlanSpanBuild(const std::string& path, const FileIdentity& id,
                                         std::unique_ptr<SpanIndex> old, uint64_t keep,
                                         uint64_t end, unsigned spanShift, uint64_t maxSpans) {
    const uint64_t spanSize = uint64_t{1} << spanShift;
    if (!old) keep = 0;
    // A short last span is signed again with the lines added after it.
    if (old) keep = std::min(keep, old->IndexedEnd() >> spanShift);
    const uint64_t kept = keep << spanShift;
    if (end <= kept || (end >> spanShift) < kMinSpansToIndex || maxSpans == 0) return nullptr;
    auto build = std::make_unique<SpanBuild>();
    build->Path = path;
    build->Identity = id;
    build->SpanShift = spanShift;
    build->From = keep;
    const uint64_t to = (end + spanSize - 1) >> spanShift;
    // No From + maxSpans: that overflows for "no limit" once From > 0.
    build->To = to - build->From <= maxSpans ? to : build->From + maxSpans;
    build->End = build->To == to ? end : build->To << spanShift;
    build->LinesEnd = end;
    build->Old = keep > 0 ? std::move(old) : nullptr;
    build->Signatures.assign(build->Count() * SignatureWords(spanShift), 0);
    build->Times.assign(build->Count(), SpanTimes{});
    build->Sums.assign(build->Count(), SpanSum{});
    build->State = std::make_unique<std::atomic<uint8_t>[]>(build->Count());
    return build;
}

uint64_t SpansStillHeld(const SpanIndex& index, int fd, unsigned threads) {
    std::vector<SpanSum> sums;
    if (!index.SpanSums(sums)) return 0;
    std::vector<uint8_t> holds(sums.size(), 0);
    std::atomic<uint64_t> next{0};
    RunOnThreads(std::max(1u, threads), [&] {
        for (uint64_t k; (k = next.fetch_add(1)) < sums.size();)
            holds[k] = SpanSumHolds(fd, k, index.SpanShift(), index.IndexedEnd(), sums[k]);
    });
    uint64_t held = 0;
    while (held < holds.size() && holds[held])
        ++held;
    return held;
}

void SignSpan(ByteSource& source, SpanBuild& build, uint64_t k, SignatureBuilder& builder,
              std::vector<char>& buffer) {
    const unsigned shift = build.SpanShift;
    const uint64_t begin = k << shift;
    const uint64_t end = std::min((k + 1) << shift, build.End);
    buffer.resize(kRead);
    SpanTimesReader times;
    uint8_t state = 1;
    uint64_t sum = 0;
    for (uint64_t at = begin; at < end && state == 1;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(end - at, kRead));
        if (!ReadWhole(source, buffer.data(), n, at)) {
            state = 3;
        } else if (std::memchr(buffer.data(), kEndOfFileByte, n)) {
            state = 2;
        } else {
            builder.Add(buffer.data(), n);
            sum = AddToSpanSum(sum, buffer.data(), n);
            // A UTF-8 byte order mark is no part of the first line's text.
            const size_t mark =
                at == 0 && n >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
            times.Add(buffer.data() + mark, n - mark);
        }
        at += n;
    }
    // The last line runs on past the span to its LF (at or before LinesEnd,
    // even where the build ends inside a line); of its text only the first
    // kMaxLineLength bytes, CRs left out, are ever looked at, and they all
    // lie within that many bytes of the span's end.
    uint64_t signedEnd = end;
    if (state == 1 && end < build.LinesEnd) {
        size_t plain = 0;
        for (uint64_t at = end; at < build.LinesEnd;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(build.LinesEnd - at, kRead));
            if (!ReadWhole(source, buffer.data(), n, at)) {
                state = 3;
                break;
            }
            size_t used = 0;
            bool done = false;
            for (; used < n; ++used) {
                const char c = buffer[used];
                if (c == kEndOfFileByte) state = 2;
                if (c == '\n' || c == kEndOfFileByte || plain >= kMaxLineLength + 2) {
                    done = true;
                    break;
                }
                plain += c != '\r';
            }
            builder.Add(buffer.data(), used);
            times.Add(buffer.data(), used);
            // As AddRangeToSpanSum takes it: an empty piece adds nothing.
            if (used > 0) sum = AddToSpanSum(sum, buffer.data(), used);
            signedEnd = at + used;
            if (done) break;
            at += n;
        }
    }
    uint64_t* bits = build.Signatures.data() + (k - build.From) * SignatureWords(shift);
    builder.Finish(bits);
    build.Times[k - build.From] = times.Finish();
    build.Sums[k - build.From] = {sum, signedEnd};
    if (state == 3) build.ReadError = source.Failure().Error;
    build.State[k - build.From].store(state, std::memory_order_release);
}

FileIndexing FinishSpanBuild(SpanBuild& build, const std::string& indexDir) {
    using Outcome = FileIndexing::Outcome;
    FileIndexing result;
    result.IndexPath = IndexPathFor(indexDir, build.Identity);
    uint64_t signedSpans = 0;
    while (signedSpans < build.Count() &&
           build.State[signedSpans].load(std::memory_order_acquire) == 1)
        ++signedSpans;
    const uint64_t to = build.From + signedSpans;
    uint64_t end = to == build.To ? build.End : to << build.SpanShift;
    const uint64_t keptEnd = build.From << build.SpanShift;
    if (signedSpans == 0 || end <= keptEnd) {
        const uint8_t first = build.Count() ? build.State[signedSpans].load() : 0;
        if (first == 3) {
            result.Error = build.ReadError.load() ? build.ReadError.load() : EIO;
            return result;
        }
        if (first == 0) {
            result.Error = ECANCELED;  // stopped before a span was signed
            return result;
        }
        // The file's text ends (a byte 1A) where the spans kept end: nothing
        // to sign, but an index of the file as it was takes its identity now.
        result.Result = Outcome::UpToDate;
        if (!build.Old || build.Old->Fits(build.Identity)) return result;
        end = keptEnd;
        signedSpans = 0;
    }

    const int fd = ::open(build.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.Error = errno;
        return result;
    }
    // The bytes signed are the file's only while its identity is the one
    // taken before they were read: any write since, an append included,
    // moves its change time on.
    FileIdentity now;
    const bool same = IdentityOf(fd, now) && now == build.Identity;
    ::close(fd);
    if (!same) {
        result.Result = Outcome::Changed;
        return result;
    }
    build.Signatures.resize(signedSpans * SignatureWords(build.SpanShift));
    build.Times.resize(signedSpans);
    build.Sums.resize(signedSpans);
    const int err = WriteSpanIndex(result.IndexPath, build.Path, build.Identity, build.SpanShift,
                                   build.Old.get(), build.From,
                                   {build.Signatures, build.Times, build.Sums}, end);
    if (err != 0) {
        result.Error = err;
        result.OfIndex = true;
        return result;
    }
    result.Result = end > keptEnd ? Outcome::Indexed : Outcome::UpToDate;
    result.BytesSigned = end - keptEnd;
    return result;
}

namespace {

// An index kept as it is, its log's identity now its own: the log was renamed
// or touched, and every span still holds the bytes it was made from.
FileIndexing Restamp(const SpanIndex& old, const std::string& path, const FileIdentity& id,
                     const std::string& indexPath) {
    FileIndexing result;
    result.IndexPath = indexPath;
    const std::vector<uint64_t> none;
    const std::vector<SpanTimes> noTimes;
    const std::vector<SpanSum> noSums;
    const int err = WriteSpanIndex(indexPath, path, id, old.SpanShift(), &old, old.Spans(),
                                   {none, noTimes, noSums}, old.IndexedEnd());
    result.Result = err ? FileIndexing::Outcome::Failed : FileIndexing::Outcome::UpToDate;
    result.Error = err;
    result.OfIndex = err != 0;
    return result;
}

}  // namespace

FileIndexing IndexFile(const std::string& path, const std::string& indexDir, unsigned spanShift,
                       unsigned threads, std::atomic<uint64_t>& done,
                       const std::atomic<bool>* stop) {
    using Outcome = FileIndexing::Outcome;
    FileIndexing result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.Error = errno;
        return result;
    }
    FileIdentity id;
    std::unique_ptr<SpanBuild> build;
    if (!IdentityOf(fd, id)) {
        result.Error = errno ? errno : EISDIR;
    } else if (HoldsCompressedData(fd)) {
        result.Result = Outcome::Compressed;
    } else if ((id.Size >> spanShift) < kMinSpansToIndex) {
        result.Result = Outcome::TooSmall;
    } else {
        // The bytes read from here on are those of this identity.
        WaitPastLastChange(id);
        IdentityOf(fd, id);
        result.IndexPath = IndexPathFor(indexDir, id);
        SpanIndex::Found found;
        std::unique_ptr<SpanIndex> old = SpanIndex::Open(result.IndexPath, id, spanShift, &found);
        if (found == SpanIndex::Found::Damaged) {
            SetAsideIndex(result.IndexPath);
            result.SetAside = true;
        }
        // An index of the file as it was: its spans whose bytes are the same
        // stay (a renamed or grown log keeps all but its last span).
        uint64_t keep = 0;
        if (old) keep = old->Fits(id) ? old->Spans() : SpansStillHeld(*old, fd, threads);
        if (old && old->Damaged()) {
            SetAsideIndex(result.IndexPath);
            result.SetAside = true;
            old.reset();
            keep = 0;
        }
        const uint64_t end = CompleteLinesEnd(fd, id.Size);
        if (old && keep == old->Spans() && end == old->IndexedEnd()) {
            ::close(fd);
            if (old->Fits(id)) {
                result.Result = Outcome::UpToDate;
                return result;
            }
            FileIndexing stamped = Restamp(*old, path, id, result.IndexPath);
            // The file must still be what was read.
            FileIdentity now;
            const int again = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            const bool same = again >= 0 && IdentityOf(again, now) && now == id;
            if (again >= 0) ::close(again);
            if (!same && stamped.Result == Outcome::UpToDate) {
                ::unlink(result.IndexPath.c_str());
                stamped.Result = Outcome::Changed;
            }
            return stamped;
        }
        build = PlanSpanBuild(path, id, std::move(old), keep, end, spanShift, UINT64_MAX);
        if (!build) result.Result = Outcome::TooSmall;
    }
    ::close(fd);
    if (!build) return result;

    std::atomic<uint64_t> next{build->From};
    std::atomic<bool> failed{false};
    std::atomic<int> readError{0};
    auto work = [&] {
        OpenedLogFile opened = OpenLogFile(path, id.Size);
        if (!opened.Source || !opened.Source->Positioned()) {
            readError = opened.Trouble.Error;
            failed = true;
            return;
        }
        SignatureBuilder builder(spanShift);
        std::vector<char> buffer;
        for (uint64_t k; (!stop || !stop->load()) && (k = next.fetch_add(1)) < build->To;) {
            SignSpan(*opened.Source, *build, k, builder, buffer);
            done += std::min(build->End, (k + 1) << spanShift) - (k << spanShift);
        }
    };
    RunOnThreads(threads, work);
    if (failed) {
        result.Error = readError.load() ? readError.load() : EIO;
        return result;
    }
    const bool setAside = result.SetAside;
    result = FinishSpanBuild(*build, indexDir);
    result.SetAside = setAside;
    return result;
}

}  // namespace tallyrook
