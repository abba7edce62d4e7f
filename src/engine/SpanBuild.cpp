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
                                         std::unique_ptr<SpanIndex> old, uint64_t end,
                                         unsigned spanShift, uint64_t maxSpans) {
    const uint64_t spanSize = uint64_t{1} << spanShift;
    const uint64_t indexed = old ? old->IndexedEnd() : 0;
    if (end <= indexed || (end >> spanShift) < kMinSpansToIndex || maxSpans == 0) return nullptr;
    auto build = std::make_unique<SpanBuild>();
    build->Path = path;
    build->Identity = id;
    build->SpanShift = spanShift;
    // A short last span is signed again with the lines added after it.
    build->From = indexed >> spanShift;
    const uint64_t to = (end + spanSize - 1) >> spanShift;
    build->To = std::min(to, build->From + maxSpans);
    build->End = build->To == to ? end : build->To << spanShift;
    build->Old = std::move(old);
    build->Signatures.assign(build->Count() * SignatureWords(spanShift), 0);
    build->Times.assign(build->Count(), SpanTimes{});
    build->State = std::make_unique<std::atomic<uint8_t>[]>(build->Count());
    return build;
}

void SignSpan(ByteSource& source, SpanBuild& build, uint64_t k, SignatureBuilder& builder,
              std::vector<char>& buffer) {
    const unsigned shift = build.SpanShift;
    const uint64_t begin = k << shift;
    const uint64_t end = std::min((k + 1) << shift, build.End);
    buffer.resize(kRead);
    SpanTimesReader times;
    uint8_t state = 1;
    for (uint64_t at = begin; at < end && state == 1;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(end - at, kRead));
        if (!ReadWhole(source, buffer.data(), n, at) ||
            std::memchr(buffer.data(), kEndOfFileByte, n)) {
            state = 2;
        } else {
            builder.Add(buffer.data(), n);
            // A UTF-8 byte order mark is no part of the first line's text.
            const size_t mark =
                at == 0 && n >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
            times.Add(buffer.data() + mark, n - mark);
        }
        at += n;
    }
    // The last line runs on past the span to its LF; of its text only the
    // first kMaxLineLength bytes, CRs left out, are ever looked at, and they
    // all lie within that many bytes of the span's end.
    if (state == 1 && end < build.End) {
        size_t plain = 0;
        for (uint64_t at = end; at < build.End;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(build.End - at, 8192));
            if (!ReadWhole(source, buffer.data(), n, at)) {
                state = 2;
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
            if (done) break;
            at += n;
        }
    }
    uint64_t* bits = build.Signatures.data() + (k - build.From) * SignatureWords(shift);
    builder.Finish(bits);
    build.Times[k - build.From] = times.Finish();
    build.State[k - build.From].store(state, std::memory_order_release);
}

uint64_t FinishSpanBuild(SpanBuild& build, const std::string& indexDir) {
    uint64_t signedSpans = 0;
    while (signedSpans < build.Count() &&
           build.State[signedSpans].load(std::memory_order_acquire) == 1)
        ++signedSpans;
    if (signedSpans == 0) return 0;
    const uint64_t to = build.From + signedSpans;
    const uint64_t end = to == build.To ? build.End : to << build.SpanShift;
    const uint64_t indexedBefore = build.Old ? build.Old->IndexedEnd() : 0;
    if (end <= indexedBefore) return 0;

    const int fd = ::open(build.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    // Grown since is fine (lines were only added); anything else is a file
    // that changed under the build.
    FileIdentity now;
    const FileIdentity& then = build.Identity;
    int err = EINVAL;
    if (IdentityOf(fd, now) && SameOrGrown(then, now)) {
        build.Signatures.resize(signedSpans * SignatureWords(build.SpanShift));
        build.Times.resize(signedSpans);
        err = WriteSpanIndex(IndexPathFor(indexDir, then), build.Path, fd, then, build.SpanShift,
                             build.Old.get(), build.From, {build.Signatures, build.Times}, end);
    }
    ::close(fd);
    return err == 0 ? end - indexedBefore : 0;
}

FileIndexing IndexFile(const std::string& path, const std::string& indexDir, unsigned spanShift,
                       unsigned threads, std::atomic<uint64_t>& done) {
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
        result.Error = errno ? errno : EINVAL;
    } else if (HoldsCompressedData(fd)) {
        result.Result = Outcome::Compressed;
    } else {
        std::unique_ptr<SpanIndex> old = SpanIndex::Open(IndexPathFor(indexDir, id), id, spanShift);
        if (old && !old->StillHolds(fd, id)) old.reset();
        const uint64_t end = CompleteLinesEnd(fd, id.Size);
        const uint64_t indexed = old ? old->IndexedEnd() : 0;
        build = PlanSpanBuild(path, id, std::move(old), end, spanShift, UINT64_MAX);
        if (!build)
            result.Result = indexed > 0 && end <= indexed ? Outcome::UpToDate : Outcome::TooSmall;
    }
    ::close(fd);
    if (!build) return result;

    std::atomic<uint64_t> next{build->From};
    std::atomic<bool> failed{false};
    auto work = [&] {
        OpenedLogFile opened = OpenLogFile(path, id.Size);
        if (!opened.Source || !opened.Source->Positioned()) {
            failed = true;
            return;
        }
        SignatureBuilder builder(spanShift);
        std::vector<char> buffer;
        for (uint64_t k; (k = next.fetch_add(1)) < build->To;) {
            SignSpan(*opened.Source, *build, k, builder, buffer);
            done += std::min(build->End, (k + 1) << spanShift) - (k << spanShift);
        }
    };
    RunOnThreads(threads, work);
    result.BytesSigned = failed ? 0 : FinishSpanBuild(*build, indexDir);
    result.Result = result.BytesSigned ? Outcome::Indexed : Outcome::Failed;
    return result;
}

}  // namespace tallyrook
