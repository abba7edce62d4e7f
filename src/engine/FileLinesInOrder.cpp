#include "engine/FileLinesInOrder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Ascii.h"
#include "base/FileIO.h"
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

    // Reads what follows the bytes held; false with err set on failure.
    bool More(int& err) {
        const size_t held = Size();
        std::memmove(buf_.data(), Data(), held);
        begin_ = 0;
        end_ = held;
        if (buf_.size() - held < kReadBytes / 2) buf_.resize(held + kReadBytes);
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(buf_.size() - end_, limit_ - std::min(limit_, offset_)));
        for (;;) {
            const ssize_t got = want ? PreadRetrying(fd_, buf_.data() + end_, want, offset_) : 0;
            if (got < 0) {
                err = errno;
                return false;
            }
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

constexpr uint32_t kNotInWindow = std::numeric_limits<uint32_t>::max();

// A line of the file: its length as read (without CRs, with '\n') and, while
// the window being filled holds it, its offset there. Both lie together so
// that laying out a window touches one place for each of its lines, and
// filling it reads these in file order instead of looking up positions.
struct LineRecord {
    uint32_t Length;
    uint32_t Place;  // kNotInWindow outside the window being filled
};

// What the first pass learns of the file's lines.
struct FileLines {
    HugeArray<LineRecord> Records;
    std::vector<uint64_t> Marks;  // file offset of every kLinesPerMark-th line
    size_t Count = 0;             // lines found
    uint64_t Bytes = 0;           // of all lines as read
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
    lines.Records.resize(n);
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
        lines.Records[lines.Count++] = {static_cast<uint32_t>(length), kNotInWindow};
        lines.Bytes += length;
        return true;
    };
    for (;;) {
        if (!reader.More(err)) return false;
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

// Takes the positions from window.First on while their lines fit in
// windowBytes (at least one), and gives each of those lines its place.
void LayOutWindow(const uint32_t* order, size_t n, size_t windowBytes, FileLines& lines,
                  Window& window) {
    window.Starts.clear();
    window.Bytes = 0;
    window.MinLine = std::numeric_limits<uint32_t>::max();
    window.MaxLine = 0;
    for (size_t p = window.First; p < n; ++p) {
        const uint32_t line = order[p];
        LineRecord& record = lines.Records[line];
        if (p > window.First && window.Bytes + record.Length > windowBytes) break;
        record.Place = static_cast<uint32_t>(window.Bytes);
        window.Starts.push_back(record.Place);
        window.Bytes += record.Length;
        window.MinLine = std::min(window.MinLine, line);
        window.MaxLine = std::max(window.MaxLine, line);
    }
}

// Copies the lines of the window into text by one read of the part of the
// file from its first line to its last; false with err set.
template <bool Uniform>
bool FillWindow(FileReader& reader, FileLines& lines, const Window& window, char* text, int& err) {
    const size_t lastLine = lines.Count - 1;
    const uint32_t crs = lines.CrPerLine;
    // The lines lie between the marks before the first and after the last.
    size_t line = window.MinLine / kLinesPerMark * kLinesPerMark;
    const size_t endMark = window.MaxLine / kLinesPerMark + 1;
    reader.Seek(
        lines.Marks[window.MinLine / kLinesPerMark],
        endMark < lines.Marks.size() ? lines.Marks[endMark] : std::numeric_limits<uint64_t>::max());
    while (line <= window.MaxLine) {
        if (!reader.More(err)) return false;
        const char* const data = reader.Data();
        const char* const end = data + reader.Size();
        const char* p = data;
        for (; line <= window.MaxLine; ++line) {
            LineRecord& record = lines.Records[line];
            const size_t length = record.Length;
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
            if (record.Place != kNotInWindow) {
                char* dst = text + record.Place;
                record.Place = kNotInWindow;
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

// Whether order names each of the lines 0..n once.
bool IsOrderOfAll(const uint32_t* order, size_t n) {
    std::vector<uint64_t> seen((n + 63) / 64);
    for (size_t p = 0; p < n; ++p) {
        const uint32_t line = order[p];
        const uint64_t bit = uint64_t{1} << (line % 64);
        if (line >= n || (seen[line / 64] & bit)) return false;
        seen[line / 64] |= bit;
    }
    return true;
}

}  // namespace

GatherResult GatherFileLinesInOrder(int fd, const uint32_t* order, size_t n, size_t windowBytes,
                                    const LineRunVisit& visit, int& err) {
    // A place in a window is below windowBytes, so never kNotInWindow.
    windowBytes = std::min<size_t>(windowBytes, kNotInWindow);
    if (n > kNotInWindow || !IsOrderOfAll(order, n)) return GatherResult::LineCountDiffers;
    FileReader reader(fd);
    FileLines lines;
    if (!MeasureLines(reader, n, lines, err))
        return lines.Count > n ? GatherResult::LineCountDiffers : GatherResult::ReadError;
    if (lines.Count != n) return GatherResult::LineCountDiffers;

    Window window;
    // Big pages: the lines land all over the window, and fewer pages mean
    // fewer misses of the address cache. Sized once for the largest window
    // there can be, unless a single line is larger.
    HugeArray<char> text;
    text.resize(std::min<uint64_t>(windowBytes, lines.Bytes));
    while (window.First < n) {
        LayOutWindow(order, n, windowBytes, lines, window);
        if (window.Bytes > text.size()) text.resize(window.Bytes);
        const bool filled = lines.Uniform
                                ? FillWindow<true>(reader, lines, window, text.data(), err)
                                : FillWindow<false>(reader, lines, window, text.data(), err);
        if (!filled) return GatherResult::ReadError;
        if (!visit(text.data(), window.Bytes, window.Starts.data(), window.Starts.size()))
            return GatherResult::Stopped;
        window.First += window.Starts.size();
    }
    return GatherResult::Done;
}

GatherResult ReadFileLines(int fd, size_t windowBytes, const LineRunVisit& visit, int& err) {
    const size_t window = std::max<size_t>(windowBytes, 2);
    // No bigger than the file needs: a big window over a small file would
    // have fresh memory zeroed for nothing. A file grown since is read in
    // more turns of the buffer.
    struct stat st;
    const uint64_t need = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : window;
    std::vector<char> buf(std::min<uint64_t>(window, std::max<uint64_t>(need, 4096)) +
                          1);  // and one byte for a last '\n'
    std::vector<uint32_t> starts;
    size_t held = 0;  // bytes at the front of buf not yet handed out: part of a line
    uint64_t offset = 0;
    for (bool eof = false; !eof;) {
        if (held == buf.size() - 1) {
            // A line longer than the buffer: it grows to hold the line whole.
            if (buf.size() > std::numeric_limits<uint32_t>::max()) {
                err = EFBIG;
                return GatherResult::ReadError;
            }
            buf.resize(2 * buf.size());
        }
        const ssize_t got = PreadRetrying(fd, buf.data() + held, buf.size() - 1 - held, offset);
        if (got < 0) {
            err = errno;
            return GatherResult::ReadError;
        }
        eof = got == 0;
        offset += static_cast<uint64_t>(got);
        // Result files hold no CR inside a line: every CR is part of a line end.
        size_t size = held + RemoveCarriageReturns(buf.data() + held, static_cast<size_t>(got));
        if (eof && size > 0 && buf[size - 1] != '\n') buf[size++] = '\n';
        const char* last = static_cast<const char*>(memrchr(buf.data(), '\n', size));
        const size_t whole = last ? last - buf.data() + 1 : 0;
        // Runs of at most `window` bytes, or one longer line: after a long
        // line the buffer is bigger than a run may be.
        size_t run = 0;
        starts.clear();
        for (size_t pos = 0; pos < whole;) {
            const size_t end =
                static_cast<const char*>(std::memchr(buf.data() + pos, '\n', whole - pos)) -
                buf.data() + 1;
            if (!starts.empty() && end - run > window) {
                if (!visit(buf.data() + run, pos - run, starts.data(), starts.size()))
                    return GatherResult::Stopped;
                starts.clear();
                run = pos;
            }
            starts.push_back(static_cast<uint32_t>(pos - run));
            pos = end;
        }
        if (!starts.empty() && !visit(buf.data() + run, whole - run, starts.data(), starts.size()))
            return GatherResult::Stopped;
        held = size - whole;
        std::memmove(buf.data(), buf.data() + whole, held);
    }
    return GatherResult::Done;
}

}  // namespace tallyrook
