/*
 * Wraps the POSIX file calls so that callers get complete reads and writes, with failures reported
 * as errno values. Output goes through a buffer whose first error sticks, so a caller may write
 * many pieces and check once at the end. A file is replaced by filling a temporary one in the same
 * folder, then flushing, syncing, closing and renaming it, in that order; a failure on the way
 * removes the temporary file. Reading a whole file sorts the outcome into missing, failed with a
 * problem, or found.
 */
#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tallyrook {
namespace {

// The mode a new file at `path` gets: that of the file it replaces, else the
// default for a new file under the umask.
mode_t NewFileMode(const std::string& path) {
    struct stat st;
    // The mask drops the file type bits that st_mode also holds and keeps the permissions with
    // setuid, setgid and sticky.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    return 0666 & ~mask;
}

// Makes a rename durable. Best effort: some file systems cannot sync a
// folder, and the file itself is already on the disk.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fsync(fd) != 0) {
        // Nothing more to do: the content is in place.
    }
    ::close(fd);
}

}  // namespace

std::string FolderOf(const std::string& path) {
    // "logs/a.txt" gives "logs", and "/a.txt" has its slash at 0, where the plain cut would give
    // an empty string, hence "/".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ssize_t ReadRetrying(int fd, char* buf, size_t n) {
    ssize_t got;
    do {
        got = ::read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Leaves the descriptor's file position alone. As with read, a count below n is handed back as it
// is, so a caller that needs all n bytes has to loop.
ssize_t PreadRetrying(int fd, char* buf, size_t n, uint64_t offset) {
    ssize_t got;
    do {
        got = ::pread(fd, buf, n, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

// A write may take only part of the data: if 4 of 10 bytes go out, the loop goes on with the other
// 6. After a failure, some of the bytes may already be in the file.
bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool BufferedWriter::Put(std::string_view bytes) {
    if (error_) return false;
    // A piece of 1 MiB or more skips the buffer and its copy. What is buffered must go out first,
    // or the bytes would land in the wrong order.
    if (bytes.size() >= kFlushAt) {
        if (!Flush()) return false;
        if (WriteAll(fd_, bytes.data(), bytes.size())) return true;
        error_ = errno;
        return false;
    }
    buffer_.Append(bytes.data(), bytes.size());
    return FlushIfFull();
}

// A last line without LF gets CR LF too: "ab\ncd" becomes "ab\r\ncd\r\n". A CR already in front of
// an LF is copied like any other byte.
bool BufferedWriter::PutCrLfLines(const char* data, size_t n) {
    if (error_) return false;
    const char* end = data + n;
    while (data < end) {
        const char* nl = static_cast<const char*>(std::memchr(data, '\n', end - data));
        const size_t len = (nl ? nl : end) - data;
        char* dst = buffer_.Reserve(len + 2);
        std::memcpy(dst, data, len);
        dst[len] = '\r';
        dst[len + 1] = '\n';
        buffer_.Grow(len + 2);
        data += len + 1;
        if (!FlushIfFull()) return false;
    }
    return true;
}

bool BufferedWriter::Flush() {
    if (error_) return false;
    const bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
    if (!ok) error_ = errno;
    // Cleared after a failure too: part of it may have been written, and the error now set refuses
    // further output until Reset.
    buffer_.clear();
    return ok;
}

int AtomicFile::Create(const std::string& path) {
    Abandon();
    path_ = path;
    const size_t slash = path.rfind('/');
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // "logs/a.txt" the template is "logs/.a.txt.XXXXXX", and mkostemp fills in the X's in place.
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temp_ = dir + "." + name + ".XXXXXX";
    // mkostemp creates the file exclusively under a fresh name: a name left
    // behind by a crash is never reused.
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        // Without a name, Abandon has nothing to unlink.
        temp_.clear();
        return err;
    }
    if (::fchmod(fd_, NewFileMode(path)) != 0) {
        // Not fatal: the file keeps the private mode it was made with.
    }
    out_.Reset(fd_);
    return 0;
}

// Keeps the first error and skips the sync and rename after it, but closes the file in every case.
// Syncing before the rename keeps a crash from leaving the final name on content that never
// reached the disk.
int AtomicFile::Commit() {
    int err = 0;
    if (!out_.Flush()) err = out_.Error();
    if (err == 0 && ::fsync(fd_) != 0) err = errno;
    if (::close(fd_) != 0 && err == 0) err = errno;
    // Marked closed at once, so that Abandon does not close the same number again, which might by
    // then belong to another file.
    fd_ = -1;
    if (err == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) err = errno;
    if (err != 0) {
        Abandon();
        return err;
    }
    // The name is gone after the rename; clearing it keeps the destructor from unlinking it.
    temp_.clear();
    SyncFolder(FolderOf(path_));
    return 0;
}

int AtomicFile::PutAt(uint64_t offset, std::string_view bytes) {
    // The bytes to be overwritten may still be in the buffer, and a later flush would put them
    // after the patch. pwrite does not move the file position, so later output still goes on at
    // the end.
    if (!out_.Flush()) return out_.Error();
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as EIO, since retrying it could loop forever.
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes, bool& failedToCreate) {
    AtomicFile file;
    failedToCreate = false;
    if (const int err = file.Create(path)) {
        failedToCreate = true;
        return err;
    }
    // The result can be ignored: a failed write stays recorded in the writer, and Commit returns
    // it.
    file.Out().Put(bytes);
    return file.Commit();
}

WholeFile ReadRegularFile(const std::string& path) {
    WholeFile result;
    // Not blocking: opening a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;
        result.State = FileStatus::Failed;
        result.Trouble = {ProblemKind::Open, path, errno};
        return result;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer is about the very file that is read
    // below.
    const int statError = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.State = FileStatus::Failed;
        const int error = statError ? statError : S_ISDIR(info.st_mode) ? EISDIR : 0;
        // An error of 0 here means that fstat worked and found something neither regular nor a
        // folder.
        result.Trouble = {error ? ProblemKind::Read : ProblemKind::NotRegular, path, error};
        return result;
    }
    // The size is only a hint for the allocation; the loop reads until the end, however long the
    // file turns out to be.
    if (info.st_size > 0) result.Bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ReadRetrying(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            result.State = FileStatus::Failed;
            result.Trouble = {ProblemKind::Read, path, errno};
            result.Bytes.clear();
            ::close(fd);
            return result;
        }
        result.Bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    result.State = FileStatus::Found;
    return result;
}

bool MakeFolders(const std::string& path) {
    // For "/a/b" this makes "/a", then "/a/b". Starting at 1 skips the leading slash, which would
    // give an empty prefix.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string prefix = path.substr(0, pos);
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    // EEXIST also comes back when a plain file has the name, so the end result is checked here. An
    // empty path is false.
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tallyrook
