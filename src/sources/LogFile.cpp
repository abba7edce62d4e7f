#include "sources/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tallyrook {
namespace {

// The one check of what may be read as a log file.
bool KindProblem(const std::string& path, mode_t mode, Problem& out) {
    if (S_ISREG(mode)) return false;
    out = S_ISDIR(mode) ? Problem{ProblemKind::Read, path, EISDIR}
                        : Problem{ProblemKind::NotRegular, path, 0};
    return true;
}

}  // namespace

LogFileInfo InspectLogFile(const std::string& path) {
    LogFileInfo info;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return info;
        info.State = LogFileInfo::Status::Failed;
        info.Trouble = {ProblemKind::Read, path, errno};
        return info;
    }
    if (KindProblem(path, st.st_mode, info.Trouble)) {
        info.State = LogFileInfo::Status::Failed;
        return info;
    }
    info.State = LogFileInfo::Status::Found;
    info.Size = static_cast<uint64_t>(st.st_size);
    return info;
}

OpenedLogFile OpenLogFile(const std::string& path, uint64_t listedSize) {
    OpenedLogFile out;
    // O_NONBLOCK: a FIFO that slipped into the list must not hang the scan.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        out.Missing = errno == ENOENT;
        out.Trouble = {ProblemKind::Open, path, errno};
        return out;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        out.Trouble = {ProblemKind::Read, path, errno};
        ::close(fd);
        return out;
    }
    if (KindProblem(path, st.st_mode, out.Trouble)) {
        // Opened, but not something a scan may read.
        out.Trouble = {ProblemKind::NotRegular, path, 0};
        ::close(fd);
        return out;
    }
    const bool stream = listedSize == 0;
    if (!stream && listedSize >= (uint64_t{1} << 20))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    out.Source = std::make_unique<FdSource>(fd, !stream, listedSize);
    return out;
}

}  // namespace tallyrook
