#include "sources/Bzip2Source.h"

#include <bzlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "base/Problem.h"

namespace tallyrook {
namespace {

// Why a read fails, for an error of the library.
ReadFailure FailureOf(int result) {
    if (result == BZ_MEM_ERROR) return {ENOMEM};
    return {.Reason = DataReason::CorruptBzip2};
}

}  // namespace

struct Bzip2Source::Stream {
    bz_stream State{};
    bool Open = false;  // inside a stream: its end not met yet
    ~Stream() {
        if (Open) BZ2_bzDecompressEnd(&State);
    }
};

Bzip2Source::Bzip2Source(std::unique_ptr<ByteSource> input)
    : Decompressor(std::move(input)), stream_(std::make_unique<Stream>()) {}

Bzip2Source::~Bzip2Source() = default;

size_t Bzip2Source::Decode(char* buf, size_t n, ReadFailure& failure) {
    Stream& s = *stream_;
    size_t made = 0;
    while (made < n) {
        const bool more = FillInput(failure);
        if (failure) return made;
        if (!s.Open) {
            if (!more) return made;  // the end of the data, between streams
            // The next stream: the library checks its magic.
            s.State = bz_stream{};
            const int init = BZ2_bzDecompressInit(&s.State, 0, 0);
            if (init != BZ_OK) {
                failure = FailureOf(init);
                return made;
            }
            s.Open = true;
        }
        s.State.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in_));
        s.State.avail_in = static_cast<unsigned>(std::min<size_t>(inLeft_, UINT_MAX));
        s.State.next_out = buf + made;
        const size_t room = std::min<size_t>(n - made, UINT_MAX);
        s.State.avail_out = static_cast<unsigned>(room);
        const unsigned taken = static_cast<unsigned>(std::min<size_t>(inLeft_, UINT_MAX));
        const int result = BZ2_bzDecompress(&s.State);
        const size_t used = taken - s.State.avail_in;
        const size_t out = room - s.State.avail_out;
        in_ += used;
        inLeft_ -= used;
        made += out;
        if (result == BZ_STREAM_END) {
            BZ2_bzDecompressEnd(&s.State);
            s.Open = false;
            continue;
        }
        if (result != BZ_OK) {
            failure = FailureOf(result);
            return made;
        }
        if (used == 0 && out == 0) {
            // No step forward: with no input left the data was cut inside
            // the stream; with input left, never loop on it.
            failure.Reason = more ? DataReason::CorruptBzip2 : DataReason::CutBzip2;
            return made;
        }
    }
    return made;
}

}  // namespace tallyrook
