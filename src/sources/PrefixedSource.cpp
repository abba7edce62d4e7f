/*
 * Tells from a stream's first bytes whether it is compressed, without needing to seek back.
 * DecodedStream takes up to 4 bytes with ReadFirstBytes, picks the decompressor by them, and wraps
 * them with the stream in a PrefixedSource, so the decompressor still reads from byte 0.
 */
#include "sources/PrefixedSource.h"

#include <cerrno>
#include <cstring>

#include "sources/Decompressor.h"

namespace tallyrook {

PrefixedSource::PrefixedSource(std::string prefix, std::unique_ptr<ByteSource> rest)
    : prefix_(std::move(prefix)), rest_(std::move(rest)) {}

ssize_t PrefixedSource::ReadAt(char*, size_t, uint64_t) {
    failure_ = {ESPIPE};
    return -1;
}

ssize_t PrefixedSource::Read(char* buf, size_t n) {
    if (given_ < prefix_.size()) {
        // Never mixes prefix and stream in one call: with 4 prefix bytes and n = 100 it returns 4,
        // and the next call reads on.
        const size_t k = std::min(n, prefix_.size() - given_);
        std::memcpy(buf, prefix_.data() + given_, k);
        given_ += k;
        return static_cast<ssize_t>(k);
    }
    uint64_t pos = 0;
    const ssize_t got = rest_->ReadNext(buf, n, pos);
    if (got < 0) failure_ = rest_->Failure();
    return got;
}

bool ReadFirstBytes(ByteSource& stream, size_t n, std::string& first) {
    first.assign(n, '\0');
    size_t got = 0;
    uint64_t pos = 0;
    while (got < n) {
        const ssize_t k = stream.ReadNext(first.data() + got, n - got, pos);
        if (k < 0) return false;
        // A short stream is no error: one of 2 bytes leaves `first` 2 long.
        if (k == 0) break;
        got += static_cast<size_t>(k);
    }
    first.resize(got);
    return true;
}

std::unique_ptr<ByteSource> DecodedStream(std::unique_ptr<ByteSource> stream,
                                          ReadFailure& failure) {
    std::string first;
    if (!ReadFirstBytes(*stream, 4, first)) {
        failure = stream->Failure();
        return nullptr;
    }
    // Must come before `first` is moved away below.
    const Compression kind =
        CompressionOf(reinterpret_cast<const unsigned char*>(first.data()), first.size());
    auto whole = std::make_unique<PrefixedSource>(std::move(first), std::move(stream));
    return MakeDecompressor(kind, std::move(whole));
}

}  // namespace tallyrook
