/*
 * Writes a table's lines to a temporary file beside the target and renames it over the path once
 * the data is synced and closed. Until the rename an existing file keeps its content, and earlier
 * failures remove the temporary file. The result is empty on success, else the message to show.
 */
#include "ui/SaveLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tallyrook::ui {
namespace {

std::string Reason(const std::string& path, int error) {
    return "Cannot save " + path + ": " + std::strerror(error);
}

class FileWriter {
  public:
    explicit FileWriter(int fd) : fd_(fd) { buffer_.reserve(kBuffer); }

    bool put(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kBuffer && !flush()) return false;
        // A piece this large skips the buffer, which is empty by now: anything in it was flushed
        // above, so the order holds.
        if (bytes.size() >= kBuffer) return writeAll(bytes.data(), bytes.size());
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool flush() {
        const bool ok = writeAll(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }
    int error() const { return error_; }

  private:
    static constexpr size_t kBuffer = size_t{1} << 20;

    bool writeAll(const char* p, size_t n) {
        while (n > 0) {
            // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }

    int fd_;
    int error_ = 0;
    std::vector<char> buffer_;
};

// A replaced file keeps its permission bits; a new one gets 0666 less the umask, so 022 gives
// 0644. The umask can only be read by setting it, hence the second call.
mode_t NewFileMode(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string SaveLines(const LineTable& table, const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "logs/a.txt" this is "logs/.a.txt.XXXXXX"; the same folder keeps the rename within one
    // file system.
    std::string temp = (slash == std::string::npos ? std::string() : dir) + "." + name + ".XXXXXX";
    // mkostemp creates the file exclusively under a fresh name.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Reason(path, errno);

    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Reason(path, error);
    };
    // mkostemp creates the file with mode 0600, which the rename would carry over.
    if (::fchmod(fd, NewFileMode(path)) != 0) return fail(errno);

    FileWriter out(fd);
    bool ok = true;
    const size_t last = table.lineCount() - 1;
    table.forEachLine(0, [&](size_t index, std::string_view text) {
        // Line ends go between lines only: a, b, c become "a\r\nb\r\nc".
        ok = out.put(text) && (index == last || out.put("\r\n"));
        return ok;
    });
    if (!ok || !out.flush()) return fail(out.error());
    if (::fsync(fd) != 0) return fail(errno);
    // The descriptor is not to be closed twice, so fail is not used from here on.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Reason(path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Reason(path, error);
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace tallyrook::ui
