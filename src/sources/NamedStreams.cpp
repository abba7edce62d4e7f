#include "sources/NamedStreams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "sources/PrefixedSource.h"

namespace tallyrook {
namespace {

// How much a look may read ahead and keep.
constexpr size_t kLookLimit = size_t{1} << 20;

struct Stream {
    explicit Stream(std::string path, bool standardInput)
        : Path(std::move(path)), StandardInput(standardInput) {}
    ~Stream() {
        if (Fd >= 0 && !StandardInput) ::close(Fd);
    }
    const std::string Path;  // opened by this path unless standard input
    const bool StandardInput;
    std::mutex Lock;
    int Fd = -1;
    int Error = 0;       // why it cannot be opened (then never tried again)
    std::string Kept;    // read by looks, not yet by the scan
    bool Ended = false;  // a look met the end of the stream
    bool Taken = false;  // a scan has it
};

struct Registry {
    std::mutex Lock;
    std::map<std::string, std::shared_ptr<Stream>> Streams;
    std::shared_ptr<Stream> Input = std::make_shared<Stream>(kStandardInputPath, true);
};

Registry& Streams() {
    static Registry registry;
    return registry;
}

std::shared_ptr<Stream> Find(const std::string& path) {
    Registry& r = Streams();
    if (IsStandardInput(path)) return r.Input;
    std::lock_guard<std::mutex> lock(r.Lock);
    const auto it = r.Streams.find(path);
    return it == r.Streams.end() ? nullptr : it->second;
}

// The read end of a pipe that StopStreamReads writes to; -1 before
// PrepareStreamStop.
int stopRead = -1;
int stopWrite = -1;

// Opens the stream on its first read. A FIFO is opened without waiting for a
// writer: a reader that waits in open() could not be stopped, and a writer
// that comes is waited for by the reads.
bool Open(Stream& s) {
    if (s.Fd >= 0) return true;
    if (s.Error == 0) {
        if (s.StandardInput) {
            s.Fd = STDIN_FILENO;
            return true;
        }
        s.Fd = ::open(s.Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (s.Fd >= 0) return true;
        s.Error = errno;
    }
    errno = s.Error;
    return false;
}

// One read of the stream's descriptor: waits until it has bytes or its end
// (a FIFO opened before any writer came has neither until one comes and goes),
// then reads. A read that would still wait (another reader took the bytes)
// waits again: no loop without a wait.
ssize_t ReadStream(int fd, char* buf, size_t n) {
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopRead, POLLIN, 0}};
        const int r = ::poll(p, stopRead >= 0 ? 2 : 1, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (stopRead >= 0 && p[1].revents) {
            errno = ECANCELED;
            return -1;
        }
        const ssize_t got = ::read(fd, buf, n);
        if (got >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return got;
    }
}

// A named stream's raw bytes: the kept ones first. A look keeps what it reads
// and stops at the limit; the scan reads on from the stream itself; a source
// opened after the scan took the stream finds nothing.
class StreamBytes final : public ByteSource {
  public:
    StreamBytes(std::shared_ptr<Stream> stream, bool look, bool empty)
        : stream_(std::move(stream)), look_(look), empty_(empty) {}

    bool Positioned() const override { return false; }
    uint64_t ListedSize() const override { return kUnknownSize; }
    ssize_t ReadAt(char*, size_t, uint64_t) override {
        errno = ESPIPE;
        return -1;
    }
    uint64_t SizeNow() const override { return kUnknownSize; }

    ssize_t Read(char* buf, size_t n) override {
        if (empty_ || n == 0) return 0;
        Stream& s = *stream_;
        std::lock_guard<std::mutex> lock(s.Lock);
        if (at_ < s.Kept.size()) {
            const size_t k = std::min(n, s.Kept.size() - at_);
            std::memcpy(buf, s.Kept.data() + at_, k);
            at_ += k;
            if (!look_ && at_ == s.Kept.size()) {
                s.Kept = std::string();  // given to the scan: no longer needed
                at_ = 0;
            }
            return static_cast<ssize_t>(k);
        }
        if (s.Ended) return 0;
        if (!Open(s)) return -1;
        if (!look_) return ReadStream(s.Fd, buf, n);
        if (s.Kept.size() >= kLookLimit) return 0;
        const ssize_t got = ReadStream(s.Fd, buf, std::min(n, kLookLimit - s.Kept.size()));
        if (got == 0) s.Ended = true;
        if (got > 0) {
            s.Kept.append(buf, static_cast<size_t>(got));
            at_ += static_cast<size_t>(got);
        }
        return got;
    }

  private:
    std::shared_ptr<Stream> stream_;
    bool look_;
    bool empty_;
    size_t at_ = 0;
};

}  // namespace

bool IsStandardInput(const std::string& path) {
    return path == kStandardInputPath;
}

void AddNamedStream(const std::string& path, bool standardInput) {
    Registry& r = Streams();
    std::lock_guard<std::mutex> lock(r.Lock);
    r.Streams[path] = standardInput ? r.Input : std::make_shared<Stream>(path, false);
}

bool IsNamedStream(const std::string& path) {
    return Find(path) != nullptr;
}

std::unique_ptr<ByteSource> OpenNamedStream(const std::string& path, bool look, Problem& trouble) {
    std::shared_ptr<Stream> s = Find(path);
    if (!s) {
        trouble = {ProblemKind::NotRegular, path, 0};
        return nullptr;
    }
    bool empty;
    {
        std::lock_guard<std::mutex> lock(s->Lock);
        if (!Open(*s)) {
            // Standard input is there to read: a closed one fails its read.
            trouble = {s->StandardInput ? ProblemKind::Read : ProblemKind::Open, path, errno};
            return nullptr;
        }
        empty = s->Taken;
        if (!look) s->Taken = true;
    }
    ReadFailure failure;
    auto stream = DecodedStream(std::make_unique<StreamBytes>(std::move(s), look, empty), failure);
    if (!stream) trouble = ReadProblem(path, failure);
    return stream;
}

void MarkStandardInputClosed() {
    Stream& s = *Streams().Input;
    std::lock_guard<std::mutex> lock(s.Lock);
    s.Error = EBADF;
}

void PrepareStreamStop() {
    int fds[2];
    if (stopRead >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    stopRead = fds[0];
    stopWrite = fds[1];
}

void StopStreamReads() {
    if (stopWrite < 0) return;
    const char byte = 1;
    const ssize_t ignored = ::write(stopWrite, &byte, 1);  // full: already stopped
    (void)ignored;
}

}  // namespace tallyrook
