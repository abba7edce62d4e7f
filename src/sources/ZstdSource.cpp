#include "sources/ZstdSource.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <cerrno>

#include "base/Problem.h"

namespace tallyrook {
namespace {

// The largest window a frame may ask for: 2 GiB (zstd --long=31, the most
// the zstd tools make), which the decoder then holds in memory. The library's
// default stops at 128 MiB, below what zstd --long makes of a big file.
constexpr int kWindowLogMax = sizeof(size_t) >= 8 ? 31 : 30;

// Why a read fails, for an error of the library.
ReadFailure FailureOf(size_t error) {
    switch (ZSTD_getErrorCode(error)) {
        case ZSTD_error_dictionary_wrong:
            return {.Reason = DataReason::ZstdDictionary};  // the frame names a dictionary
        case ZSTD_error_frameParameter_windowTooLarge:
            return {.Reason = DataReason::ZstdWindow};
        case ZSTD_error_memory_allocation:
            return {ENOMEM};
        default:
            return {.Reason = DataReason::CorruptZstd};
    }
}

}  // namespace

struct ZstdSource::Context {
    ZSTD_DCtx* Stream = ZSTD_createDCtx();
    Context() {
        if (Stream) ZSTD_DCtx_setParameter(Stream, ZSTD_d_windowLogMax, kWindowLogMax);
    }
    ~Context() { ZSTD_freeDCtx(Stream); }
};

ZstdSource::ZstdSource(std::unique_ptr<ByteSource> input)
    : Decompressor(std::move(input)), context_(std::make_unique<Context>()) {}

ZstdSource::~ZstdSource() = default;

size_t ZstdSource::Decode(char* buf, size_t n, ReadFailure& failure) {
    if (!context_->Stream) {
        failure.Error = ENOMEM;
        return 0;
    }
    size_t made = 0;
    while (made < n) {
        const bool more = FillInput(failure);
        if (failure) return made;
        if (!more && frameDone_) return made;  // the end of the data
        ZSTD_inBuffer in{in_, inLeft_, 0};
        ZSTD_outBuffer out{buf + made, n - made, 0};
        const size_t result = ZSTD_decompressStream(context_->Stream, &out, &in);
        in_ += in.pos;
        inLeft_ -= in.pos;
        made += out.pos;
        if (ZSTD_isError(result)) {
            failure = FailureOf(result);
            return made;
        }
        if (more && in.pos == 0 && out.pos == 0) {
            failure.Reason = DataReason::CorruptZstd;  // no step forward: never loop on it
            return made;
        }
        frameDone_ = result == 0;
        // With no input left, a frame not done may still flush what it holds;
        // when nothing comes, the data was cut inside the frame.
        if (!more && !frameDone_ && out.pos == 0) {
            failure.Reason = DataReason::CutZstd;
            return made;
        }
    }
    return made;
}

}  // namespace tallyrook
