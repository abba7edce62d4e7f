#include "engine/TempFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tallyrook {
namespace {

constexpr int kMaxTempNumber = 100000;

bool MakeDirs(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

}  // namespace

std::string ExecutableDir() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, n);
    const size_t cut = path.rfind('/');
    return cut == std::string::npos || cut == 0 ? "/" : path.substr(0, cut);
}

std::string DefaultTempDir() {
    std::string dir = ExecutableDir();
    if (::access(dir.c_str(), W_OK) == 0) return dir;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/') {
        dir = std::string(cache) + "/tallyrook";
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home && *home ? home : "/tmp") + "/.cache/tallyrook";
    }
    MakeDirs(dir);
    return dir;
}

bool CreateTempResultFile(const std::string& dir, TempFile& out, std::string& error) {
    for (int n = 0; n < kMaxTempNumber; ++n) {
        std::string path = dir + "/Temp" + std::to_string(n) + ".txt";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            out.Fd = fd;
            out.Path = std::move(path);
            return true;
        }
        if (errno != EEXIST) {
            error = "Cannot create the temporary file " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    error = "Cannot create a temporary file in " + dir + ": every name up to Temp" +
            std::to_string(kMaxTempNumber - 1) + ".txt is taken";
    return false;
}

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

}  // namespace tallyrook
