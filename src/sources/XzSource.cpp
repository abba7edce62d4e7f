#include "sources/XzSource.h"

#include <lzma.h>

#include <cerrno>
#include <cstdint>

#include "base/Problem.h"

namespace tallyrook {
namespace {

// Why a read fails, for a result of the library.
ReadFailure FailureOf(lzma_ret result, DataReason corrupt, DataReason cut) {
    switch (result) {
        case LZMA_MEM_ERROR:
            return {ENOMEM};
        case LZMA_MEMLIMIT_ERROR:
            return {.Reason = DataReason::XzMemory};
        case LZMA_BUF_ERROR:
            return {.Reason = cut};  // no step forward with the input at its end
        default:
            return {.Reason = corrupt};  // damage, or options no decoder knows
    }
}

}  // namespace

struct XzSource::Stream {
    lzma_stream State = LZMA_STREAM_INIT;
    lzma_ret Init;
    explicit Stream(bool alone) {
        // A stream needs what its dictionary needs: 64 MiB for xz -9, 1.5 GiB
        // for the largest preset. A header may claim up to 4 GiB, which a few
        // damaged bytes do; such data is refused instead of taking the memory.
        // Joined streams are read as one.
        Init = alone ? lzma_alone_decoder(&State, kXzMemoryLimit)
                     : lzma_stream_decoder(&State, kXzMemoryLimit, LZMA_CONCATENATED);
    }
    ~Stream() { lzma_end(&State); }
};

XzSource::XzSource(std::unique_ptr<ByteSource> input, bool alone)
    : Decompressor(std::move(input)),
      stream_(std::make_unique<Stream>(alone)),
      corrupt_(alone ? DataReason::CorruptLzma : DataReason::CorruptXz),
      cut_(alone ? DataReason::CutLzma : DataReason::CutXz) {}

XzSource::~XzSource() = default;

size_t XzSource::Decode(char* buf, size_t n, ReadFailure& failure) {
    Stream& s = *stream_;
    if (s.Init != LZMA_OK) {
        failure = FailureOf(s.Init, corrupt_, cut_);
        return 0;
    }
    size_t made = 0;
    while (made < n && !done_) {
        const bool more = FillInput(failure);
        if (failure) return made;
        s.State.next_in = in_;
        s.State.avail_in = inLeft_;
        s.State.next_out = reinterpret_cast<uint8_t*>(buf + made);
        s.State.avail_out = n - made;
        // Told the input's end, the decoder tells whether the last stream
        // was whole.
        const lzma_ret result = lzma_code(&s.State, more ? LZMA_RUN : LZMA_FINISH);
        const size_t used = inLeft_ - s.State.avail_in;
        const size_t out = (n - made) - s.State.avail_out;
        in_ += used;
        inLeft_ -= used;
        made += out;
        if (result == LZMA_STREAM_END) {
            done_ = true;
        } else if (result != LZMA_OK) {
            failure = FailureOf(result, corrupt_, cut_);
            return made;
        } else if (used == 0 && out == 0) {
            // No step forward: cut with no input left; never loop on it.
            failure.Reason = more ? corrupt_ : cut_;
            return made;
        }
    }
    return made;
}

}  // namespace tallyrook
