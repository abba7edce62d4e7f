#include "sources/LogFollower.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "base/FileIO.h"
#include "sources/Decompressor.h"
#include "sources/FolderListing.h"

namespace tallyrook {
namespace {

constexpr size_t kReadSize = size_t{1} << 20;
// The start of an unfinished line that is kept; the scanner shows no more of
// a line than its first 4096 bytes anyway, and a writer that never ends its
// line cannot make this grow.
constexpr size_t kHeldLimit = size_t{64} << 10;
constexpr int kPollMs = 1000;
constexpr int kSliceMs = 100;
// The first bytes of a file are kept and compared at every look: a file cut
// and written again (perhaps longer than what was read) has other first bytes
// and is read again from its start, where reading on from the old offset
// would start in the middle of a line.
constexpr size_t kStartBytes = 256;

// What the first bytes of a file say of it. A compressed file (a rotated log,
// compressed) is searched whole but never followed: its bytes are not lines.
// Until a file has enough bytes to tell, it is not read: a file being
// written may show its first bytes a moment before the rest.
enum class Head { Unknown, Plain, Compressed };

Head HeadOf(int fd) {
    unsigned char first[4];
    const ssize_t got = ::pread(fd, first, sizeof first, 0);
    if (got <= 0) return Head::Unknown;
    const size_t n = static_cast<size_t>(got);
    if (CompressionOf(first, n) != Compression::None) return Head::Compressed;
    return MayStillBeCompressed(first, n) ? Head::Unknown : Head::Plain;
}

}  // namespace

struct LogFollower::File {
    std::string Path;
    int Fd = -1;
    dev_t Dev = 0;
    ino_t Ino = 0;
    uint64_t Offset = 0;    // bytes read so far
    std::string Held;       // the start of a line whose end has not come yet
    bool SkipLine = false;  // bytes up to the next line end are passed over
    Head Kind = Head::Unknown;
    // The file's first min(Offset, kStartBytes) bytes as they were read.
    char Start[kStartBytes];
    size_t StartSize = 0;

    // Reading begins again at the file's start.
    void Rewind() {
        Held.clear();
        SkipLine = false;
        Offset = 0;
        Kind = Head::Unknown;
        StartSize = 0;
    }
    void Close() {
        if (Fd >= 0) ::close(Fd);
        Fd = -1;
        Rewind();
    }
    // Takes the bytes read at `at` into Start as far as they belong there.
    void KeepStart(uint64_t at, const char* bytes, size_t n) {
        if (at != StartSize || at >= kStartBytes) return;
        const size_t take = std::min(n, kStartBytes - StartSize);
        std::memcpy(Start + StartSize, bytes, take);
        StartSize += take;
    }
    // Whether the first bytes read are there no more: the file is shorter
    // than them or holds others (a read error tells nothing: the reading
    // meets it).
    bool StartChanged() const {
        if (StartSize == 0) return false;
        char now[kStartBytes];
        const ssize_t got = PreadRetrying(Fd, now, StartSize, 0);
        if (got < 0) return false;
        return static_cast<size_t>(got) < StartSize || std::memcmp(now, Start, StartSize) != 0;
    }
};

LogFollower::LogFollower(std::vector<std::string> folders, bool recursive)
    : folders_(std::move(folders)), recursive_(recursive) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);  // -1: polling alone
    for (const std::string& folder : folders_)
        Watch(folder);
}

LogFollower::~LogFollower() {
    for (File* f : files_) {
        f->Close();
        delete f;
    }
    if (inotify_ >= 0) ::close(inotify_);
}

const std::string& LogFollower::Path(size_t file) const {
    return files_[file]->Path;
}

void LogFollower::Watch(const std::string& folder) {
    if (inotify_ < 0 || std::find(watched_.begin(), watched_.end(), folder) != watched_.end())
        return;
    // A folder's watch tells of changes to the files in it as well.
    const uint32_t mask = IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                          IN_CLOSE_WRITE | IN_ATTRIB;
    if (::inotify_add_watch(inotify_, folder.c_str(), mask) >= 0) watched_.push_back(folder);
}

void LogFollower::AddFile(const std::string& path, uint64_t from) {
    auto* f = new File;
    files_.push_back(f);
    f->Path = path;
    Watch(FolderOf(path));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return;  // looked for again at every check
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    f->Fd = fd;
    f->Dev = st.st_dev;
    f->Ino = st.st_ino;
    known_.emplace_back(st.st_dev, st.st_ino);
    f->Offset = from;
    const ssize_t got = ::pread(fd, f->Start, std::min<uint64_t>(from, kStartBytes), 0);
    f->StartSize = got > 0 ? static_cast<size_t>(got) : 0;
    char last = '\n';
    if (from > 0 && ::pread(fd, &last, 1, static_cast<off_t>(from - 1)) != 1) last = '\n';
    f->SkipLine = last != '\n';
}

bool LogFollower::Wait(const std::atomic<bool>& stop, int outputFd) {
    if (stop.load()) return false;
    // No events asked of the output: poll tells of a hang-up or an error
    // whatever is asked, and a regular file or a device never reports one.
    pollfd p[2] = {{inotify_, POLLIN, 0}, {outputFd, 0, 0}};
    // In short slices, so that a stop set by another thread (which wakes no
    // poll, unlike a signal) is seen within a tenth of a second.
    int ready = 0;
    for (int waited = 0; waited < kPollMs && ready == 0 && !stop.load(); waited += kSliceMs)
        ready = ::poll(p, 2, kSliceMs);
    if (ready <= 0) return false;
    if (p[0].revents & POLLIN) {
        // What changed is looked at by Check; the events only wake.
        char events[4096];
        while (::read(inotify_, events, sizeof events) > 0) {
        }
    }
    return (p[1].revents & (POLLERR | POLLHUP)) != 0;
}

