#pragma once
// The bytes of lz4 data in the legacy format (lz4 -l, and old lz4 tools):
// after its magic, blocks of at most 8 MiB each compressed alone, every one
// told by its compressed size; the data ends after a whole block. Joined
// legacy files are read on (a magic where a size would be).

#include <memory>

#include "sources/Decompressor.h"

namespace tallyrook {

class Lz4LegacySource final : public Decompressor {
  public:
    explicit Lz4LegacySource(std::unique_ptr<ByteSource> input);
    ~Lz4LegacySource() override;

  private:
    size_t Decode(char* buf, size_t n, ReadFailure& failure) override;
    // Copies the next `want` input bytes to `to`: how many there were (fewer
    // only at the input's end or on a read error, then `failure` is set).
    size_t Take(char* to, size_t want, ReadFailure& failure);
    // Reads and decodes the next block into out_: false at the clean end of
    // the data or on damage (then `failure` is set).
    bool NextBlock(ReadFailure& failure);

    std::unique_ptr<char[]> block_;  // one compressed block
    std::unique_ptr<char[]> out_;    // what it holds
    size_t outSize_ = 0;
    size_t outGiven_ = 0;
};

}  // namespace tallyrook
