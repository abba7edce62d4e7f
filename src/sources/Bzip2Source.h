#pragma once
// The bytes of bzip2 data: every stream of it in turn, as `cat a.bz2 b.bz2`
// (or pbzip2, which writes one stream per block) makes. Each block's and each
// stream's check value is verified by the library.

#include <memory>

#include "sources/Decompressor.h"

namespace tallyrook {

class Bzip2Source final : public Decompressor {
  public:
    explicit Bzip2Source(std::unique_ptr<ByteSource> input);
    ~Bzip2Source() override;

  private:
    size_t Decode(char* buf, size_t n, ReadFailure& failure) override;

    struct Stream;
    std::unique_ptr<Stream> stream_;
};

}  // namespace tallyrook
