#include "sources/SkippableFramesSource.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/Problem.h"
#include "sources/Decompressor.h"
#include "sources/PrefixedSource.h"

namespace tallyrook {
namespace {

// A skippable frame's header: its magic, then its payload's size, both
// little-endian.
constexpr size_t kHeader = 8;

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

}  // namespace

SkippableFramesSource::SkippableFramesSource(std::unique_ptr<ByteSource> input)
    : input_(std::move(input)) {}

ssize_t SkippableFramesSource::ReadAt(char*, size_t, uint64_t) {
    failure_ = {ESPIPE};
    return -1;
}

bool SkippableFramesSource::CountsFileBytes(std::atomic<uint64_t>* counter) {
    counter_ = counter;
    if (decoder_) decoder_->CountsFileBytes(counter);
    return true;
}

void SkippableFramesSource::Count(uint64_t bytes) {
    if (counter_) counter_->fetch_add(bytes, std::memory_order_relaxed);
}

bool SkippableFramesSource::Start() {
    std::string head;
    std::vector<char> skipped;
    for (;;) {
        if (!ReadFirstBytes(*input_, kHeader, head)) {
            failure_ = input_->Failure();
            return false;
        }
        const auto* first = reinterpret_cast<const unsigned char*>(head.data());
        if (CompressionOf(first, head.size()) != Compression::SkippableFrames) break;
        if (head.size() < kHeader) {
            failure_.Reason = DataReason::CutZstd;
            return false;
        }
        // The payload, read and dropped; counted as the file's bytes here,
        // since no decoder takes them.
        uint64_t left = LittleEndian32(head, 4);
        Count(kHeader);
        if (left > 0 && skipped.empty()) skipped.resize(size_t{64} << 10);
        while (left > 0) {
            uint64_t pos = 0;
            const ssize_t got =
                input_->ReadNext(skipped.data(), std::min<uint64_t>(left, skipped.size()), pos);
            if (got < 0) {
                failure_ = input_->Failure();
                return false;
            }
            if (got == 0) {
                failure_.Reason = DataReason::CutZstd;
                return false;
            }
            left -= static_cast<uint64_t>(got);
            Count(static_cast<uint64_t>(got));
        }
    }
    // The first other frame, given back to its decoder; anything but an lz4
    // frame is taken for zstd, whose decoder names what it finds (and ends
    // cleanly on nothing: data of skippable frames alone).
    const Compression kind = CompressionOf(reinterpret_cast<const unsigned char*>(head.data()),
                                           head.size()) == Compression::Lz4
                                 ? Compression::Lz4
                                 : Compression::Zstd;
    decoder_ = MakeDecompressor(
        kind, std::make_unique<PrefixedSource>(std::move(head), std::move(input_)));
    if (counter_) decoder_->CountsFileBytes(counter_);
    return true;
}

ssize_t SkippableFramesSource::Read(char* buf, size_t n) {
    if (failure_ || (!decoder_ && !Start())) return -1;
    uint64_t pos = 0;
    const ssize_t got = decoder_->ReadNext(buf, n, pos);
    if (got < 0) failure_ = decoder_->Failure();
    return got;
}

}  // namespace tallyrook
