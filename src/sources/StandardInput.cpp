#include "sources/StandardInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "sources/PrefixedSource.h"

namespace tallyrook {
namespace {

// How much a look may read ahead and keep.
constexpr size_t kLookLimit = size_t{1} << 20;

struct Shared {
    std::mutex Lock;
    std::string Kept;    // read by looks, not yet by the scan
    bool Ended = false;  // a look met the end of the input
    bool Taken = false;  // a scan has it
};

Shared& State() {
    static Shared shared;
    return shared;
}

ssize_t ReadInput(char* buf, size_t n) {
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Standard input's raw bytes: the kept ones first. A look keeps what it reads
// and stops at the limit; the scan reads on from the input itself; a source
// opened after the scan took the input finds nothing.
class InputBytes final : public ByteSource {
  public:
    InputBytes(bool look, bool empty) : look_(look), empty_(empty) {}

    bool Positioned() const override { return false; }
    uint64_t ListedSize() const override { return kUnknownSize; }
    ssize_t ReadAt(char*, size_t, uint64_t) override {
        errno = ESPIPE;
        return -1;
    }
    uint64_t SizeNow() const override { return kUnknownSize; }

    ssize_t Read(char* buf, size_t n) override {
        if (empty_ || n == 0) return 0;
        Shared& s = State();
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
        if (!look_) return ReadInput(buf, n);
        if (s.Kept.size() >= kLookLimit) return 0;
        const ssize_t got = ReadInput(buf, std::min(n, kLookLimit - s.Kept.size()));
        if (got == 0) s.Ended = true;
        if (got > 0) {
            s.Kept.append(buf, static_cast<size_t>(got));
            at_ += static_cast<size_t>(got);
        }
        return got;
    }

  private:
    bool look_;
    bool empty_;
    size_t at_ = 0;
};

}  // namespace

bool IsStandardInput(const std::string& path) {
    return path == kStandardInputPath;
}

std::unique_ptr<ByteSource> OpenStandardInput() {
    Shared& s = State();
    bool empty;
    {
        std::lock_guard<std::mutex> lock(s.Lock);
        empty = s.Taken;
        s.Taken = true;
    }
    return DecodedStream(std::make_unique<InputBytes>(false, empty));
}

std::unique_ptr<ByteSource> LookAtStandardInput() {
    Shared& s = State();
    bool empty;
    {
        std::lock_guard<std::mutex> lock(s.Lock);
        empty = s.Taken;
    }
    return DecodedStream(std::make_unique<InputBytes>(true, empty));
}

}  // namespace tallyrook
