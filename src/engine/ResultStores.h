#pragma once
// Sinks that keep a run's lines for reading back: in memory, or in a
// temporary result file with CR LF line ends.

#include <memory>
#include <optional>
#include <string>

#include "base/BlockArena.h"
#include "base/FileIO.h"
#include "engine/RunSink.h"
#include "engine/TempFiles.h"

namespace tallyrook {

// Keeps the lines in memory, as few large segments.
class MemoryStore : public RunSink {
  public:
    bool Lines(const LineBatch& batch) override;
    // Keeps a sorted result as it is when nothing came before it.
    bool SortedLines(const std::shared_ptr<ResultLines>& lines) override;

    const ResultLines& Result() const { return *result_; }
    // Hands the lines over; the store is empty afterwards.
    std::shared_ptr<ResultLines> Take();

  private:
    std::shared_ptr<ResultLines> result_ = std::make_shared<ResultLines>();
    BlockArena arena_;  // the lines' bytes, in big blocks
};

// Writes the lines to a new temporary result file "Temp<n>.txt" in `dir`,
// made when the first lines are due. The file is removed with the store
// unless it was kept (handed to a text viewer).
class TempFileStore : public RunSink {
  public:
    explicit TempFileStore(std::string dir) : dir_(std::move(dir)) {}
    ~TempFileStore() override;
    TempFileStore(const TempFileStore&) = delete;
    TempFileStore& operator=(const TempFileStore&) = delete;

    bool StartLines() override;
    bool Lines(const LineBatch& batch) override;
    bool EndLines() override;
    const Problem* Failure() const override { return failure_ ? &*failure_ : nullptr; }

    // The file, open for reading and writing; read it back through File().Fd.
    const TempFile& File() const { return file_; }
    // The file stays when the store goes; its descriptor is closed.
    void Keep();

  private:
    bool WriteFailed();

    std::string dir_;
    TempFile file_;
    bool kept_ = false;
    BufferedWriter writer_;
    std::optional<Problem> failure_;
};

}  // namespace tallyrook
