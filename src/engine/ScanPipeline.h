#pragma once
// Runs the chunk scans of a list of files on several threads and hands the
// results back strictly in scan order, so the outcome equals that of one
// thread. The chunk results waiting to be merged are capped by bytes, which
// keeps memory flat however large the result and however many threads run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Problem.h"
#include "engine/ChunkScanner.h"
#include "engine/SpanBuild.h"
#include "sources/ByteSource.h"

namespace tallyrook {

// [Begin, End) of a file; End UINT64_MAX: to wherever the file ends.
struct ByteRange {
    uint64_t Begin = 0;
    uint64_t End = UINT64_MAX;
};

struct ScanFile {
    std::string Path;
    uint64_t Size = 0;
    bool Stream = false;  // read whole by one task (compressed); so is a file of size 0
    const ScanSettings* Settings = nullptr;  // null: the pipeline's
    // Empty: the whole file. Else the stretches to scan, in order, the last
    // reading to the end: what its index leaves once the spans it rules out
    // are taken away.
    std::vector<ByteRange> Ranges;
    SpanBuild* Build = nullptr;  // spans to sign after the file's scan
};

struct ChunkDone {
    size_t File = 0;
    bool Missing = false;                  // the file is gone since it was listed
    const Problem* OpenProblem = nullptr;  // why the file could not be opened
    uint64_t SizeAfter = kUnknownSize;     // the file's size once the chunk was scanned
    bool Completed = true;                 // false: read error (Output.Failure) or stop
    const ChunkOutput* Output = nullptr;
};

class ScanPipeline {
  public:
    ScanPipeline(const std::vector<ScanFile>& files, const ScanSettings& settings, unsigned threads,
                 uint64_t chunkSize = kDefaultChunkSize, size_t blockSize = kDefaultBlockSize);
    ~ScanPipeline();

    // Calls merge for every chunk in order; merge returns false to stop the
    // scan. tick runs at least every 100 ms on the calling thread (progress,
    // cancel) and also returns false to stop. Returns false when stopped.
    bool Run(const std::function<bool(const ChunkDone&)>& merge, const std::function<bool()>& tick);

    // Chunks of this file not yet scanned are skipped (its end was met or it failed).
    void DropFile(size_t file);

    uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
    // The bytes to read: the files' sizes less the stretches left out.
    uint64_t TotalBytes() const { return totalBytes_; }

  private:
    class Pass;  // one Run: the window of results, the workers and the merge
    struct Task {
        size_t File;
        uint64_t Begin;  // for Sign: spans [Begin, End)
        uint64_t End;
        bool Sign = false;  // signs spans of the file's build; no lines
    };
    void AddScanTasks(size_t file, uint64_t begin, uint64_t end);
    void Sign(const Task& task, SignatureBuilder& builder, std::vector<char>& buffer);

    // A file is opened once, by the first chunk that gets to it, and read by
    // all its chunks through the same descriptor: a file renamed or removed
    // during the scan is still read to its end.
    struct OpenFile {
        std::once_flag Opened;
        std::unique_ptr<ByteSource> Source;
        bool Missing = false;
        bool Failed = false;
        Problem Trouble;
        std::atomic<uint32_t> Pending{0};  // its chunks not done yet; the last one closes it
    };
    void Open(size_t file);
    void ChunkDoneWith(size_t file);

    const std::vector<ScanFile>& files_;
    const ScanSettings& settings_;
    unsigned threads_;
    uint64_t chunkSize_;
    size_t blockSize_;
    std::vector<Task> tasks_;
    // Per file: dropped (1) or not; set by the merging thread, read by
    // workers through atomic_ref (a vector of atomics could not be sized). A
    // stale value only costs a wasted scan.
    bool Dropped(size_t file) {
        return std::atomic_ref<uint8_t>(dropped_[file]).load(std::memory_order_relaxed) != 0;
    }
    std::vector<uint8_t> dropped_;
    std::unique_ptr<OpenFile[]> open_;
    std::atomic<uint64_t> bytesRead_{0};
    uint64_t totalBytes_ = 0;
};

}  // namespace tallyrook
