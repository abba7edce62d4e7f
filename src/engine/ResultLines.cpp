#include "engine/ResultLines.h"

#include <fcntl.h>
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
    const size_t s =
        std::upper_bound(firstLine_.begin(), firstLine_.end(), index) - firstLine_.begin() - 1;
    const Segment& seg = segments_[s];
    const size_t local = index - firstLine_[s];
    const size_t begin = seg.Starts[local];
    const size_t end = local + 1 < seg.Starts.size() ? seg.Starts[local + 1] : seg.Size;
    return {seg.Bytes.get() + begin, end - begin - 1};
}

bool ResultLines::LoadFile(const std::string& path, ResultLines& out, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // Segments stay below 4 GiB so that 32-bit line starts suffice.
    constexpr size_t kSegment = size_t{1} << 30;
    std::string pending;
    std::vector<char> block(size_t{1} << 20);
    std::string text;
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "Cannot read " + path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        // Result files hold no CR inside a line: every CR is part of a line end.
        const char* p = block.data();
        const char* end = p + n;
        while (p < end) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
            const char* stop = cr ? cr : end;
            text.append(p, stop);
            p = cr ? cr + 1 : end;
        }
        if (text.size() >= kSegment) {
            const size_t cut = text.rfind('\n');
            if (cut != std::string::npos) {
                out.AppendText(std::string_view(text).substr(0, cut + 1));
                text.erase(0, cut + 1);
            }
        }
    }
    ::close(fd);
    if (ok) out.AppendText(text);
    return ok;
}

}  // namespace tallyrook
