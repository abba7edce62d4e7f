/*
 * Opening a file maps it read-only and scans it once with ordinary reads to record where its lines
 * start. The index ends with an extra entry for the end of the text, so a line is the stretch
 * between two neighbouring entries, less its line end. Views returned by the source point into the
 * mapping and are valid only while the source lives.
 */
#include "ui/view/FileLineSource.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/FileIO.h"

namespace tallyrook::ui {

std::shared_ptr<FileLineSource> FileLineSource::Open(int fd, int& err) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        return nullptr;
    }
    std::shared_ptr<FileLineSource> source(new FileLineSource());
    source->size_ = static_cast<size_t>(st.st_size);
    // A mapping of length zero is refused by the system, so an empty file leaves bytes_ null; its
    // index is then the single entry 0, which makes zero lines.
    if (source->size_ > 0) {
        void* map = ::mmap(nullptr, source->size_, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            err = errno;
            return nullptr;
        }
        ::madvise(map, source->size_, MADV_RANDOM);
        // Set only once the mapping has succeeded: on a later failed read, dropping the source
        // unmaps it through the destructor.
        source->bytes_ = static_cast<const char*>(map);
    }
    // The lines are indexed through one reused buffer, not through the map:
    // only the lines painted later bring pages of the file into memory.
    std::vector<uint64_t>& starts = source->starts_;
    const uint64_t size = source->size_;
    if (size > 0) starts.push_back(0);
    std::vector<char> block(size_t{1} << 20);
    uint64_t lineStart = 0;
    for (uint64_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
        const ssize_t got = PreadRetrying(fd, block.data(), want, at);
        if (got <= 0) {
            // A read of nothing before the expected size means the file has become shorter; errno
            // is not set then, so EIO stands in.
            err = got < 0 ? errno : EIO;
            return nullptr;
        }
        const char* p = block.data();
        const char* end = p + got;
        while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
            const uint64_t next = at + static_cast<uint64_t>(nl - block.data()) + 1;
            source->longest_ = std::max<size_t>(source->longest_, next - lineStart);
            // A line end that closes the file starts no further line: "a\nb\n" gives starts 0 and
            // 2, then the end 4, so two lines.
            if (next < size) starts.push_back(next);
            lineStart = next;
            p = nl + 1;
        }
        // A read may return less than was asked for, so the position moves by what came; lineStart
        // carries a line over into the next block.
        at += static_cast<uint64_t>(got);
    }
    if (lineStart < size) source->longest_ = std::max<size_t>(source->longest_, size - lineStart);
    starts.push_back(size);
    return source;
}

FileLineSource::~FileLineSource() {
    if (bytes_) ::munmap(const_cast<char*>(bytes_), size_);
}

void FileLineSource::releasePages() const {
    if (bytes_) ::madvise(const_cast<char*>(bytes_), size_, MADV_DONTNEED);
}

// The index must be below lineCount(). The LF goes first, then a CR before it: "ab\r\n" shrinks
// from 4 bytes to 3 and then to 2.
std::string_view FileLineSource::line(size_t index) const {
    const char* b = bytes_ + starts_[index];
    size_t n = starts_[index + 1] - starts_[index];
    if (n && b[n - 1] == '\n') --n;
    if (n && b[n - 1] == '\r') --n;
    return std::string_view(b, n);
}

}  // namespace tallyrook::ui
