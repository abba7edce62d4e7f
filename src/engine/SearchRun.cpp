#include "engine/SearchRun.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "base/BlockArena.h"
#include "base/HugeArray.h"
#include "engine/ColumnNames.h"
#include "engine/IndexedFiles.h"
#include "engine/LineMatcher.h"
#include "engine/PageScans.h"
#include "engine/RequestLanguage.h"
#include "engine/ResultLines.h"
#include "engine/ResultStores.h"
#include "engine/ScanPipeline.h"
#include "engine/SortIndex.h"
#include "engine/SpanQuery.h"
#include "engine/Utf8Lines.h"
#include "engine/VisibleText.h"
#include "sources/LogFile.h"

namespace tallyrook {
namespace {

using Clock = std::chrono::steady_clock;

class Run {
  public:
    Run(const RunInput& in, RunSink& sink) : in_(in), sink_(sink) {}
    RunOutcome Execute();

  private:
    void PlanFiles();
    void ApplyPages(const SearchRequest& request, std::string_view sample,
                    const ScanSettings& base);
    std::string ReadSample() const;
    bool Merge(const ChunkDone& done);
    bool Tick();
    void Report(const Problem& p) {
        out_.HadErrors = true;
        sink_.Report(p);
    }
    // After a sink said other than go on: its failure is the run's, else
    // its reader left.
    void SinkStopped(const SinkAnswer& said);
    // True when the sink said go on; else SinkStopped.
    bool GoesOn(const SinkAnswer& said) {
        if (said) return true;
        SinkStopped(said);
        return false;
    }
    bool SortAndEmit();
    void LookForTimes(std::string_view sample);
    unsigned Threads() const {
        return std::max(1u, in_.Threads ? in_.Threads : std::thread::hardware_concurrency());
    }
    RunOutcome Fail();

    const RunInput& in_;
    RunSink& sink_;
    RunSink* target_ = &sink_;                // where the scan's lines go
    std::unique_ptr<ResultStore> collector_;  // a sorted run's lines before they are ordered
    RunOutcome out_;
    bool cancelled_ = false;
    bool failed_ = false;

