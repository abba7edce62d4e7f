#pragma once
// The bytes of gzip data: every member of it in turn, as `cat a.gz b.gz`
// makes (zero bytes after the last member are padding). Each member's check
// value is verified at its end.

#include <memory>

#include "sources/Decompressor.h"

struct inflate_state;

namespace tallyrook {

class GzipSource final : public Decompressor {
  public:
    explicit GzipSource(std::unique_ptr<ByteSource> input);
    ~GzipSource() override;

  private:
    size_t Decode(char* buf, size_t n, ReadFailure& failure) override;

    std::unique_ptr<inflate_state> state_;
    bool betweenMembers_ = true;
};

}  // namespace tallyrook
