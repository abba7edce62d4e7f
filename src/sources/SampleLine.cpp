#include "sources/SampleLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tallyrook {
namespace {

constexpr size_t kMaxLine = 4096;

}  // namespace

SampleStatus ReadSampleLine(const std::string& path, int32_t n, std::string& line,
                            std::string& error) {
    line.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return SampleStatus::Missing;
        error = "Cannot open " + path + ": " + std::strerror(errno);
        return SampleStatus::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "Cannot read " + path + ": not a regular file";
        return SampleStatus::Failed;
    }
    std::vector<char> block(64 * 1024);
    std::string current;
    bool ended = false;  // the text of the current line is complete (zero byte or cap)
    int32_t nonEmptySeen = 0;
    bool done = false;
    auto finishLine = [&]() {
        line = current;
        if (n == 0 || (!line.empty() && ++nonEmptySeen == n + 1)) done = true;
        current.clear();
        ended = false;
    };
    bool sawAny = false;
    bool fileEnded = false;
    while (!done && !fileEnded) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "Cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return SampleStatus::Failed;
        }
        if (got == 0) break;
        for (ssize_t i = 0; i < got && !done; ++i) {
            const char c = block[i];
            if (c == 0x1A) {
                fileEnded = true;
                break;
            }
            sawAny = true;
            if (c == '\n') {
                finishLine();
                sawAny = false;
                continue;
            }
            if (c == '\r' || ended) continue;
            if (c == '\0' || current.size() >= kMaxLine) {
                ended = true;
                continue;
            }
            current.push_back(c);
        }
    }
    if (!done && (sawAny || !current.empty())) finishLine();
    ::close(fd);
    return SampleStatus::Read;
}

}  // namespace tallyrook