    std::vector<ScanFile> files_;
    std::vector<int32_t> fileIndex_;        // per planned file: its index in in_.Files
    std::unique_ptr<PageScans> pageScans_;  // with FilePages
    std::vector<int64_t> keptInFile_;
    std::vector<uint64_t> readEnd_;  // per file: past the last byte read so far, 0: none read
    ScanPipeline* pipeline_ = nullptr;
    SortKeys sortKeys_;
    bool widestKept_ = false;     // a kept line has set widestLine_
    int64_t widestPosition_ = 0;  // its number among its file's kept lines
    std::string widestLine_;
    int32_t widestFile_ = 0;  // its index in in_.Files
};

void Run::PlanFiles() {
    if (in_.Files.empty()) return;
    const int32_t last =
        std::min<int32_t>(in_.LastFileIndex, static_cast<int32_t>(in_.Files.size()) - 1);
    for (int32_t f = 0; f <= last; ++f) {
        const std::string& path = in_.Files[f];
        if (path.empty()) continue;
        const LogFileInfo info = InspectLogFile(path);
        // A file that no longer exists is passed over, and named in the outcome.
        if (info.State == FileStatus::Failed) Report(info.Trouble);
        if (info.State == FileStatus::Missing) out_.MissingFiles.push_back(path);
        if (info.State != FileStatus::Found) continue;
        // A compressed file is decompressed from its start by one thread; one
        // that fits in a chunk is read whole anyway, without a look inside.
        const uint64_t chunk = in_.ChunkSize ? in_.ChunkSize : kDefaultChunkSize;
        ScanFile& file = files_.emplace_back();
        file.Path = path;
        file.Size = info.Size;
        file.Stream = info.Size > chunk && IsCompressedLogFile(path);
        fileIndex_.push_back(f);
    }
    keptInFile_.assign(files_.size(), 0);
    readEnd_.assign(files_.size(), 0);
}

void Run::ApplyPages(const SearchRequest& request, std::string_view sample,
                     const ScanSettings& base) {
    if (in_.FilePages.size() != in_.Files.size()) return;
    ScanSettings withMark = base;
    withMark.SkipByteOrderMark = true;
    pageScans_ = std::make_unique<PageScans>(request, withMark, sample);
    size_t kept = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
        const ScanSettings* settings = pageScans_->For(in_.FilePages[fileIndex_[i]]);
        if (!settings) continue;  // no line of it could be kept: not read
        files_[i].Settings = settings;
        files_[kept] = files_[i];
        fileIndex_[kept++] = fileIndex_[i];
    }
    files_.resize(kept);
    fileIndex_.resize(kept);
    keptInFile_.assign(kept, 0);
    readEnd_.assign(kept, 0);
}

std::string Run::ReadSample() const {
    // The first bytes of the first readable file tell which terms and bytes
    // are rare in this text.
    constexpr size_t kSample = 256 * 1024;
    std::string sample;
    for (const ScanFile& file : files_) {
        if (file.Size < 4096) continue;  // too short to tell: not even opened
        OpenedLogFile opened = OpenLogFile(file.Path, file.Size);
        if (!opened.Source) continue;
        sample.resize(kSample);
        uint64_t pos = 0;
        const ssize_t n = opened.Source->ReadNext(sample.data(), sample.size(), pos);
        if (n < 4096) continue;
        sample.resize(n);
        return sample;
    }
    return {};
}

void Run::SinkStopped(const SinkAnswer& said) {
    if (const Problem* p = said.Failure()) {
        Report(*p);
        failed_ = true;
    } else {
        cancelled_ = true;  // the output was closed: nobody reads any more
    }
}

bool Run::Tick() {
    if (in_.Cancel && in_.Cancel->load()) {
        cancelled_ = true;
        return false;
    }
    return GoesOn(sink_.Progress(pipeline_->BytesRead(), pipeline_->TotalBytes()));
}

bool Run::Merge(const ChunkDone& done) {
    const std::string& path = files_[done.File].Path;
    if (done.Missing || done.OpenProblem) {
        pipeline_->DropFile(done.File);
        if (done.OpenProblem) Report(*done.OpenProblem);
        // Removed since the listing: named once in the outcome.
        if (done.Missing && (out_.MissingFiles.empty() || out_.MissingFiles.back() != path))
            out_.MissingFiles.push_back(path);
        return true;
    }
    const ChunkOutput& chunk = *done.Output;
    readEnd_[done.File] = std::max(readEnd_[done.File], chunk.ReadEnd);
    if (done.Completed && done.SizeAfter < readEnd_[done.File]) {
        // Bytes already read lie past the file's new end: it was cut while it
        // was read. This chunk may end in a line cut short, so its lines are
        // left out with the rest of the file.
        pipeline_->DropFile(done.File);
        Report({ProblemKind::Shrunk, path, 0});
        return true;
    }

    out_.LinesCounter += chunk.Kept;
    out_.TimedLines += chunk.Timed;
    out_.UntimedLines += chunk.Untimed;
    if (chunk.MaxSeparators >= kColumnCount) out_.WideLines = true;
    if (chunk.MaxSeparators > out_.MaxColumn || (!widestKept_ && chunk.MaxSeparators >= 0)) {
        out_.MaxColumn = std::max(out_.MaxColumn, chunk.MaxSeparators);
        widestKept_ = true;
        widestPosition_ = keptInFile_[done.File] + chunk.WidestIndex;
        widestLine_ = chunk.WidestLine;
        widestFile_ = fileIndex_[done.File];
    }
    keptInFile_[done.File] += chunk.Kept;

    if (!chunk.Text.empty()) {
        const LineBatch batch{chunk.Text.data(), chunk.Text.size(), chunk.Starts.data(),
                              chunk.Starts.size(), fileIndex_[done.File]};
        if (!GoesOn(target_->Lines(batch))) return false;
        if (collector_)
            sortKeys_.AddAll(chunk.Keys.data(), chunk.Keys.size(), chunk.KeyStarts.data(),
                             chunk.KeyStarts.size());
    }

    if (!done.Completed) {
        pipeline_->DropFile(done.File);
        if (chunk.Failure) Report(ReadProblem(path, chunk.Failure));
    } else if (chunk.FileEnded || chunk.EndedEarly) {
        // A byte 1A, or the file's end, came in this chunk: the chunks after
        // it hold nothing of the file (or bytes read before it was cut).
        pipeline_->DropFile(done.File);
    }
    return true;
}

bool Run::SortAndEmit() {
    sink_.Stage(RunStage::Sorting);
    // The store goes (with its temporary file) once its lines are sent.
    const std::unique_ptr<ResultStore> store = std::move(collector_);
    if (!GoesOn(sink_.StartLines())) return false;
    if (store->LineCount() == sortKeys_.Count()) {
        if (!GoesOn(store->SendInOrder(
                sortKeys_.TakeOrder(in_.Order == SortOrder::Descending, Threads()), sink_)))
            return false;
    } else {
        // Not the lines the keys were taken from: they go out as they came.
        sortKeys_ = SortKeys();
        Report({ProblemKind::SortChanged, std::string(), 0});
        if (!GoesOn(store->SendAll(sink_))) return false;
    }
    return GoesOn(sink_.EndLines());
}

// No line was looked at for a time (the index ruled every span out, or no
// line passed the request): whether the time column holds times at all is
// told by the lines of the sample instead.
void Run::LookForTimes(std::string_view sample) {
    const TimeFilter times(in_.Times);
    size_t start = 0;
    while (start < sample.size()) {
        size_t end = sample.find('\n', start);
        if (end == std::string_view::npos) break;  // the sample's last line may be cut
        std::string_view line = sample.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (line.empty()) continue;
        if (times.Test(ColumnText(line, in_.Separator, in_.Times.Column)) ==
            TimeFilter::Verdict::NoTime)
            ++out_.UntimedLines;
        else
            ++out_.TimedLines;
    }
}

RunOutcome Run::Fail() {
    out_.Cancelled = cancelled_;
    out_.HadErrors = out_.HadErrors || failed_;
    out_.Completed = false;
    collector_.reset();
    sink_.Finish(out_);
    return out_;
}

RunOutcome Run::Execute() {
    sink_.Stage(RunStage::Starting);
    const bool sorting = in_.Sorting();

    sink_.Stage(RunStage::Preparing);
    const SearchRequest request = RequestOf(in_);
    out_.HasTerms = request.HasTerms();
    sink_.Begin({request, in_.Times});

    sink_.Stage(RunStage::Processing);
    if (sorting) {
        collector_ = MakeResultStore(in_.Cache, in_.TempDir);
        target_ = collector_.get();
        sortKeys_ = SortKeys(in_.NumericSort);
    }
    if (!in_.CountOnly && !GoesOn(target_->StartLines())) return Fail();

    PlanFiles();
    const std::string sample = ReadSample();
    const LineMatcher matcher(request, sample);
    ScanSettings settings;
    settings.CountOnly = in_.CountOnly;
    settings.Matcher = &matcher;
    settings.Separator = in_.Separator;
    settings.Columns = in_.Columns;
    settings.SortColumn = sorting && in_.SortColumn < kColumnCount ? in_.SortColumn : -1;
    if (sorting && settings.SortColumn < 0)
        settings.SortColumn = 255;  // no line has it: empty keys
    settings.FoldKeys = !in_.NumericSort;
    settings.ValueColumn = in_.CountOnly ? -1 : in_.CountColumn;
    if (settings.ValueColumn >= 0 && in_.CountWithTimes)
        settings.ValueTimeColumn = in_.Times.Column;
    const TimeFilter times(in_.Times);
    if (in_.Times.Active()) settings.Times = &times;
    SpanQuery spans;
    std::string indexDir;
    if (in_.UseIndex) {
        indexDir = in_.IndexDir.empty() ? DefaultIndexDir() : in_.IndexDir;
        spans = SpanQuery(request, in_.SpanShift ? in_.SpanShift : kDefaultSpanShift, in_.Times);
        settings.Spans = &spans;
    }
    ApplyPages(request, sample, settings);
    IndexedFiles indexed;
    if (in_.UseIndex)
        indexed.Plan(files_, settings, indexDir, in_.SignBytes, Threads(), out_.Index);

    ScanPipeline pipeline(files_, settings, Threads(),
                          in_.ChunkSize ? in_.ChunkSize : kDefaultChunkSize,
                          in_.BlockSize ? in_.BlockSize : kDefaultBlockSize);
    pipeline_ = &pipeline;
    bool scanned =
        pipeline.Run([this](const ChunkDone& d) { return Merge(d); }, [this] { return Tick(); });
    if (scanned && !in_.CountOnly && !GoesOn(target_->EndLines())) scanned = false;
    out_.BytesRead = pipeline.BytesRead();
    sink_.Progress(pipeline.BytesRead(), pipeline.TotalBytes());
    pipeline_ = nullptr;
    if (!scanned || failed_) return Fail();

    if (in_.Times.Active() && out_.TimedLines == 0 && out_.UntimedLines == 0) LookForTimes(sample);

    out_.ColumnNames = in_.ColumnNames;
    if (widestKept_ && in_.Separator != 0) {
        // With a page per file the names are UTF-8, as the lines are shown.
        if (static_cast<size_t>(widestFile_) < in_.FilePages.size() &&
            IsSingleByte(in_.FilePages[widestFile_])) {
            std::string utf8;
            EncodeUtf32(CodePageId::Utf8, DecodeUtf32(in_.FilePages[widestFile_], widestLine_),
                        utf8);
            widestLine_ = std::move(utf8);
        }
        const DerivedColumns derived = ColumnNamesFromLine(widestLine_, in_.Separator);
        out_.ResultNames = derived.Names;
        if (!in_.FilePages.empty()) DropCutCharacters(out_.ResultNames);
        out_.ResultNamesKnown = true;
        // The first line of a file names the columns (a header) unless a
        // wider line came after the first one kept.
        if (widestPosition_ > 0) {
            out_.ColumnNames = out_.ResultNames;
            out_.MaxColumn = derived.MaxColumn;
            out_.ColumnNamesChanged = true;
        }
    }

    if (sorting && !SortAndEmit()) {
        out_.HadErrors = true;
        return Fail();
    }

    indexed.Finish(indexDir, out_.Index);
    out_.Completed = true;
    sink_.Finish(out_);
    return out_;
}

}  // namespace

SearchRequest RequestOf(const RunInput& input) {
    SearchRequest request = ParseRequest(input.SearchString, input.CaseSensitive, input.Regex);
    request.ColumnValues = input.ColumnValues;
    request.ColumnSets = input.ColumnSets;
    request.Separator = input.Separator;
    request.Page = input.LinePage;
    for (size_t k = 0; k < input.Within.size(); ++k) {
        const bool regex = k < input.WithinRegex.size() && input.WithinRegex[k];
        request.Within.push_back(ParseRequest(input.Within[k], input.CaseSensitive, regex));
        request.Within.back().Page = input.LinePage;
    }
    return request;
}

RunOutcome ExecuteSearch(const RunInput& input, RunSink& sink) {
    Run run(input, sink);
    return run.Execute();
}

}  // namespace tallyrook
