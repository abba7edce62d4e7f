// The floor for a line scan: read() into one reused buffer and count line
// ends with memchr, one thread. The benchmark compares the engine with it.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    std::vector<char> buf(size_t{1} << 20);
    unsigned long long lines = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDONLY);
        if (fd < 0) {
            std::perror(argv[i]);
            return 2;
        }
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
            const char* p = buf.data();
            const char* end = p + n;
            while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) {
                ++lines;
                ++p;
            }
        }
        ::close(fd);
    }
    std::printf("%llu\n", lines);
    return 0;
}
