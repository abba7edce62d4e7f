#pragma once
// The bytes of xz data: every stream of it in turn, as `cat a.xz b.xz` makes
// (stream padding between them passed over). Each block's check (CRC32,
// CRC64 or SHA-256) and each stream's index are verified. The older .lzma
// format (`alone`) holds one stream and no check.

#include <cstdint>
#include <memory>

#include "sources/Decompressor.h"

namespace tallyrook {

// The most memory one stream's decoder may take: a dictionary of 2 GiB and
// the decoder's own tables.
inline constexpr uint64_t kXzMemoryLimit = (uint64_t{2} << 30) + (uint64_t{64} << 20);

class XzSource final : public Decompressor {
  public:
    XzSource(std::unique_ptr<ByteSource> input, bool alone);
    ~XzSource() override;

  private:
    size_t Decode(char* buf, size_t n, ReadFailure& failure) override;

    struct Stream;
    std::unique_ptr<Stream> stream_;
    DataReason corrupt_, cut_;  // the reasons damage is told with, naming the format
    bool done_ = false;         // the last stream's end was met
};

}  // namespace tallyrook
