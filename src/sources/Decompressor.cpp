#include "sources/Decompressor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sources/Bzip2Source.h"
#include "sources/GzipSource.h"
#include "sources/Lz4LegacySource.h"
#include "sources/Lz4Source.h"
#include "sources/SkippableFramesSource.h"
#include "sources/XzSource.h"
#include "sources/ZstdSource.h"

namespace tallyrook {
namespace {

// Big enough that reading the compressed file costs a few system calls per
// hundred megabytes decoded.
constexpr size_t kInputBlock = size_t{1} << 20;

// The first bytes of the data of each kind, up to 4 of them. Two have a
// byte that varies (see Matches): bzip2's block size digit, and the low bits
// of a skippable frame's first byte.
struct Magic {
    Compression Kind;
    unsigned char Bytes[4];
    size_t Size;
};
constexpr Magic kMagics[] = {
    {Compression::Gzip, {0x1F, 0x8B}, 2},
    {Compression::Zstd, {0x28, 0xB5, 0x2F, 0xFD}, 4},
    // "BZh" and the block size, '1' to '9' (checked below).
    {Compression::Bzip2, {'B', 'Z', 'h', '1'}, 4},
    // The first 4 of the 6 bytes FD 37 7A 58 5A 00; the decoder checks the rest.
    {Compression::Xz, {0xFD, 0x37, 0x7A, 0x58}, 4},
    // .lzma (xz --format=lzma, lzma): its properties byte as every tool
    // writes it (lc 3, lp 0, pb 2), then a dictionary size of whole 64 KiB
    // steps, little-endian: its low bytes are zero.
    {Compression::Lzma, {0x5D, 0x00, 0x00}, 3},
    {Compression::Lz4, {0x04, 0x22, 0x4D, 0x18}, 4},
    {Compression::Lz4Legacy, {0x02, 0x21, 0x4C, 0x18}, 4},
    // A skippable frame's magic is 0x184D2A50 to 0x184D2A5F, little-endian.
    {Compression::SkippableFrames, {0x50, 0x2A, 0x4D, 0x18}, 4},
};

// True when the first n bytes (at most the magic's) are those of the magic.
bool Matches(const Magic& m, const unsigned char* first, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (m.Kind == Compression::SkippableFrames && i == 0) {
            if ((first[0] & 0xF0) != m.Bytes[0]) return false;
        } else if (m.Kind == Compression::Bzip2 && i == 3) {
            if (first[3] < '1' || first[3] > '9') return false;
        } else if (first[i] != m.Bytes[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

Decompressor::Decompressor(std::unique_ptr<ByteSource> input)
    : input_(std::move(input)), buffer_(new unsigned char[kHistory + kInputBlock]) {
    in_ = buffer_.get() + kHistory;
}

ssize_t Decompressor::ReadAt(char*, size_t, uint64_t) {
    failure_ = {ESPIPE};
    return -1;
}

bool Decompressor::CountsFileBytes(std::atomic<uint64_t>* counter) {
    counter_ = counter;
    return true;
}

bool Decompressor::FillInput(ReadFailure& failure) {
    if (inLeft_ > 0) return true;
    if (inputEnded_) return false;
    // The last bytes before the new ones stay just in front of them.
    unsigned char* const data = buffer_.get() + kHistory;
    const size_t keep = std::min(kHistory, history_);
    std::memmove(data - keep, in_ - keep, keep);
    uint64_t pos = 0;
    const ssize_t got = input_->ReadNext(reinterpret_cast<char*>(data), kInputBlock, pos);
    if (got < 0) {
        failure = input_->Failure();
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
    if (failure_) return -1;
    if (ended_ || n == 0) return 0;
    ReadFailure failure;
    const size_t made = Decode(buf, n, failure);
    if (failure) {
        failure_ = failure;  // told now, or by the next Read after these bytes
        return made > 0 ? static_cast<ssize_t>(made) : -1;
    }
    if (made == 0) ended_ = true;
    return static_cast<ssize_t>(made);
}

Compression CompressionOf(const unsigned char* first, size_t n) {
    for (const Magic& m : kMagics)
        if (n >= m.Size && Matches(m, first, m.Size)) return m.Kind;
    return Compression::None;
}

bool MayStillBeCompressed(const unsigned char* first, size_t n) {
    for (const Magic& m : kMagics)
        if (n < m.Size && Matches(m, first, n)) return true;
    return false;
}

std::unique_ptr<ByteSource> MakeDecompressor(Compression kind, std::unique_ptr<ByteSource> input) {
    switch (kind) {
        case Compression::Gzip:
            return std::make_unique<GzipSource>(std::move(input));
        case Compression::Zstd:
            return std::make_unique<ZstdSource>(std::move(input));
        case Compression::Bzip2:
            return std::make_unique<Bzip2Source>(std::move(input));
        case Compression::Xz:
            return std::make_unique<XzSource>(std::move(input), false);
        case Compression::Lzma:
            return std::make_unique<XzSource>(std::move(input), true);
        case Compression::Lz4:
            return std::make_unique<Lz4Source>(std::move(input));
        case Compression::Lz4Legacy:
            return std::make_unique<Lz4LegacySource>(std::move(input));
        case Compression::SkippableFrames:
            return std::make_unique<SkippableFramesSource>(std::move(input));
        case Compression::None:
            break;
    }
    return input;
}

}  // namespace tallyrook