void LogFollower::Check(const std::function<void(const FollowEvent&)>& report) {
    for (size_t i = 0; i < files_.size(); ++i)
        CheckFile(i, report);
    ScanFolders(report);
}

void LogFollower::CheckFile(size_t index, const std::function<void(const FollowEvent&)>& report) {
    File& f = *files_[index];
    if (f.Fd >= 0) {
        struct stat st;
        if ((::fstat(f.Fd, &st) == 0 && static_cast<uint64_t>(st.st_size) < f.Offset) ||
            f.StartChanged()) {
            f.Rewind();
            report({FollowEvent::Kind::Truncated, index, 0, 0, {}});
        }
        // Also what was written to a rotated file before the new one came.
        ReadOn(index, report);
    }
    struct stat now;
    if (::stat(f.Path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return;  // not (yet) there
    if (f.Fd >= 0 && now.st_dev == f.Dev && now.st_ino == f.Ino) return;
    const int fd = ::open(f.Path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    f.Close();
    f.Fd = fd;
    f.Dev = st.st_dev;
    f.Ino = st.st_ino;
    known_.emplace_back(st.st_dev, st.st_ino);
    report({FollowEvent::Kind::Replaced, index, 0, 0, {}});
    ReadOn(index, report);
}

void LogFollower::ReadOn(size_t index, const std::function<void(const FollowEvent&)>& report) {
    File& f = *files_[index];
    if (f.Kind == Head::Unknown) f.Kind = HeadOf(f.Fd);
    if (f.Kind != Head::Plain) return;
    buffer_.resize(kReadSize);
    for (;;) {
        const ssize_t n = PreadRetrying(f.Fd, buffer_.data(), buffer_.size(), f.Offset);
        if (n <= 0) return;
        // The file may have been cut and written again since it was looked
        // at: then these bytes are not the ones after what was read.
        if (f.StartChanged()) {
            f.Rewind();
            report({FollowEvent::Kind::Truncated, index, 0, 0, {}});
            f.Kind = HeadOf(f.Fd);
            if (f.Kind != Head::Plain) return;
            continue;
        }
        f.KeepStart(f.Offset, buffer_.data(), static_cast<size_t>(n));
        const uint64_t begin = f.Offset;
        f.Offset += static_cast<uint64_t>(n);
        std::string_view bytes(buffer_.data(), static_cast<size_t>(n));
        if (f.SkipLine) {
            const size_t end = bytes.find('\n');
            if (end == std::string_view::npos) continue;
            bytes.remove_prefix(end + 1);
            f.SkipLine = false;
        }
        const size_t last = bytes.rfind('\n');
        if (last == std::string_view::npos) {
            f.Held.append(bytes.data(),
                          std::min(bytes.size(), kHeldLimit - std::min(kHeldLimit, f.Held.size())));
            continue;
        }
        std::string_view lines = bytes.substr(0, last + 1);
        if (!f.Held.empty()) {
            const size_t first = lines.find('\n');
            f.Held.append(lines.data(),
                          std::min(first, kHeldLimit - std::min(kHeldLimit, f.Held.size())));
            f.Held.append(lines.substr(first));
            lines = f.Held;
        }
        report({FollowEvent::Kind::Lines, index, begin, f.Offset, lines});
        f.Held.assign(bytes.substr(last + 1, kHeldLimit));
    }
}

void LogFollower::ScanFolders(const std::function<void(const FollowEvent&)>& report) {
    if (folders_.empty()) return;
    std::unordered_set<std::string> followed;
    for (const File* f : files_)
        followed.insert(f->Path);
    for (const std::string& folder : folders_) {
        for (const std::string& path : FolderSource(folder, recursive_).Files) {
            if (followed.count(path)) continue;
            struct stat st;
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            followed.insert(path);
            const std::pair<dev_t, ino_t> id(st.st_dev, st.st_ino);
            if (std::find(ignored_.begin(), ignored_.end(), id) != ignored_.end()) continue;
            const bool known = std::find(known_.begin(), known_.end(), id) != known_.end();
            // A file already followed under another name (rotated to this
            // one): its reading moves here, and the old name waits for its
            // new file.
            File* from = nullptr;
            for (File* f : files_)
                if (f->Fd >= 0 && f->Dev == st.st_dev && f->Ino == st.st_ino) from = f;
            AddFile(path, known ? static_cast<uint64_t>(st.st_size) : 0);
            File& added = *files_.back();
            Watch(FolderOf(path));
            if (from && added.Fd >= 0) {
                added.Offset = from->Offset;
                added.Held = std::move(from->Held);
                added.SkipLine = from->SkipLine;
                std::memcpy(added.Start, from->Start, from->StartSize);
                added.StartSize = from->StartSize;
                from->Close();
            }
            if (!known) {
                report({FollowEvent::Kind::NewFile, files_.size() - 1, 0, 0, {}});
                if (added.Fd >= 0) ReadOn(files_.size() - 1, report);
            }
        }
    }
}

}  // namespace tallyrook
