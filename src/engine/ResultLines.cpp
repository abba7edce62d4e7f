/*
 * Builds a result from segments of text and finds any line in it by number. Loaded files and
 * copied text both end in Append, which keeps the segment list, the first line numbers and the
 * totals in step. A lookup goes from reading order to stored order, then to a segment and an
 * offset in it. An order must be set after the last append, since appending does not extend it.
 */
#include "engine/ResultLines.h"

#include "base/BlockArena.h"
#include "engine/FileLinesInOrder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallyrook {

void ResultLines::Append(Segment segment) {
    // A segment without lines is dropped, bytes included, so firstLine_ rises strictly.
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
        // nl is never null here: the segment's last byte is '\n'.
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
    // Kept apart from errno, which close() may overwrite before the problem is filled in.
    int err = 0;
    const bool ok = LoadFd(fd, out, err);
    ::close(fd);
    if (!ok) problem = {ProblemKind::Read, path, err};
    return ok;
}

// On failure, runs appended before it stay in `out`.
bool ResultLines::LoadFd(int fd, ResultLines& out, int& err) {
    // Each run of lines becomes a segment of its own: segments stay far below
    // the 4 GiB that 32-bit line starts reach, and the window is reused.
    constexpr size_t kWindow = size_t{64} << 20;
    const GatherResult read = ReadFileLines(
        fd, kWindow,
        [&out](const char* text, size_t size, const uint32_t* starts, size_t count) {
            Segment seg;
            seg.Bytes = AllocateBlock(size);
            std::memcpy(seg.Bytes.get(), text, size);
            seg.Size = size;
            seg.Starts.assign(starts, starts + count);
            out.Append(std::move(seg));
            return true;
        },
        err);
    return read == GatherResult::Done;
}

}  // namespace tallyrook
