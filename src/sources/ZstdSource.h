#pragma once
// The bytes of zstd data: every frame of it in turn (skippable frames are
// passed over), each frame's checksum verified when it carries one.

#include <memory>

#include "sources/Decompressor.h"

namespace tallyrook {

class ZstdSource final : public Decompressor {
  public:
    explicit ZstdSource(std::unique_ptr<ByteSource> input);
    ~ZstdSource() override;

  private:
    size_t Decode(char* buf, size_t n, ReadFailure& failure) override;

    struct Context;
    std::unique_ptr<Context> context_;
    bool frameDone_ = true;  // no frame begun and not ended
};

}  // namespace tallyrook
