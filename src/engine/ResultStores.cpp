#include "engine/ResultStores.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tallyrook {
namespace {

// Lines read back from a file come in runs of about this many bytes.
constexpr size_t kReadBackBytes = size_t{1} << 20;
// A sorted file's lines are gathered into windows of this many bytes.
constexpr size_t kOrderWindowBytes = size_t{64} << 20;

// Hands runs of lines to the sink, keeping its last answer.
LineRunVisit To(RunSink& sink, SinkAnswer& said) {
    return [&sink, &said](const char* text, size_t size, const uint32_t* starts, size_t count) {
        said = sink.Lines(LineBatch{text, size, starts, count});
        return static_cast<bool>(said);
    };
}

}  // namespace

std::unique_ptr<ResultStore> MakeResultStore(CacheType cache, const std::string& tempDir) {
    if (cache == CacheType::Memory) return std::make_unique<MemoryStore>();
    return std::make_unique<TempFileStore>(tempDir);
}

SinkAnswer MemoryStore::Lines(const LineBatch& batch) {
    ResultLines::Segment seg;
    seg.Size = batch.Size;
    seg.Bytes = arena_.Take(batch.Size);
    std::memcpy(seg.Bytes.get(), batch.Text, batch.Size);
    seg.Starts.assign(batch.Starts, batch.Starts + batch.Count);
    result_->Append(std::move(seg));
    lines_ += batch.Count;
    return true;
}

SinkAnswer MemoryStore::SortedLines(const std::shared_ptr<ResultLines>& lines) {
    if (result_->LineCount() != 0) return RunSink::SortedLines(lines);
    result_ = lines;
    lines_ = lines->LineCount();
    return true;
}

std::shared_ptr<ResultLines> MemoryStore::Take() {
    auto taken = std::move(result_);
    result_ = std::make_shared<ResultLines>();
    lines_ = 0;
    return taken;
}

SinkAnswer MemoryStore::SendAll(RunSink& sink) {
    return SendLines(*result_, sink);
}

SinkAnswer MemoryStore::SendInOrder(HugeArray<uint32_t> order, RunSink& sink) {
    if (order.size() != lines_) return SendAll(sink);
    // The ordered result is an order over the lines already held: no copy.
    std::shared_ptr<ResultLines> lines = Take();
    lines->SetOrder(std::move(order));
    return sink.SortedLines(lines);
}

TempFileStore::~TempFileStore() {
    if (file_.Fd >= 0) ::close(file_.Fd);
    if (!kept_) RemoveTempFile(file_);
}

SinkAnswer TempFileStore::StartLines() {
    if (file_.Fd >= 0) return true;
    Problem problem;
    if (!CreateTempResultFile(dir_, file_, problem)) return SinkAnswer::Failed(problem);
    writer_.Reset(file_.Fd);
    return true;
}

SinkAnswer TempFileStore::WriteFailed() const {
    return SinkAnswer::Failed({ProblemKind::TempWrite, file_.Path, writer_.Error()});
}

SinkAnswer TempFileStore::Lines(const LineBatch& batch) {
    lines_ += batch.Count;
    if (!writer_.PutCrLfLines(batch.Text, batch.Size)) return WriteFailed();
    return true;
}

SinkAnswer TempFileStore::EndLines() {
    if (!writer_.Flush()) return WriteFailed();
    return true;
}

void TempFileStore::Keep() {
    kept_ = true;
    KeepTempFile(file_);
    if (file_.Fd >= 0) ::close(file_.Fd);
    file_.Fd = -1;
}

SinkAnswer TempFileStore::ReadBack(GatherResult got, int err, const SinkAnswer& said) const {
    switch (got) {
        case GatherResult::Done:
        case GatherResult::Stopped:
            return said;
        case GatherResult::LineCountDiffers:
            // Not the lines written: the file was changed while it was read.
            err = EIO;
            break;
        case GatherResult::ReadError:
            break;
    }
    return SinkAnswer::Failed({ProblemKind::Read, file_.Path, err});
}

SinkAnswer TempFileStore::SendAll(RunSink& sink) {
    if (file_.Fd < 0) return true;  // no line came: no file was made
    int err = 0;
    SinkAnswer said = true;
    const GatherResult got = ReadFileLines(file_.Fd, kReadBackBytes, To(sink, said), err);
    return ReadBack(got, err, said);
}

SinkAnswer TempFileStore::SendInOrder(HugeArray<uint32_t> order, RunSink& sink) {
    if (order.size() != lines_) return SendAll(sink);
    if (file_.Fd < 0) return true;
    // The lines stay in the file and are read from it in order, a window at
    // a time, through the descriptor they were written with.
    int err = 0;
    SinkAnswer said = true;
    const GatherResult got = GatherFileLinesInOrder(file_.Fd, order.data(), order.size(),
                                                    kOrderWindowBytes, To(sink, said), err);
    return ReadBack(got, err, said);
}

}  // namespace tallyrook
