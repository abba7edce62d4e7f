#include "sources/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/FileIO.h"
#include "sources/Decompressor.h"
#include "sources/NamedStreams.h"
#include "sources/PrefixedSource.h"

namespace tallyrook {
namespace {

// The one check of what may be read as a log file.
bool KindProblem(const std::string& path, mode_t mode, Problem& out) {
    if (S_ISREG(mode)) return false;
    out = S_ISDIR(mode) ? Problem{ProblemKind::Read, path, EISDIR}
                        : Problem{ProblemKind::NotRegular, path, 0};
    return true;
}

// The file's first bytes (up to 4), read without moving its offset; 0 when
// they cannot be read, which the scan's own reads then report.
size_t ReadFirst(int fd, unsigned char (&first)[4]) {
    const ssize_t got = PreadRetrying(fd, reinterpret_cast<char*>(first), sizeof first, 0);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

}  // namespace

LogFileInfo InspectLogFile(const std::string& path) {
    LogFileInfo info;
    if (IsNamedStream(path)) {
        info.State = FileStatus::Found;  // a stream: no size
        return info;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return info;
        info.State = FileStatus::Failed;
        info.Trouble = {ProblemKind::Read, path, errno};
        return info;
    }
    if (KindProblem(path, st.st_mode, info.Trouble)) {
        info.State = FileStatus::Failed;
        return info;
    }
    info.State = FileStatus::Found;
    info.Size = static_cast<uint64_t>(st.st_size);
    return info;
}

bool IsCompressedLogFile(const std::string& path) {
    if (IsNamedStream(path)) return false;  // a stream whatever it holds
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool compressed = HoldsCompressedData(fd);
    ::close(fd);
    return compressed;
}

bool HoldsCompressedData(int fd) {
    struct stat st;
    unsigned char first[4];
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           CompressionOf(first, ReadFirst(fd, first)) != Compression::None;
}

// Found with a source; else missing when there was no file to open, failed
// with its problem otherwise.
OpenedLogFile Settled(OpenedLogFile out) {
    if (out.Source)
        out.State = FileStatus::Found;
    else if (out.Trouble.Kind == ProblemKind::Open && out.Trouble.Error == ENOENT)
        out.State = FileStatus::Missing;
    else
        out.State = FileStatus::Failed;
    return out;
}

OpenedLogFile OpenLogFile(const std::string& path, uint64_t listedSize) {
    OpenedLogFile out;
    if (IsNamedStream(path)) {
        out.Source = OpenNamedStream(path, false, out.Trouble);
        return Settled(std::move(out));
    }
    // O_NONBLOCK: a FIFO that slipped into the list must not hang the scan.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        out.Trouble = {ProblemKind::Open, path, errno};
        return Settled(std::move(out));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        out.Trouble = {ProblemKind::Read, path, errno};
        ::close(fd);
        return Settled(std::move(out));
    }
    if (KindProblem(path, st.st_mode, out.Trouble)) {
        // Opened, but not something a scan may read.
        out.Trouble = {ProblemKind::NotRegular, path, 0};
        ::close(fd);
        return Settled(std::move(out));
    }
    if (listedSize == 0) {
        // What it holds is known only once it is read.
        ReadFailure failure;
        out.Source = DecodedStream(std::make_unique<FdSource>(fd, false, 0), failure);
        if (!out.Source) out.Trouble = ReadProblem(path, failure);
        return Settled(std::move(out));
    }
    unsigned char first[4];
    const Compression kind = CompressionOf(first, ReadFirst(fd, first));
    if (kind != Compression::None || listedSize >= (uint64_t{1} << 20))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (kind != Compression::None)
        out.Source = MakeDecompressor(kind, std::make_unique<FdSource>(fd, false, 0));
    else
        out.Source = std::make_unique<FdSource>(fd, true, listedSize);
    return Settled(std::move(out));
}

OpenedLogFile LookAtLogFile(const std::string& path) {
    if (!IsNamedStream(path)) return OpenLogFile(path, kUnknownSize);
    OpenedLogFile out;
    out.Source = OpenNamedStream(path, true, out.Trouble);
    return Settled(std::move(out));
}

}  // namespace tallyrook
