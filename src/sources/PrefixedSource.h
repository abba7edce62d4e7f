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
    ReadFailure Failure() const override { return failure_; }

  private:
    std::string prefix_;
    size_t given_ = 0;
    std::unique_ptr<ByteSource> rest_;
    ReadFailure failure_;
};

// Reads up to n first bytes of a stream (fewer only at its end): false on a
// read error (the stream's Failure() tells why).
bool ReadFirstBytes(ByteSource& stream, size_t n, std::string& first);

// The stream as it reads, or decompressed when its first bytes say it is
// compressed. Null with `failure` set on a read error.
std::unique_ptr<ByteSource> DecodedStream(std::unique_ptr<ByteSource> stream, ReadFailure& failure);

}  // namespace tallyrook
