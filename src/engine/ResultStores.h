#pragma once
// Stores that keep a run's lines for reading back: in memory, or in a
// temporary result file with CR LF line ends. A run, a tab and the terminal
// hold one through ResultStore and make it with MakeResultStore.

#include <memory>
#include <optional>
#include <string>

#include "base/BlockArena.h"
#include "base/FileIO.h"
#include "base/HugeArray.h"
#include "engine/Columns.h"
#include "engine/RunSink.h"
#include "engine/TempFiles.h"

namespace tallyrook {

// What handing a store's lines to a sink came to.
enum class Sent {
    Done,
    Stopped,        // the sink said no: its Failure says why, or its reader left
    ReadFailed,     // the store's Failure says why
    NotTheseLines,  // the order is not over the lines held
};

// Lines are added as a sink's (StartLines, Lines, EndLines) and read back
// whole, as they came or in an order over them.
class ResultStore : public RunSink {
  public:
    // The lines added so far.
    size_t LineCount() const { return lines_; }
    const Problem* Failure() const override { return failure_ ? &*failure_ : nullptr; }

    // The lines when they are held in memory, handed over (the store is
    // empty afterwards); null when they are in a file.
    virtual std::shared_ptr<ResultLines> Take() { return nullptr; }
    // The file holding the lines; null when they are in memory.
    virtual const TempFile* File() const { return nullptr; }
    // The file stays when the store goes (a text viewer reads it); its
    // descriptor is closed.
    virtual void Keep() {}

    // Hands every line to the sink's Lines, in the order they came. Lines
    // read back from a file end in '\n' (CR LF ends lose their CR).
    virtual Sent SendAll(RunSink& sink) = 0;
    // Hands the lines to the sink in `order`: order[p] is the number, from
    // 0 as they came, of the line at position p. A memory store gives them
    // as one ordered result (SortedLines) and is empty afterwards.
    virtual Sent SendInOrder(HugeArray<uint32_t> order, RunSink& sink) = 0;

  protected:
    size_t lines_ = 0;
    std::optional<Problem> failure_;
};

// A memory store for CacheType::Memory, else a file store in `tempDir`.
std::unique_ptr<ResultStore> MakeResultStore(CacheType cache, const std::string& tempDir);

// Keeps the lines in memory, as few large segments.
class MemoryStore final : public ResultStore {
  public:
    bool Lines(const LineBatch& batch) override;
    // Keeps a sorted result as it is when nothing came before it.
    bool SortedLines(const std::shared_ptr<ResultLines>& lines) override;

    const ResultLines& Result() const { return *result_; }
    std::shared_ptr<ResultLines> Take() override;
    Sent SendAll(RunSink& sink) override;
    Sent SendInOrder(HugeArray<uint32_t> order, RunSink& sink) override;

  private:
    std::shared_ptr<ResultLines> result_ = std::make_shared<ResultLines>();
    BlockArena arena_;  // the lines' bytes, in big blocks
};

// Writes the lines to a new temporary result file "Temp<n>.txt" in `dir`,
// made when the first lines are due. The file is removed with the store
// unless it was kept.
class TempFileStore final : public ResultStore {
  public:
    explicit TempFileStore(std::string dir) : dir_(std::move(dir)) {}
    ~TempFileStore() override;
    TempFileStore(const TempFileStore&) = delete;
    TempFileStore& operator=(const TempFileStore&) = delete;

    bool StartLines() override;
    bool Lines(const LineBatch& batch) override;
    bool EndLines() override;

    // The file, open for reading and writing; it is read back through
    // File()->Fd, never by name.
    const TempFile* File() const override { return &file_; }
    void Keep() override;
    Sent SendAll(RunSink& sink) override;
    Sent SendInOrder(HugeArray<uint32_t> order, RunSink& sink) override;

  private:
    bool WriteFailed();
    Sent ReadFailed(int err);

    std::string dir_;
    TempFile file_;
    bool kept_ = false;
    BufferedWriter writer_;
};

}  // namespace tallyrook
