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

bool CreateTempResultFile(const std::string& dir, TempFile& out, Problem& problem) {
    for (int n = 0; n < kMaxTempNumber; ++n) {
        std::string path = dir + "/Temp" + std::to_string(n) + ".txt";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            out.Fd = fd;
            out.Path = std::move(path);
            return true;
        }
        if (errno != EEXIST) {
            problem = {ProblemKind::TempCreate, path, errno};
            return false;
        }
    }
    problem = {ProblemKind::TempNamesTaken, dir, 0};
    return false;
}

}  // namespace tallyrook
