#pragma once
// A stream whose first bytes were already read (to tell what it holds): it
// gives them again, then reads on from the stream.

#include <memory>
#include <string>

#include "sources/ByteSource.h"

namespace tallyrook {

class PrefixedSource final : public ByteSource {
  public:
    PrefixedSource(std::string prefix, std::unique_ptr<ByteSource> rest);

    bool Positioned() const override { return false; }
    uint64_t ListedSize() const override { return kUnknownSize; }
    ssize_t ReadAt(char* buf, size_t n, uint64_t offset) override;
    ssize_t Read(char* buf, size_t n) override;
    uint64_t SizeNow() const override { return kUnknownSize; }

  private:
    std::string prefix_;
    size_t given_ = 0;
    std::unique_ptr<ByteSource> rest_;
};

// Reads up to n first bytes of a stream (fewer only at its end): false with
// errno on a read error.
bool ReadFirstBytes(ByteSource& stream, size_t n, std::string& first);

// The stream as it reads, or decompressed when its first bytes say it is
// compressed. Null with errno on a read error.
std::unique_ptr<ByteSource> DecodedStream(std::unique_ptr<ByteSource> stream);

}  // namespace tallyrook
