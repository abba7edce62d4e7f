/*
 * Unpacks lz4 data one block at a time and hands out the unpacked bytes in whatever amounts are
 * asked for. Decode calls NextBlock once the current block is used up; NextBlock gets the size and
 * the compressed bytes through Take, which joins input chunks. False from NextBlock without a
 * failure set means a clean end.
 */
#include "sources/Lz4LegacySource.h"

#include <lz4.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/Problem.h"

namespace tallyrook {
namespace {

constexpr uint32_t kLegacyMagic = 0x184C2102;
// What one block holds at most, and the most its compressed bytes may take.
constexpr int kBlockSize = 8 << 20;
// 8388608 + 8388608 / 255 + 16 = 8421520 bytes, far below the magic, so a size field holding the
// magic cannot be a block's size.
constexpr size_t kMaxCompressed = LZ4_COMPRESSBOUND(kBlockSize);

}  // namespace

// The magic is read as the first block's "size" and passed over.
Lz4LegacySource::Lz4LegacySource(std::unique_ptr<ByteSource> input)
    : Decompressor(std::move(input)) {}

Lz4LegacySource::~Lz4LegacySource() = default;

size_t Lz4LegacySource::Take(char* to, size_t want, ReadFailure& failure) {
    size_t got = 0;
    while (got < want && FillInput(failure)) {
        // A field may straddle two fills: with 3 of 4 bytes left, this copies 3, refills, then
        // copies 1.
        const size_t k = std::min(want - got, inLeft_);
        std::memcpy(to + got, in_, k);
        in_ += k;
        inLeft_ -= k;
        got += k;
    }
    return got;
}

bool Lz4LegacySource::NextBlock(ReadFailure& failure) {
    for (;;) {
        unsigned char size[4];
        const size_t got = Take(reinterpret_cast<char*>(size), sizeof size, failure);
        if (failure) return false;
        if (got == 0) return false;  // the end of the data, after a whole block
        if (got < sizeof size) {
            failure.Reason = DataReason::CutLz4;
            return false;
        }
        const uint32_t compressed = static_cast<uint32_t>(size[0]) | size[1] << 8 | size[2] << 16 |
                                    static_cast<uint32_t>(size[3]) << 24;
        if (compressed == kLegacyMagic) continue;  // the start of a joined file
        if (compressed == 0 || compressed > kMaxCompressed) {
            failure.Reason = DataReason::CorruptLz4;
            return false;
        }
        if (!block_) {
            block_.reset(new char[kMaxCompressed]);
            out_.reset(new char[kBlockSize]);
        }
        // A size was promised, so running out here is a cut even at the input's end; a read error
        // keeps its own reason.
        if (Take(block_.get(), compressed, failure) < compressed) {
            if (!failure) failure.Reason = DataReason::CutLz4;
            return false;
        }
        const int made =
            LZ4_decompress_safe(block_.get(), out_.get(), static_cast<int>(compressed), kBlockSize);
        if (made < 0) {
            failure.Reason = DataReason::CorruptLz4;
            return false;
        }
        outSize_ = static_cast<size_t>(made);
        outGiven_ = 0;
        return true;
    }
}

size_t Lz4LegacySource::Decode(char* buf, size_t n, ReadFailure& failure) {
    size_t made = 0;
    while (made < n) {
        // A block that unpacks to nothing leaves both counts at 0, so the loop just fetches the
        // next. Bytes already made are returned even when a failure is set.
        if (outGiven_ == outSize_ && !NextBlock(failure)) return made;
        const size_t k = std::min(n - made, outSize_ - outGiven_);
        std::memcpy(buf + made, out_.get() + outGiven_, k);
        outGiven_ += k;
        made += k;
    }
    return made;
}

}  // namespace tallyrook
