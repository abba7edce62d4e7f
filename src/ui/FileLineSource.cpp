/*
 * Maps a file read-only and indexes its lines, so that a line is handed out as a view into the
 * mapping, without a copy. Open records where each line starts, and line() cuts the text between
 * two neighbouring starts. The views are valid only while the source lives, as its destructor
 * unmaps the bytes.
 */
#include "ui/FileLineSource.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallyrook::ui {

std::shared_ptr<FileLineSource> FileLineSource::Open(int fd, int& err) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        return nullptr;
    }
    std::shared_ptr<FileLineSource> source(new FileLineSource());
    source->size_ = static_cast<size_t>(st.st_size);
    // mmap refuses a length of 0, so an empty file stays unmapped and has no lines.
    if (source->size_ > 0) {
        void* map = ::mmap(nullptr, source->size_, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            err = errno;
            return nullptr;
        }
        ::madvise(map, source->size_, MADV_SEQUENTIAL);
        source->bytes_ = static_cast<const char*>(map);
    }
    // One pass to index the lines; afterwards only painted lines are touched.
    const char* p = source->bytes_;
    const char* end = p + source->size_;
    std::vector<uint64_t>& starts = source->starts_;
    while (p < end) {
        starts.push_back(static_cast<uint64_t>(p - source->bytes_));
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* next = nl ? nl + 1 : end;
        source->longest_ = std::max<size_t>(source->longest_, next - p);
        p = next;
    }
    // The closing entry gives the last line its end: "ab\r\ncd" yields 0, 4, 6, two lines, with
    // longest_ 4 as line ends count.
    starts.push_back(source->size_);
    if (source->bytes_) ::madvise(const_cast<char*>(source->bytes_), source->size_, MADV_RANDOM);
    return source;
}

FileLineSource::~FileLineSource() {
    if (bytes_) ::munmap(const_cast<char*>(bytes_), size_);
}

std::string_view FileLineSource::line(size_t index) const {
    const char* b = bytes_ + starts_[index];
    // Needs index + 1 to be within starts_; nothing checks it here.
    size_t n = starts_[index + 1] - starts_[index];
    if (n && b[n - 1] == '\n') --n;
    if (n && b[n - 1] == '\r') --n;
    return std::string_view(b, n);
}

}  // namespace tallyrook::ui
