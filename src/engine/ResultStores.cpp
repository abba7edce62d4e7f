#include "engine/ResultStores.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/FileLinesInOrder.h"

namespace tallyrook {
namespace {

// Lines read back from a file come in runs of about this many bytes.
constexpr size_t kReadBackBytes = size_t{1} << 20;
// A sorted file's lines are gathered into windows of this many bytes.
constexpr size_t kOrderWindowBytes = size_t{64} << 20;

LineRunVisit To(RunSink& sink) {
    return [&sink](const char* text, size_t size, const uint32_t* starts, size_t count) {
        return sink.Lines(LineBatch{text, size, starts, count});
    };
}

}  // namespace

std::unique_ptr<ResultStore> MakeResultStore(CacheType cache, const std::string& tempDir) {
    if (cache == CacheType::Memory) return std::make_unique<MemoryStore>();
    return std::make_unique<TempFileStore>(tempDir);
}

bool MemoryStore::Lines(const LineBatch& batch) {
    ResultLines::Segment seg;
    seg.Size = batch.Size;
    seg.Bytes = arena_.Take(batch.Size);
    std::memcpy(seg.Bytes.get(), batch.Text, batch.Size);
    seg.Starts.assign(batch.Starts, batch.Starts + batch.Count);
    result_->Append(std::move(seg));
    lines_ += batch.Count;
    return true;
}

bool MemoryStore::SortedLines(const std::shared_ptr<ResultLines>& lines) {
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

Sent MemoryStore::SendAll(RunSink& sink) {
    return SendLines(*result_, sink) ? Sent::Done : Sent::Stopped;
}

Sent MemoryStore::SendInOrder(HugeArray<uint32_t> order, RunSink& sink) {
    if (order.size() != result_->LineCount()) return Sent::NotTheseLines;
    // The ordered result is an order over the lines already held: no copy.
    std::shared_ptr<ResultLines> lines = Take();
    lines->SetOrder(std::move(order));
    return sink.SortedLines(lines) ? Sent::Done : Sent::Stopped;
}

TempFileStore::~TempFileStore() {
    if (file_.Fd >= 0) ::close(file_.Fd);
    if (!kept_) RemoveTempFile(file_);
}

bool TempFileStore::StartLines() {
    if (file_.Fd >= 0) return true;
    Problem problem;
    if (!CreateTempResultFile(dir_, file_, problem)) {
        failure_ = problem;
        return false;
    }
    writer_.Reset(file_.Fd);
    return true;
}

bool TempFileStore::WriteFailed() {
    failure_ = Problem{ProblemKind::TempWrite, file_.Path, writer_.Error()};
    return false;
}

bool TempFileStore::Lines(const LineBatch& batch) {
    lines_ += batch.Count;
    return writer_.PutCrLfLines(batch.Text, batch.Size) || WriteFailed();
}

bool TempFileStore::EndLines() {
    return writer_.Flush() || WriteFailed();
}

void TempFileStore::Keep() {
    kept_ = true;
    KeepTempFile(file_);
    if (file_.Fd >= 0) ::close(file_.Fd);
    file_.Fd = -1;
}

Sent TempFileStore::ReadFailed(int err) {
    failure_ = Problem{ProblemKind::Read, file_.Path, err};
    return Sent::ReadFailed;
}

Sent TempFileStore::SendAll(RunSink& sink) {
    if (file_.Fd < 0) return Sent::Done;  // no line came: no file was made
    int err = 0;
    switch (ReadFileLines(file_.Fd, kReadBackBytes, To(sink), err)) {
        case GatherResult::Done:
            return Sent::Done;
        case GatherResult::ReadError:
            return ReadFailed(err);
        default:
            return Sent::Stopped;
    }
}

Sent TempFileStore::SendInOrder(HugeArray<uint32_t> order, RunSink& sink) {
    if (order.size() != lines_) return Sent::NotTheseLines;
    if (file_.Fd < 0) return Sent::Done;
    // The lines stay in the file and are read from it in order, a window at
    // a time, through the descriptor they were written with.
    int err = 0;
    switch (GatherFileLinesInOrder(file_.Fd, order.data(), order.size(), kOrderWindowBytes,
                                   To(sink), err)) {
        case GatherResult::Done:
            return Sent::Done;
        case GatherResult::Stopped:
            return Sent::Stopped;
        case GatherResult::ReadError:
            return ReadFailed(err);
        case GatherResult::LineCountDiffers:
            return Sent::NotTheseLines;
    }
    return Sent::Done;
}

}  // namespace tallyrook
