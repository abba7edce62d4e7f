#include "engine/ResultStores.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tallyrook {

bool MemoryStore::Lines(const LineBatch& batch) {
    ResultLines::Segment seg;
    seg.Size = batch.Size;
    seg.Bytes = arena_.Take(batch.Size);
    std::memcpy(seg.Bytes.get(), batch.Text, batch.Size);
    seg.Starts.assign(batch.Starts, batch.Starts + batch.Count);
    result_->Append(std::move(seg));
    return true;
}

bool MemoryStore::SortedLines(const std::shared_ptr<ResultLines>& lines) {
    if (result_->LineCount() != 0) return RunSink::SortedLines(lines);
    result_ = lines;
    return true;
}

std::shared_ptr<ResultLines> MemoryStore::Take() {
    auto taken = std::move(result_);
    result_ = std::make_shared<ResultLines>();
    return taken;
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

}  // namespace tallyrook
