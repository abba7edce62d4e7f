#pragma once
// Data that begins with skippable frames: zstd data (pzstd writes one before
// every frame) or lz4 data, which share that frame's magic. The skippable
// frames at the start are passed over; the first other frame's magic picks
// the decoder, which reads the rest (skippable frames further on included).

#include <memory>
#include <string>

#include "sources/ByteSource.h"

namespace tallyrook {

class SkippableFramesSource final : public ByteSource {
  public:
    explicit SkippableFramesSource(std::unique_ptr<ByteSource> input);

    bool Positioned() const override { return false; }
    uint64_t ListedSize() const override { return kUnknownSize; }
    ssize_t ReadAt(char* buf, size_t n, uint64_t offset) override;
    ssize_t Read(char* buf, size_t n) override;
    uint64_t SizeNow() const override { return kUnknownSize; }
    bool CountsFileBytes(std::atomic<uint64_t>* counter) override;
    ReadFailure Failure() const override { return failure_; }

  private:
    // Passes over the skippable frames and makes the decoder: false with
    // failure_ set when the input fails or ends inside a skippable frame.
    bool Start();
    // Input bytes no decoder takes, counted as the file's progress.
    void Count(uint64_t bytes);

    std::unique_ptr<ByteSource> input_;
    std::unique_ptr<ByteSource> decoder_;
    std::atomic<uint64_t>* counter_ = nullptr;
    ReadFailure failure_;
};

}  // namespace tallyrook
