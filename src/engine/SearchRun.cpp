#include "engine/SearchRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/ByteBuffer.h"
#include "engine/LineMatcher.h"
#include "engine/RequestLanguage.h"
#include "engine/ResultLines.h"
#include "engine/ScanPipeline.h"
#include "engine/SortIndex.h"
#include "engine/StatusText.h"
#include "engine/TempFiles.h"
#include "state/ColumnNames.h"

namespace tallyrook {
namespace {

using Clock = std::chrono::steady_clock;

// Segments of a sorted result stay below this size (32-bit line starts).
constexpr size_t kSegmentLimit = size_t{1} << 30;

std::string Reason(int err) {
    return std::strerror(err);
}

// Writes LF-ended lines to fd with CR LF line ends, in large writes.
class CrLfWriter {
  public:
    bool Write(int fd, const char* data, size_t n) {
        const char* end = data + n;
        while (data < end) {
            const char* nl = static_cast<const char*>(std::memchr(data, '\n', end - data));
            const size_t len = nl - data;
            char* dst = buffer_.Reserve(len + 2);
            std::memcpy(dst, data, len);
            dst[len] = '\r';
            dst[len + 1] = '\n';
            buffer_.Grow(len + 2);
            data = nl + 1;
            if (buffer_.size() >= (size_t{1} << 20) && !Flush(fd)) return false;
        }
        return true;
    }
    bool Flush(int fd) {
        const bool ok = WriteAll(fd, buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

  private:
    ByteBuffer buffer_;
};

ResultLines::Segment CopySegment(const ChunkOutput& out) {
    ResultLines::Segment seg;
    seg.Size = out.Text.size();
    seg.Bytes.reset(new char[seg.Size]);
    std::memcpy(seg.Bytes.get(), out.Text.data(), seg.Size);
    seg.Starts = out.Starts;
    return seg;
}

// The lines of `source` in the order of `entries`.
std::shared_ptr<ResultLines> Reorder(const ResultLines& source,
                                     const std::vector<SortEntry>& entries) {
    auto sorted = std::make_shared<ResultLines>();
    size_t i = 0;
    while (i < entries.size()) {
        size_t bytes = 0, j = i;
        while (j < entries.size()) {
            const size_t len = source.Line(entries[j].Index).size() + 1;
            if (j > i && bytes + len > kSegmentLimit) break;
            bytes += len;
            ++j;
        }
        ResultLines::Segment seg;
        seg.Size = bytes;
        seg.Bytes.reset(new char[bytes]);
        seg.Starts.reserve(j - i);
        size_t at = 0;
        for (size_t k = i; k < j; ++k) {
            const std::string_view line = source.Line(entries[k].Index);
            seg.Starts.push_back(static_cast<uint32_t>(at));
            std::memcpy(seg.Bytes.get() + at, line.data(), line.size());
            at += line.size();
            seg.Bytes[at++] = '\n';
        }
        sorted->Append(std::move(seg));
        i = j;
    }
    return sorted;
}

bool WriteResult(int fd, const ResultLines& lines) {
    CrLfWriter writer;
    for (const ResultLines::Segment& seg : lines.Segments())
        if (!writer.Write(fd, seg.Bytes.get(), seg.Size)) return false;
    return writer.Flush(fd);
}

class Run {
  public:
    Run(const RunInput& in, SearchHost& host) : in_(in), host_(host) {}
    RunOutcome Execute();

  private:
    bool PlanFiles();
    std::string ReadSample() const;
    bool Merge(const ChunkDone& done);
    bool Tick();
    bool FlushStream();
    bool FlushTemp();
    void ReportTempWriteError();  // after a failed write, with errno still its reason
    bool Sort();
    void Print();
    void Finish();
    void RemoveTemp();

    const RunInput& in_;
    SearchHost& host_;
    RunOutcome out_;
    bool sorting_ = false;
    bool disk_ = false;
    bool stream_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
    TempFile temp_;
    bool tempHandedOver_ = false;

    std::vector<ScanFile> files_;
    std::vector<int64_t> keptInFile_;
    std::vector<uint64_t> readEnd_;  // per file: past the last byte read so far, 0: none read
    ScanPipeline* pipeline_ = nullptr;
    CrLfWriter crlf_;
    ByteBuffer streamed_;  // printed text not yet handed to a streaming host
    Clock::time_point lastStreamed_ = Clock::now();
    std::shared_ptr<ResultLines> result_ = std::make_shared<ResultLines>();
    std::vector<std::unique_ptr<char[]>> keyStore_;
    std::vector<SortEntry> entries_;
    uint32_t printed_ = 0;
    int64_t widestPosition_ = 0;
    std::string widestLine_;
    Clock::time_point lastProgress_ = Clock::now();
};

bool Run::PlanFiles() {
    if (in_.Files.empty()) return true;
    const int32_t last =
        std::min<int32_t>(in_.LastFileIndex, static_cast<int32_t>(in_.Files.size()) - 1);
    for (int32_t f = 0; f <= last; ++f) {
        const std::string& path = in_.Files[f];
        if (path.empty()) continue;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            // A file that no longer exists is passed over without a word.
            if (errno != ENOENT && errno != ENOTDIR) {
                host_.ReportError("Cannot read " + path + ": " + Reason(errno));
                out_.HadErrors = true;
            }
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            host_.ReportError("Cannot read " + path + ": " +
                              (S_ISDIR(st.st_mode) ? Reason(EISDIR) : "not a regular file"));
            out_.HadErrors = true;
            continue;
        }
        files_.push_back({path, static_cast<uint64_t>(st.st_size)});
    }
    keptInFile_.assign(files_.size(), 0);
    readEnd_.assign(files_.size(), 0);
    return true;
}

std::string Run::ReadSample() const {
    // The first bytes of the first readable file tell which terms and bytes
    // are rare in this text.
    constexpr size_t kSample = 256 * 1024;
    std::string sample(kSample, '\0');
    for (const ScanFile& file : files_) {
        if (file.Size < 4096) continue;  // too short to tell: not even opened
        const int fd = ::open(file.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        const ssize_t n = ::pread(fd, sample.data(), sample.size(), 0);
        ::close(fd);
        if (n < 4096) continue;
        sample.resize(n);
        return sample;
    }
    return {};
}

bool Run::FlushStream() {
    lastStreamed_ = Clock::now();
    if (streamed_.empty()) return true;
    const bool ok = host_.AppendResult(streamed_.data(), streamed_.size());
    streamed_.clear();
    if (!ok) cancelled_ = true;  // the output was closed: nobody reads any more
    return ok;
}

void Run::ReportTempWriteError() {
    host_.ReportError("Cannot write the temporary file " + temp_.Path + ": " + Reason(errno));
}

bool Run::FlushTemp() {
    if (crlf_.Flush(temp_.Fd)) return true;
    ReportTempWriteError();
    failed_ = true;
    return false;
}

bool Run::Tick() {
    if (in_.Cancel && in_.Cancel->load()) {
        cancelled_ = true;
        return false;
    }
    const auto now = Clock::now();
    // What was found so far reaches a terminal within a tenth of a second.
    if (now - lastStreamed_ >= std::chrono::milliseconds(100) && !FlushStream()) return false;
    if (now - lastProgress_ >= std::chrono::milliseconds(200)) {
        lastProgress_ = now;
        host_.Progress(pipeline_->BytesRead(), pipeline_->TotalBytes());
    }
    return true;
}

bool Run::Merge(const ChunkDone& done) {
    const std::string& path = files_[done.File].Path;
    if (done.OpenError) {
        pipeline_->DropFile(done.File);
        if (done.OpenError == ENOENT) return true;  // removed since the listing
        host_.ReportError("Cannot open " + path + ": " + Reason(done.OpenError));
        out_.HadErrors = true;
        return true;
    }
    if (done.NotRegular) {
        pipeline_->DropFile(done.File);
        host_.ReportError("Cannot read " + path + ": not a regular file");
        out_.HadErrors = true;
        return true;
    }
    const ChunkOutput& chunk = *done.Output;
    readEnd_[done.File] = std::max(readEnd_[done.File], chunk.ReadEnd);
    if (done.Completed && done.SizeAfter < readEnd_[done.File]) {
        // Bytes already read lie past the file's new end: it was cut while it
        // was read. This chunk may end in a line cut short, so its lines are
        // left out with the rest of the file.
        pipeline_->DropFile(done.File);
        host_.ReportError("Cannot read " + path +
                          " to its end: it became shorter during the search");
        out_.HadErrors = true;
        return true;
    }

    out_.LinesCounter += chunk.Kept;
    if (chunk.MaxSeparators > out_.MaxColumn) {
        out_.MaxColumn = chunk.MaxSeparators;
        widestPosition_ = keptInFile_[done.File] + chunk.WidestIndex;
        widestLine_ = chunk.WidestLine;
    }
    keptInFile_[done.File] += chunk.Kept;

    if (!chunk.Text.empty()) {
        if (stream_) {
            // Many small pieces (small files, rare hits) go out together.
            streamed_.Append(chunk.Text.data(), chunk.Text.size());
            if (streamed_.size() >= (size_t{256} << 10) && !FlushStream()) return false;
        }
        if (disk_) {
            if (!crlf_.Write(temp_.Fd, chunk.Text.data(), chunk.Text.size())) {
                ReportTempWriteError();
                failed_ = true;
                return false;
            }
        } else if (!stream_) {
            result_->Append(CopySegment(chunk));
        }
        if (sorting_) {
            auto keys = std::make_unique<char[]>(chunk.Keys.size() + 1);
            // Keys that are all empty leave the buffer without memory to copy from.
            if (!chunk.Keys.empty()) std::memcpy(keys.get(), chunk.Keys.data(), chunk.Keys.size());
            const size_t count = chunk.KeyStarts.size();
            for (size_t i = 0; i < count; ++i) {
                const uint32_t b = chunk.KeyStarts[i];
                const uint32_t e = i + 1 < count ? chunk.KeyStarts[i + 1] : chunk.Keys.size();
                entries_.push_back(
                    MakeSortEntry(std::string_view(keys.get() + b, e - b), printed_++));
            }
            keyStore_.push_back(std::move(keys));
        }
    }

    if (!done.Completed) {
        pipeline_->DropFile(done.File);
        if (chunk.Error) {
            host_.ReportError("Cannot read " + path + ": " + Reason(chunk.Error));
            out_.HadErrors = true;
        }
    } else if (chunk.FileEnded || chunk.EndedEarly) {
        // A byte 1A, or the file's end, came in this chunk: the chunks after
        // it hold nothing of the file (or bytes read before it was cut).
        pipeline_->DropFile(done.File);
    }
    return true;
}

bool Run::Sort() {
    host_.ChangeStatus(kStatusSorting);
    if (disk_) {
        auto loaded = std::make_shared<ResultLines>();
        std::string error;
        if (!ResultLines::LoadFile(temp_.Path, *loaded, error)) {
            host_.ReportError(error);
            return false;
        }
        result_ = std::move(loaded);
    }
    if (result_->LineCount() != entries_.size()) {
        host_.ReportError("The result changed while it was sorted; it is shown unsorted.");
        return true;
    }
    SortEntries(entries_, in_.SortOrder == 1);
    result_ = Reorder(*result_, entries_);
    entries_ = {};
    keyStore_.clear();
    if (disk_) {
        if (::ftruncate(temp_.Fd, 0) != 0 || ::lseek(temp_.Fd, 0, SEEK_SET) != 0 ||
            !WriteResult(temp_.Fd, *result_)) {
            ReportTempWriteError();
            return false;
        }
        result_ = std::make_shared<ResultLines>();
    }
    return true;
}

void Run::Print() {
    host_.ChangeStatus(kStatusPrinting);
    if (!in_.UseNotepad) {
        if (disk_)
            host_.LoadViewFromFile(temp_.Path);
        else
            host_.LoadViewFromResult(result_);
        return;
    }
    if (!disk_) {
        std::string error;
        if (!CreateTempResultFile(in_.TempDir, temp_, error)) {
            host_.ShowInfo("Error 4294967295\n" + error);
            return;
        }
        if (!WriteResult(temp_.Fd, *result_)) {
            ReportTempWriteError();
            return;
        }
    }
    ::close(temp_.Fd);
    temp_.Fd = -1;
    tempHandedOver_ = true;
    KeepTempFile(temp_);
    host_.OpenInTextViewer(temp_.Path);
}

void Run::RemoveTemp() {
    if (temp_.Fd >= 0) ::close(temp_.Fd);
    temp_.Fd = -1;
    if (!tempHandedOver_) RemoveTempFile(temp_);
}

RunOutcome Run::Execute() {
    host_.ChangeStatus(kStatusStarting);
    host_.ClearView();
    sorting_ = in_.SortColumn != kNoSort && in_.SortOrder != kNoSort && !in_.CountOnly;
    disk_ = in_.Cache != 0 && !in_.CountOnly;
    stream_ = host_.StreamsResult() && !sorting_;

    host_.ChangeStatus(kStatusPreparing);
    const SearchRequest request = ParseRequest(in_.SearchString, in_.CaseSensitive);
    out_.HasTerms = request.HasTerms();
    out_.RequestText = DescribeRequest(request);
    host_.ShowRequestLabel(out_.RequestText);

    host_.ChangeStatus(kStatusProcessing);
    if (disk_) {
        std::string error;
        if (!CreateTempResultFile(in_.TempDir, temp_, error)) {
            host_.ShowInfo("Error 4294967295\n" + error);
            out_.HadErrors = true;
            host_.ChangeStatus(kStatusReady);
            return out_;
        }
    }

    PlanFiles();
    const LineMatcher matcher(request, ReadSample());
    ScanSettings settings;
    settings.CountOnly = in_.CountOnly;
    settings.Matcher = &matcher;
    settings.Separator = in_.Separator;
    settings.Columns = in_.Columns;
    settings.SortColumn = sorting_ && in_.SortColumn < kColumnCount ? in_.SortColumn : -1;
    if (sorting_ && settings.SortColumn < 0)
        settings.SortColumn = 255;  // no line has it: empty keys

    unsigned threads = in_.Threads ? in_.Threads : std::thread::hardware_concurrency();
    ScanPipeline pipeline(files_, settings, std::max(1u, threads),
                          in_.ChunkSize ? in_.ChunkSize : kDefaultChunkSize,
                          in_.BlockSize ? in_.BlockSize : kDefaultBlockSize);
    pipeline_ = &pipeline;
    const bool scanned =
        pipeline.Run([this](const ChunkDone& d) { return Merge(d); }, [this] { return Tick(); });
    const bool flushed = scanned && FlushStream() && (!disk_ || FlushTemp());
    out_.BytesRead = pipeline.BytesRead();
    host_.Progress(pipeline.BytesRead(), pipeline.TotalBytes());
    pipeline_ = nullptr;

    if (!flushed || failed_) {
        out_.Cancelled = cancelled_;
        out_.HadErrors = out_.HadErrors || failed_;
        RemoveTemp();
        host_.ChangeStatus(kStatusReady);
        return out_;
    }

    out_.ColumnNames = in_.ColumnNames;
    if (widestPosition_ > 0 && in_.Separator != 0) {
        const DerivedColumns derived = ColumnNamesFromLine(widestLine_, in_.Separator);
        out_.ColumnNames = derived.Names;
        out_.MaxColumn = derived.MaxColumn;
        out_.ColumnNamesChanged = true;
    }

    if (sorting_ && !Sort()) {
        out_.HadErrors = true;
        RemoveTemp();
        host_.ChangeStatus(kStatusReady);
        return out_;
    }

    host_.ColumnsChanged(out_.MaxColumn, out_.ColumnNames);

    SummaryInput summary;
    summary.LinesCounter = out_.LinesCounter;
    summary.SourceTitle = in_.SourceTitle;
    summary.SelectedSet = in_.SelectedSet;
    summary.PresetNames = &in_.PresetNames;
    summary.HasTerms = out_.HasTerms;
    summary.SortColumn = in_.SortColumn;
    summary.SortOrder = in_.SortOrder;
    summary.ColumnNames = &out_.ColumnNames;
    out_.ResultText = BuildSummary(summary);
    host_.ShowSummaryLabel(out_.ResultText);

    Print();
    out_.Result = result_;
    result_.reset();
    RemoveTemp();
    host_.SetSearchBoxColor(out_.LinesCounter >= 1 ? SearchBoxColor::Found
                                                   : SearchBoxColor::NotFound);
    host_.ChangeStatus(kStatusReady);
    out_.Completed = true;
    return out_;
}

}  // namespace

RunOutcome ExecuteSearch(const RunInput& input, SearchHost& host) {
    Run run(input, host);
    return run.Execute();
}

}  // namespace tallyrook
