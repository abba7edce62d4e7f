#include "sources/Decompressor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sources/GzipSource.h"
#include "sources/ZstdSource.h"

namespace tallyrook {
namespace {

// Big enough that reading the compressed file costs a few system calls per
// hundred megabytes decoded.
constexpr size_t kInputBlock = size_t{1} << 20;

// The first bytes of the data of each kind.
constexpr unsigned char kGzip[] = {0x1F, 0x8B};
constexpr unsigned char kZstd[] = {0x28, 0xB5, 0x2F, 0xFD};
// zstd data may begin with a skippable frame (pzstd writes one first): its
// magic is 0x184D2A50 to 0x184D2A5F, little-endian.
constexpr unsigned char kZstdSkippable[] = {0x50, 0x2A, 0x4D, 0x18};

// True when the first n bytes (at most 4) are those of a skippable frame.
bool SkippableStart(const unsigned char* first, size_t n) {
    if (n == 0) return true;
    return (first[0] & 0xF0) == kZstdSkippable[0] &&
           std::memcmp(first + 1, kZstdSkippable + 1, std::min<size_t>(n, 4) - 1) == 0;
}

}  // namespace

Decompressor::Decompressor(std::unique_ptr<ByteSource> input)
    : input_(std::move(input)), buffer_(new unsigned char[kHistory + kInputBlock]) {
    in_ = buffer_.get() + kHistory;
}

ssize_t Decompressor::ReadAt(char*, size_t, uint64_t) {
    errno = ESPIPE;
    return -1;
}

bool Decompressor::CountsFileBytes(std::atomic<uint64_t>* counter) {
    counter_ = counter;
    return true;
}

bool Decompressor::FillInput(int& error) {
    if (inLeft_ > 0) return true;
    if (inputEnded_) return false;
    // The last bytes before the new ones stay just in front of them.
    unsigned char* const data = buffer_.get() + kHistory;
    const size_t keep = std::min(kHistory, history_);
    std::memmove(data - keep, in_ - keep, keep);
    uint64_t pos = 0;
    const ssize_t got = input_->ReadNext(reinterpret_cast<char*>(data), kInputBlock, pos);
    if (got < 0) {
        error = errno;
        return false;
    }
    if (got == 0) {
        inputEnded_ = true;
        return false;
    }
    if (counter_) counter_->fetch_add(static_cast<uint64_t>(got), std::memory_order_relaxed);
    in_ = data;
    inLeft_ = static_cast<size_t>(got);
    history_ = keep + inLeft_;
    return true;
}

ssize_t Decompressor::Read(char* buf, size_t n) {
    if (error_) {
        errno = error_;
        return -1;
    }
    if (ended_ || n == 0) return 0;
    int error = 0;
    const size_t made = Decode(buf, n, error);
    if (error) {
        error_ = error;  // told now, or by the next Read after these bytes
        if (made > 0) return static_cast<ssize_t>(made);
        errno = error;
        return -1;
    }
    if (made == 0) ended_ = true;
    return static_cast<ssize_t>(made);
}

Compression CompressionOf(const unsigned char* first, size_t n) {
    if (n >= sizeof kGzip && std::memcmp(first, kGzip, sizeof kGzip) == 0) return Compression::Gzip;
    if (n >= sizeof kZstd && std::memcmp(first, kZstd, sizeof kZstd) == 0) return Compression::Zstd;
    if (n >= sizeof kZstdSkippable && SkippableStart(first, sizeof kZstdSkippable))
        return Compression::Zstd;
    return Compression::None;
}

bool MayStillBeCompressed(const unsigned char* first, size_t n) {
    return (n < sizeof kGzip && std::memcmp(first, kGzip, n) == 0) ||
           (n < sizeof kZstd && std::memcmp(first, kZstd, n) == 0) ||
           (n < sizeof kZstdSkippable && SkippableStart(first, n));
}

std::unique_ptr<ByteSource> MakeDecompressor(Compression kind, std::unique_ptr<ByteSource> input) {
    switch (kind) {
        case Compression::Gzip:
            return std::make_unique<GzipSource>(std::move(input));
        case Compression::Zstd:
            return std::make_unique<ZstdSource>(std::move(input));
        case Compression::None:
            break;
    }
    return input;
}

}  // namespace tallyrook
