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
#include "engine/FileLinesInOrder.h"
#include "engine/RunSink.h"
#include "engine/TempFiles.h"

namespace tallyrook {

// Lines are added as a sink's (StartLines, Lines, EndLines) and read back
// whole, as they came or in an order over them.
class ResultStore : public RunSink {
  public:
    // The lines added so far.
    size_t LineCount() const { return lines_; }

    // The lines when they are held in memory, handed over (the store is
    // empty afterwards); null when they are in a file.
    virtual std::shared_ptr<ResultLines> Take() { return nullptr; }
    // The file holding the lines; null when they are in memory.
    virtual const TempFile* File() const { return nullptr; }
    // The file stays when the store goes (a text viewer reads it); its
    // descriptor is closed.
    virtual void Keep() {}

    // Hands every line to the sink's Lines, in the order they came, and
    // gives the sink's last answer, or the store's failure to read them back.
    // Lines read back from a file end in '\n' (CR LF ends lose their CR).
    virtual SinkAnswer SendAll(RunSink& sink) = 0;
    // The same in `order`: order[p] is the number, from 0 as they came, of
    // the line at position p, each line once. An order over another count of
    // lines sends them as they came; a file that no longer holds the lines
    // fails as one changed while it was read. A memory store gives them as
    // one ordered result (SortedLines) and is empty afterwards.
    virtual SinkAnswer SendInOrder(HugeArray<uint32_t> order, RunSink& sink) = 0;

  protected:
    size_t lines_ = 0;
};

// A memory store for CacheType::Memory, else a file store in `tempDir`.
std::unique_ptr<ResultStore> MakeResultStore(CacheType cache, const std::string& tempDir);

// Keeps the lines in memory, as few large segments.
class MemoryStore final : public ResultStore {
  public:
    SinkAnswer Lines(const LineBatch& batch) override;
    // Keeps a sorted result as it is when nothing came before it.
    SinkAnswer SortedLines(const std::shared_ptr<ResultLines>& lines) override;

    const ResultLines& Result() const { return *result_; }
    std::shared_ptr<ResultLines> Take() override;
    SinkAnswer SendAll(RunSink& sink) override;
    SinkAnswer SendInOrder(HugeArray<uint32_t> order, RunSink& sink) override;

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

    SinkAnswer StartLines() override;
    SinkAnswer Lines(const LineBatch& batch) override;
    SinkAnswer EndLines() override;

    // The file, open for reading and writing; it is read back through
    // File()->Fd, never by name.
    const TempFile* File() const override { return &file_; }
    void Keep() override;
    SinkAnswer SendAll(RunSink& sink) override;
    SinkAnswer SendInOrder(HugeArray<uint32_t> order, RunSink& sink) override;

  private:
    SinkAnswer WriteFailed() const;
    SinkAnswer ReadBack(GatherResult got, int err, const SinkAnswer& said) const;

    std::string dir_;
    TempFile file_;
    bool kept_ = false;
    BufferedWriter writer_;
};

}  // namespace tallyrook
