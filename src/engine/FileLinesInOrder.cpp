#include "engine/FileLinesInOrder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/HugeArray.h"

namespace tallyrook {

namespace {

constexpr size_t kReadBytes = size_t{1} << 20;
// A run starts reading at the file offset of a line found in the first pass;
// one offset is kept for so many lines.
constexpr size_t kLinesPerMark = 1024;

// Reads a file in big preads from a chosen offset and holds the bytes not yet
// used at the front of its buffer, so that a line is always whole in it; the
// buffer grows only for a line longer than half of it.
class FileReader {
  public:
    explicit FileReader(int fd) : fd_(fd), buf_(kReadBytes) {}

    // Reads from offset on, up to limit at most (as if the file ended there).
    void Seek(uint64_t offset, uint64_t limit = std::numeric_limits<uint64_t>::max()) {
        offset_ = offset;
        limit_ = limit;
        begin_ = end_ = 0;
        eof_ = false;
    }
    const char* Data() const { return buf_.data() + begin_; }
    size_t Size() const { return end_ - begin_; }
    void Use(size_t bytes) { begin_ += bytes; }
    // The end of the file was met: nothing more will come.
    bool AtEnd() const { return eof_; }

    // Reads what follows the bytes held; false with errno on failure.
    bool More() {
        const size_t held = Size();
        std::memmove(buf_.data(), Data(), held);
        begin_ = 0;
        end_ = held;
        if (buf_.size() - held < kReadBytes / 2) buf_.resize(held + kReadBytes);
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(buf_.size() - end_, limit_ - std::min(limit_, offset_)));
        for (;;) {
            const ssize_t got =
                want ? ::pread(fd_, buf_.data() + end_, want, static_cast<off_t>(offset_)) : 0;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) eof_ = true;
            offset_ += static_cast<uint64_t>(got);
            end_ += static_cast<size_t>(got);
            return true;
        }
    }
    uint64_t Offset() const { return offset_ - Size(); }  // file offset of Data()

  private:
    int fd_;
    std::vector<char> buf_;
    size_t begin_ = 0, end_ = 0;
    uint64_t offset_ = 0;
    uint64_t limit_ = 0;
    bool eof_ = false;
};

// What the first pass learns of the file's lines.
struct FileLines {
    HugeArray<uint32_t> Lengths;  // of each line as read: without CRs, with '\n'
    std::vector<uint64_t> Marks;  // file offset of every kLinesPerMark-th line
    size_t Count = 0;             // lines found
    uint64_t LastRaw = 0;         // bytes of a last line without line end, or 0
    // Every line ended by LF has no CR (0) or one CR just before its LF (1):
    // then a line's bytes in the file follow from its length alone.
    bool Uniform = true;
    unsigned CrPerLine = 0;
};

enum : unsigned { kShapeLf = 1, kShapeCrLf = 2, kShapeOther = 4 };

// Finds the lines of the file; false with err set, or with Count > n when
// the file holds more lines than n.
bool MeasureLines(FileReader& reader, size_t n, FileLines& lines, int& err) {
    lines.Lengths.resize(n);
    unsigned shapes = 0;
    reader.Seek(0);
    auto addLine = [&](uint64_t length, uint64_t offset) {
        if (length > std::numeric_limits<uint32_t>::max()) {
            err = EFBIG;
            return false;
        }
        if (lines.Count == n) {
            ++lines.Count;
            return false;
        }
        if (lines.Count % kLinesPerMark == 0) lines.Marks.push_back(offset);
        lines.Lengths[lines.Count++] = static_cast<uint32_t>(length);
        return true;
    };
    for (;;) {
        if (!reader.More()) {
            err = errno;
            return false;
        }
        const char* const data = reader.Data();
        const char* const end = data + reader.Size();
        const char* p = data;
        // The next CR at or after p; CRs are rare inside lines, so each is
        // found once rather than every line being searched for them.
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
        if (!cr) cr = end;
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            if (!nl) break;
            size_t crs = 0;
            while (cr < nl) {
                ++crs;
                cr = static_cast<const char*>(std::memchr(cr + 1, '\r', end - cr - 1));
                if (!cr) cr = end;
            }
            shapes |= crs == 0 ? kShapeLf : crs == 1 && nl[-1] == '\r' ? kShapeCrLf : kShapeOther;
            if (!addLine(static_cast<uint64_t>(nl - p) - crs + 1, reader.Offset() + (p - data)))
                return false;
            p = nl + 1;
        }
        reader.Use(p - data);
        if (reader.AtEnd()) break;
    }
    // Bytes after the last LF make a line unless they are all CRs.
    const size_t tail = reader.Size();
    const size_t tailCrs = std::count(reader.Data(), reader.Data() + tail, '\r');
    if (tail > tailCrs) {
        if (!addLine(tail - tailCrs + 1, reader.Offset())) return false;
        lines.LastRaw = tail;
    }
    lines.Uniform = shapes == 0 || shapes == kShapeLf || shapes == kShapeCrLf;
    lines.CrPerLine = shapes == kShapeCrLf ? 1 : 0;
    return true;
}

// Copies src without its CRs into dst, which takes exactly want bytes; false
// when they do not come to want.
bool CopyWithoutCr(char* dst, size_t want, const char* src, size_t size) {
    const char* const end = src + size;
    size_t put = 0;
    while (src < end) {
        const char* cr = static_cast<const char*>(std::memchr(src, '\r', end - src));
        const char* stop = cr ? cr : end;
        const size_t part = stop - src;
        if (part > want - put) return false;
        std::memcpy(dst + put, src, part);
        put += part;
        src = cr ? cr + 1 : end;
    }
    return put == want;
}

