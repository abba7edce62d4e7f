#pragma once
// A stream of the bytes a compressed source holds. The compressed bytes are
// taken from the input in big reads and counted as the progress of the file;
// a damaged input gives the bytes decoded before the damage, then fails with
// a DataReason (base/Problem.h) that names the damage.

#include <memory>

#include "sources/ByteSource.h"

namespace tallyrook {

class Decompressor : public ByteSource {
  public:
    explicit Decompressor(std::unique_ptr<ByteSource> input);
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    bool Positioned() const final { return false; }
    uint64_t ListedSize() const final { return kUnknownSize; }
    ssize_t ReadAt(char* buf, size_t n, uint64_t offset) final;
    ssize_t Read(char* buf, size_t n) final;
    uint64_t SizeNow() const final { return kUnknownSize; }
    bool CountsFileBytes(std::atomic<uint64_t>* counter) final;
    ReadFailure Failure() const final { return failure_; }

  protected:
    // Decodes into buf from the input buffer: the bytes made, 0 only at the
    // clean end of the data; on damage or a failed input sets `failure`
    // (bytes made before it are still returned).
    virtual size_t Decode(char* buf, size_t n, ReadFailure& failure) = 0;

    // Makes sure input waits unless the input has ended: false at its end or
    // on a read error (then `failure` is the input's).
    bool FillInput(ReadFailure& failure);

    // A decoder may step back over bytes it read ahead (inflate does at a
    // member's end): so many bytes before in_ are the input's, even when they
    // came with an earlier read.
    static constexpr size_t kHistory = 64;
    const unsigned char* in_ = nullptr;  // the input not yet decoded
    size_t inLeft_ = 0;
    bool inputEnded_ = false;

  private:
    std::unique_ptr<ByteSource> input_;
    // Left uninitialised: a small file touches little of it.
    std::unique_ptr<unsigned char[]> buffer_;
    std::atomic<uint64_t>* counter_ = nullptr;
    // Input bytes that end where the input read ends, at most kHistory of
    // them before the block.
    size_t history_ = 0;
    // Met after bytes that were handed out: told by the next Read.
    ReadFailure failure_;
    bool ended_ = false;
};

// The kind of data that begins with these bytes (at least 4 when there are).
// A skippable frame may begin zstd data (pzstd writes one first) or lz4 data:
// the first frame after the skippable ones tells which.
enum class Compression { None, Gzip, Zstd, Bzip2, Xz, Lzma, Lz4, Lz4Legacy, SkippableFrames };
Compression CompressionOf(const unsigned char* first, size_t n);
// True when fewer bytes than a header are the start of one: what follows
// them decides.
bool MayStillBeCompressed(const unsigned char* first, size_t n);

// A decompressor of that kind over the input (a stream read to its end).
std::unique_ptr<ByteSource> MakeDecompressor(Compression kind, std::unique_ptr<ByteSource> input);

}  // namespace tallyrook
