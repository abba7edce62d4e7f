#pragma once
// File input and output shared by every layer: reads that outlast signals,
// writing everything, buffered writing (optionally turning LF line ends into
// CR LF), replacing a file atomically, reading a whole file, and making
// folders. Failures come back as error numbers.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteBuffer.h"
#include "base/Problem.h"

namespace tallyrook {

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);
// The path without slashes at its end; "/" stays "/".
std::string WithoutTrailingSlashes(std::string path);
// Whether a regular file, or a folder, is there now (links followed).
bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);

// read(2) and pread(2), read again when a signal cut them short: a count, 0 at
// the end, or -1 with errno set (never EINTR).
ssize_t ReadRetrying(int fd, char* buf, size_t n);
ssize_t PreadRetrying(int fd, char* buf, size_t n, uint64_t offset);

// Writes all of [data, data + n) to fd; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t n);

// Collects output in a large buffer and writes it in big pieces.
class BufferedWriter {
  public:
    explicit BufferedWriter(int fd = -1) : fd_(fd) {}
    void Reset(int fd) {
        fd_ = fd;
        buffer_.clear();
        error_ = 0;
    }

    bool Put(std::string_view bytes);
    // LF-ended lines, written with CR LF line ends.
    bool PutCrLfLines(const char* data, size_t n);
    bool Flush();
    int Error() const { return error_; }  // errno of the first failed write

  private:
    static constexpr size_t kFlushAt = size_t{1} << 20;
    bool FlushIfFull() { return buffer_.size() < kFlushAt || Flush(); }

    int fd_;
    int error_ = 0;
    ByteBuffer buffer_;
};

// A new file written beside `path` under a fresh hidden name and renamed over
// `path` once complete, flushed to the disk first. Until Commit succeeds the
// file at `path` is untouched; an AtomicFile dropped before that removes its
// partial file. The new file keeps the permission bits of the one it replaces.
class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { Abandon(); }

    // 0, or the errno of creating the new file (nothing was written).
    int Create(const std::string& path);
    BufferedWriter& Out() { return out_; }
    // Writes bytes over what Out() wrote at offset (a header known last);
    // 0 or the errno of the failed write.
    int PutAt(uint64_t offset, std::string_view bytes);
    // 0, or the errno of the failed write, flush, close or rename; the
    // partial file is removed then.
    int Commit();

  private:
    void Abandon();

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    BufferedWriter out_;
};

// Creates or replaces `path` with `bytes` through an AtomicFile. `failedToCreate`
// tells which stage failed: creating the new file, or writing it out.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes, bool& failedToCreate);

struct WholeFile {
    FileStatus State = FileStatus::Missing;
    std::string Bytes;
    // When failed: Read with its errno, or NotRegular for a FIFO, socket or
    // device, which is never read.
    Problem Trouble;
};

// Missing covers a path where no file exists (also when a folder on the way
// is missing). Only a regular file is read, so a read never waits for a
// writer or runs on without end; a folder fails with EISDIR.
WholeFile ReadRegularFile(const std::string& path);

// Makes the folder at `path` and every missing folder above it, each new one
// with mode 0700 (less the umask). True when `path` is a folder at the end,
// whether made here or already there.
bool MakeFolders(const std::string& path);

}  // namespace tallyrook