// One window of output positions [first, first + count): where each goes in
// text, and the span of lines (in file order) they come from.
struct Window {
    size_t First = 0;
    std::vector<uint32_t> Starts;
    size_t Bytes = 0;
    uint32_t MinLine = 0, MaxLine = 0;
};

// Copies the lines of the window into text by one read of the part of the
// file from its first line to its last; false with err set.
template <bool Uniform>
bool FillWindow(FileReader& reader, const FileLines& lines, const HugeArray<uint32_t>& position,
                const Window& window, char* text, int& err) {
    const size_t lastLine = lines.Count - 1;
    const uint32_t crs = lines.CrPerLine;
    // The lines lie between the marks before the first and after the last.
    size_t line = window.MinLine / kLinesPerMark * kLinesPerMark;
    const size_t endMark = window.MaxLine / kLinesPerMark + 1;
    reader.Seek(
        lines.Marks[window.MinLine / kLinesPerMark],
        endMark < lines.Marks.size() ? lines.Marks[endMark] : std::numeric_limits<uint64_t>::max());
    // Positions are stored plus one; below the window they wrap to large.
    const uint32_t base = static_cast<uint32_t>(window.First) + 1;
    const size_t count = window.Starts.size();
    while (line <= window.MaxLine) {
        if (!reader.More()) {
            err = errno;
            return false;
        }
        const char* const data = reader.Data();
        const char* const end = data + reader.Size();
        const char* p = data;
        for (; line <= window.MaxLine; ++line) {
            const size_t length = lines.Lengths[line];
            size_t content, raw;  // bytes of the line in the file, without and with its end
            if (line == lastLine && lines.LastRaw) {
                content = raw = lines.LastRaw;
                if (static_cast<size_t>(end - p) < raw) break;
            } else if (Uniform) {
                raw = length + crs;
                content = length - 1;
                if (static_cast<size_t>(end - p) < raw) break;
            } else {
                const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
                if (!nl) break;
                content = nl - p;
                raw = content + 1;
            }
            const uint32_t slot = position[line] - base;
            if (slot < count) {
                char* dst = text + window.Starts[slot];
                if (Uniform && raw != content) {
                    // The line must still end where the first pass found its end.
                    if (p[raw - 1] != '\n' || (crs && p[content] != '\r')) {
                        err = EIO;
                        return false;
                    }
                    std::memcpy(dst, p, content);
                } else if (!CopyWithoutCr(dst, length - 1, p, content)) {
                    err = EIO;
                    return false;
                }
                dst[length - 1] = '\n';
            }
            p += raw;
        }
        reader.Use(p - data);
        if (line <= window.MaxLine && reader.AtEnd()) {
            err = EIO;  // the file is shorter than its lines were
            return false;
        }
    }
    return true;
}

}  // namespace

GatherResult GatherFileLinesInOrder(int fd, const uint32_t* order, size_t n, size_t windowBytes,
                                    const LineRunVisit& visit, int& err) {
    if (n >= std::numeric_limits<uint32_t>::max()) return GatherResult::LineCountDiffers;
    windowBytes = std::min<size_t>(windowBytes, std::numeric_limits<uint32_t>::max());
    FileReader reader(fd);
    FileLines lines;
    if (!MeasureLines(reader, n, lines, err))
        return lines.Count > n ? GatherResult::LineCountDiffers : GatherResult::ReadError;
    if (lines.Count != n) return GatherResult::LineCountDiffers;

    // The output position of each line, plus one: 0 (what fresh memory
    // holds) marks a line not placed yet, so that an order naming a line
    // twice is seen.
    HugeArray<uint32_t> position(n);
    for (size_t p = 0; p < n; ++p) {
        const uint32_t line = order[p];
        if (line >= n || position[line]) return GatherResult::LineCountDiffers;
        position[line] = static_cast<uint32_t>(p) + 1;
    }

    Window window;
    std::unique_ptr<char[]> text;
    size_t textCapacity = 0;
    while (window.First < n) {
        window.Starts.clear();
        window.Bytes = 0;
        window.MinLine = std::numeric_limits<uint32_t>::max();
        window.MaxLine = 0;
        for (size_t p = window.First; p < n; ++p) {
            const uint32_t line = order[p];
            const size_t length = lines.Lengths[line];
            if (p > window.First && window.Bytes + length > windowBytes) break;
            window.Starts.push_back(static_cast<uint32_t>(window.Bytes));
            window.Bytes += length;
            window.MinLine = std::min(window.MinLine, line);
            window.MaxLine = std::max(window.MaxLine, line);
        }
        if (window.Bytes > textCapacity) {
            text.reset();
            text.reset(new char[window.Bytes]);
            textCapacity = window.Bytes;
        }
        const bool filled =
            lines.Uniform ? FillWindow<true>(reader, lines, position, window, text.get(), err)
                          : FillWindow<false>(reader, lines, position, window, text.get(), err);
        if (!filled) return GatherResult::ReadError;
        if (!visit(text.get(), window.Bytes, window.Starts.data(), window.Starts.size()))
            return GatherResult::Stopped;
        window.First += window.Starts.size();
    }
    return GatherResult::Done;
}

}  // namespace tallyrook
