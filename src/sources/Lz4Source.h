#pragma once
// The bytes of lz4 data in the frame format (what the lz4 tool writes): every
// frame of it in turn, skippable frames passed over, each block's and frame's
// checksum verified when it carries one. The legacy format (lz4 -l) has a
// reader of its own (Lz4LegacySource.h).

#include <memory>

#include "sources/Decompressor.h"

namespace tallyrook {

class Lz4Source final : public Decompressor {
  public:
    explicit Lz4Source(std::unique_ptr<ByteSource> input);
    ~Lz4Source() override;

  private:
    size_t Decode(char* buf, size_t n, ReadFailure& failure) override;

    struct Context;
    std::unique_ptr<Context> context_;
    bool frameDone_ = true;  // no frame begun and not ended
};

}  // namespace tallyrook
