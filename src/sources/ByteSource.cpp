/*
 * Reads an open descriptor through retrying calls, either at a given offset or onward from its
 * current position, and closes it on destruction.
 */
#include "sources/ByteSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/FileIO.h"

namespace tallyrook {

FdSource::FdSource(int fd, bool positioned, uint64_t listedSize)
    : fd_(fd), positioned_(positioned), listedSize_(listedSize) {}

FdSource::~FdSource() {
    if (fd_ >= 0) ::close(fd_);
}

ssize_t FdSource::ReadAt(char* buf, size_t n, uint64_t offset) {
    return PreadRetrying(fd_, buf, n, offset);
}

ssize_t FdSource::Read(char* buf, size_t n) {
    return ReadRetrying(fd_, buf, n);
}

uint64_t FdSource::SizeNow() const {
    // For a stream such as a pipe, st_size does not tell the length.
    if (!positioned_) return kUnknownSize;
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : kUnknownSize;
}

}  // namespace tallyrook
