#include "config/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tallyrook {

namespace {

// What a failed creation reports: the invalid-handle value as an unsigned number.
constexpr const char* kCreateErrorLine = "Error 4294967295";

std::string SystemMessage(const std::string& firstLine, const std::string& path, int err) {
    return firstLine + "\n" + path + ": " + std::strerror(err);
}

std::string OutputMessage(const std::string& path, int err) {
    return SystemMessage("I/O error " + std::to_string(err), path, err);
}

// Returns 0 or the error number of the failed write.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable. Best effort: the new content is already in place.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (fsync(fd) != 0) {
        // Some file systems cannot sync a folder; the file itself was synced.
    }
    close(fd);
}

}  // namespace

SaveReport WriteFileAtomically(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // A name left behind by an earlier crash is skipped, never reused.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return {SaveFailure::Create, SystemMessage(kCreateErrorLine, path, errno)};

    struct stat old {};
    if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (fchmod(fd, old.st_mode & 07777) != 0) {
            // Not fatal: the file keeps the default permissions.
        }
    }

    int err = WriteAll(fd, bytes);
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(temp.c_str());
        return {SaveFailure::Output, OutputMessage(path, err)};
    }
    SyncFolder(FolderOf(path));
    return {};
}

FileRead ReadWholeFile(const std::string& path) {
    FileRead result;
    // Not blocking: opening a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;
        result.State = FileRead::Status::Failed;
        result.Message = OutputMessage(path, errno);
        return result;
    }
    struct stat info {};
    const int statError = fstat(fd, &info) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(info.st_mode)) {
        // A FIFO may never be written to and a device may never end: only a
        // regular file is read.
        close(fd);
        result.State = FileRead::Status::Failed;
        if (statError != 0)
            result.Message = OutputMessage(path, statError);
        else if (S_ISDIR(info.st_mode))
            result.Message = OutputMessage(path, EISDIR);
        else
            result.Message = "I/O error\n" + path + ": not a regular file";
        return result;
    }
    if (info.st_size > 0) result.Bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result.State = FileRead::Status::Failed;
            result.Message = OutputMessage(path, errno);
            result.Bytes.clear();
            close(fd);
            return result;
        }
        result.Bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    result.State = FileRead::Status::Found;
    return result;
}

}  // namespace tallyrook
