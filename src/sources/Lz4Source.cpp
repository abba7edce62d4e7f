#include "sources/Lz4Source.h"

#include <lz4frame.h>

#include <cerrno>

#include "base/Problem.h"

namespace tallyrook {

struct Lz4Source::Context {
    LZ4F_dctx* Frame = nullptr;
    Context() {
        if (LZ4F_isError(LZ4F_createDecompressionContext(&Frame, LZ4F_VERSION))) Frame = nullptr;
    }
    ~Context() { LZ4F_freeDecompressionContext(Frame); }
};

Lz4Source::Lz4Source(std::unique_ptr<ByteSource> input)
    : Decompressor(std::move(input)), context_(std::make_unique<Context>()) {}

Lz4Source::~Lz4Source() = default;

size_t Lz4Source::Decode(char* buf, size_t n, ReadFailure& failure) {
    if (!context_->Frame) {
        failure.Error = ENOMEM;
        return 0;
    }
    size_t made = 0;
    while (made < n) {
        const bool more = FillInput(failure);
        if (failure) return made;
        if (!more && frameDone_) return made;  // the end of the data
        size_t used = inLeft_;
        size_t out = n - made;
        // The output moves between calls: the decoder keeps what later
        // blocks refer to in its own buffer.
        const size_t result =
            LZ4F_decompress(context_->Frame, buf + made, &out, in_, &used, nullptr);
        in_ += used;
        inLeft_ -= used;
        made += out;
        if (LZ4F_isError(result)) {
            failure.Reason = DataReason::CorruptLz4;
            return made;
        }
        // 0: a frame ended (the context is ready for the next one).
        frameDone_ = result == 0;
        if (used == 0 && out == 0) {
            // No step forward: with no input left the data was cut inside
            // the frame; with input left, never loop on it.
            failure.Reason = more ? DataReason::CorruptLz4 : DataReason::CutLz4;
            return made;
        }
    }
    return made;
}

}  // namespace tallyrook
