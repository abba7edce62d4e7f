/*
 * Tells a file's code page by reading blocks until one holds a non-ASCII byte, then judging a
 * sample that starts there. CodePagesOfFiles goes through the paths with CodePageOfFile, which
 * opens the source, sets how far to look and leaves the reading to CodePageOfSource. Files that do
 * not open, or show no such byte within the look, come out as UTF-8.
 */
#include "sources/FilePage.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "sources/LogFile.h"
#include "sources/NamedStreams.h"

namespace tallyrook {
namespace {

// Reads up to n bytes, on through short reads; fewer only at the end or on
// an error.
size_t ReadFull(ByteSource& source, char* buf, size_t n, uint64_t& pos) {
    size_t have = 0;
    while (have < n) {
        const ssize_t got = source.ReadNext(buf + have, n - have, pos);
        // An error ends the loop like the end of data, so callers see just a short count.
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    return have;
}

}  // namespace

CodePageId CodePageOfSource(ByteSource& source, CodePageId legacy, uint64_t look) {
    // Big reads; the sample after a first non-ASCII byte near a block's end
    // still fits behind it.
    constexpr size_t kBlock = size_t{1} << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock + kPageSampleSize]);
    char* const buf = buffer.get();
    uint64_t pos = 0;
    uint64_t looked = 0;
    while (looked < look) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, look - looked));
        const size_t got = ReadFull(source, buf, want, pos);
        const size_t first = FirstNonAscii(std::string_view(buf, got));
        if (first < got) {
            size_t have = got - first;
            std::memmove(buf, buf + first, have);
            // Says whether the sample may stop inside a character. With 10,000 bytes left in the
            // block, 55,536 more are asked for; if fewer come, the data ends there and its last
            // sequence is not cut by the sample.
            bool cut = true;
            if (have < kPageSampleSize) {
                const size_t more = kPageSampleSize - have;
                const size_t extra = got < want ? 0 : ReadFull(source, buf + have, more, pos);
                have += extra;
                cut = extra == more;
            }
            have = std::min(have, kPageSampleSize);
            return CodePageForSample(std::string_view(buf, have), legacy, cut);
        }
        if (got < want) break;  // the end: all ASCII
        looked += got;
    }
    return CodePageId::Utf8;
}

CodePageId CodePageOfFile(const std::string& path, CodePageId legacy) {
    OpenedLogFile opened;
    if (IsNamedStream(path)) {
        opened = LookAtLogFile(path);  // kept for the scan
    } else {
        const LogFileInfo info = InspectLogFile(path);
        if (info.State != FileStatus::Found) return CodePageId::Utf8;
        opened = OpenLogFile(path, info.Size);
    }
    if (!opened.Source) return CodePageId::Utf8;
    const uint64_t look = opened.Source->Positioned() ? kFilePageLook : kStreamPageLook;
    return CodePageOfSource(*opened.Source, legacy, look);
}

std::vector<CodePageId> CodePagesOfFiles(const std::vector<std::string>& files, CodePageId legacy,
                                         const std::atomic<bool>* cancel) {
    // Filled beforehand, so empty names and files left after a cancel keep UTF-8, and pages[i]
    // still belongs to files[i].
    std::vector<CodePageId> pages(files.size(), CodePageId::Utf8);
    for (size_t i = 0; i < files.size(); ++i) {
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
        if (!files[i].empty()) pages[i] = CodePageOfFile(files[i], legacy);
    }
    return pages;
}

}  // namespace tallyrook
