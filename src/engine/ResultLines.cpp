#include "engine/ResultLines.h"

#include "base/Ascii.h"
#include "base/BlockArena.h"
#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallyrook {

void ResultLines::Append(Segment segment) {
    if (segment.Starts.empty()) return;
    firstLine_.push_back(lineCount_);
    lineCount_ += segment.Starts.size();
    byteCount_ += segment.Size;
    segments_.push_back(std::move(segment));
}

void ResultLines::AppendText(std::string_view text) {
    if (text.empty()) return;
    const bool addEnd = text.back() != '\n';
    Segment seg;
    seg.Size = text.size() + (addEnd ? 1 : 0);
    seg.Bytes.reset(new char[seg.Size]);
    std::memcpy(seg.Bytes.get(), text.data(), text.size());
    if (addEnd) seg.Bytes[seg.Size - 1] = '\n';
    const char* base = seg.Bytes.get();
    for (size_t pos = 0; pos < seg.Size;) {
        seg.Starts.push_back(static_cast<uint32_t>(pos));
        const void* nl = std::memchr(base + pos, '\n', seg.Size - pos);
        pos = static_cast<const char*>(nl) - base + 1;
    }
    Append(std::move(seg));
}

std::string_view ResultLines::Line(size_t index) const {
    if (index >= lineCount_) return {};
    return StoredLine(Ordered() ? order_[index] : index);
}

std::string_view ResultLines::StoredLine(size_t index) const {
    const size_t s =
        std::upper_bound(firstLine_.begin(), firstLine_.end(), index) - firstLine_.begin() - 1;
    const Segment& seg = segments_[s];
    const size_t local = index - firstLine_[s];
    const size_t begin = seg.Starts[local];
    const size_t end = local + 1 < seg.Starts.size() ? seg.Starts[local + 1] : seg.Size;
    return {seg.Bytes.get() + begin, end - begin - 1};
}

bool ResultLines::LoadFile(const std::string& path, ResultLines& out, Problem& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = {ProblemKind::Open, path, errno};
        return false;
    }
    int err = 0;
    const bool ok = LoadFd(fd, out, err);
    ::close(fd);
    if (!ok) problem = {ProblemKind::Read, path, err};
    return ok;
}

bool ResultLines::LoadFd(int fd, ResultLines& out, int& err) {
    struct stat st;
    uint64_t remaining = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // Segments stay below 4 GiB so that 32-bit line starts suffice. Each is
    // read straight into its own memory: no copy of the whole file is made.
    constexpr size_t kSegment = size_t{1} << 30;
    std::string carry;  // the unfinished last line of the segment before
    uint64_t offset = 0;
    bool eof = false;
    while (!eof) {
        const size_t want = static_cast<size_t>(
            std::max<uint64_t>(std::min<uint64_t>(remaining, kSegment), size_t{1} << 16));
        Segment seg;
        seg.Bytes = AllocateBlock(carry.size() + want + 1);
        char* buf = seg.Bytes.get();
        std::memcpy(buf, carry.data(), carry.size());
        size_t len = carry.size();
        carry.clear();
        size_t got = 0;
        while (got < want) {
            const ssize_t n = PreadRetrying(fd, buf + len + got, want - got, offset);
            if (n < 0) {
                err = errno;
                return false;
            }
            offset += static_cast<uint64_t>(n);
            if (n == 0) {
                eof = true;
                break;
            }
            got += static_cast<size_t>(n);
        }
        remaining -= std::min<uint64_t>(remaining, got);
        // Result files hold no CR inside a line: every CR is part of a line end.
        len = RemoveCarriageReturns(buf + len, got) + len;
        if (!eof) {
            const char* last = static_cast<const char*>(memrchr(buf, '\n', len));
            const size_t keep = last ? last - buf + 1 : 0;
            carry.assign(buf + keep, len - keep);
            len = keep;
        } else if (len && buf[len - 1] != '\n') {
            buf[len++] = '\n';
        }
        seg.Size = len;
        for (size_t pos = 0; pos < len;) {
            seg.Starts.push_back(static_cast<uint32_t>(pos));
            pos = static_cast<const char*>(std::memchr(buf + pos, '\n', len - pos)) - buf + 1;
        }
        out.Append(std::move(seg));
    }
    return true;
}

}  // namespace tallyrook
