/*
 * Turns what a search run reports into calls on a tab's view. RunOnTab and RunOnTabInUtf8 build a
 * TabPresenter and pass it to ExecuteSearch. Lines go through the optional UTF-8 converter into a
 * result store, and for unsorted runs also into a bounded preview shown while the scan goes on.
 * When a run completes, Finish shows the summary and hands the stored result to the view or the
 * text viewer. RunOnTabInUtf8 first calls TellFilePages, whose answer decides whether lines are
 * converted.
 */
#include "state/TabRun.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "engine/ResultStores.h"
#include "engine/Utf8Lines.h"
#include "sources/FilePage.h"
#include "state/ProgramSettings.h"
#include "state/RunText.h"

namespace tallyrook {
namespace {

class TabPresenter : public RunSink {
  public:
    // utf8: the lines are kept in UTF-8, turned from their files' pages.
    // linePage: the page the kept lines are in, told to the view.
    TabPresenter(const RunInput& in, const SummaryNames& names, bool useNotepad, TabView& view,
                 std::unique_ptr<Utf8Lines> utf8 = nullptr,
                 std::optional<CodePageId> linePage = std::nullopt)
        : in_(in),
          names_(names),
          useNotepad_(useNotepad),
          view_(view),
          utf8_(std::move(utf8)),
          linePage_(linePage),
          store_(MakeResultStore(in.Cache, in.TempDir)) {
        // A sorted run shows its lines only once they are ordered.
        if (!useNotepad && !in.Sorting() && in.CountColumn < 0 && !in.CountOnly)
            preview_ = std::make_unique<MemoryStore>();
    }

    // Every stage changes the status, but only Starting empties the view and tells the line page,
    // so the old result is gone and the page known before new lines are shown.
    void Stage(RunStage stage) override {
        view_.ChangeStatus(StageText(stage));
        if (stage != RunStage::Starting) return;
        view_.ClearView();
        if (linePage_) view_.UseLinePage(*linePage_);
    }
    void Begin(const RunBegin& begin) override { view_.ShowRequestLabel(RequestText(begin)); }
    SinkAnswer StartLines() override { return store_->StartLines(); }
    SinkAnswer Lines(const LineBatch& batch) override {
        const LineBatch& lines = utf8_ ? utf8_->Convert(batch) : batch;
        if (preview_) Preview(lines);
        return store_->Lines(lines);
    }
    // Passing *this to SendLines brings the lines back through Lines, where Convert runs. A sorted
    // run has no preview, so this detour shows nothing early.
    SinkAnswer SortedLines(const std::shared_ptr<ResultLines>& lines) override {
        // Kept as they are when no line needs turning, else turned a batch at a time.
        if (utf8_ && !AllUtf8(*lines)) return SendLines(*lines, *this);
        return store_->SortedLines(lines);
    }
    SinkAnswer EndLines() override { return store_->EndLines(); }
    void Report(const Problem& problem) override {
        if (StopsTheRun(problem))
            view_.ShowInfo(DescribeAsInfo(problem));
        else
            view_.ReportError(Describe(problem));
    }
    // Posts preview lines that came too soon after the last post, which would otherwise wait for
    // another batch. It answers true whatever happens, so showing progress does not stop the run.
    SinkAnswer Progress(uint64_t done, uint64_t total) override {
        view_.Progress(done, total);
        if (preview_ && preview_->Result().LineCount() > 0 &&
            Clock::now() - lastPreview_ >= kPreviewEvery)
            PostPreview();
        return true;
    }
    // A run that did not complete only sets the status back to ready: no summary, no result, and
    // the search box keeps its colour. The ready status comes last on both paths, since
    // StartTabRun refuses a new run until it is set.
    void Finish(const RunOutcome& out) override {
        if (!out.Completed) {
            view_.ChangeStatus(kStatusReady);
            return;
        }
        view_.ColumnsChanged(out.MaxColumn,
                             out.ResultNamesKnown ? out.ResultNames : out.ColumnNames);
        view_.ShowSummaryLabel(RunSummary(in_, out, out.LinesCounter, names_));
        view_.ChangeStatus(kStatusPrinting);
        Print();
        view_.SetSearchBoxColor(out.LinesCounter >= 1 ? SearchBoxColor::Found
                                                      : SearchBoxColor::NotFound);
        view_.ChangeStatus(kStatusReady);
    }

  private:
    using Clock = std::chrono::steady_clock;
    // The lines so far reach the view a few times a second, the first at
    // once; past this many bytes the rest wait for the end of the run.
    static constexpr auto kPreviewEvery = std::chrono::milliseconds(100);
    // 32 shifted left by 20 bits is 33,554,432 bytes, or 32 MiB.
    static constexpr uint64_t kPreviewBytes = uint64_t{32} << 20;

    void Preview(const LineBatch& lines) {
        // The batch that would cross the bound is not previewed at all: with 30 MiB shown and a
        // batch of 3 MiB, the sum of 33 MiB ends the preview. The null preview_ then makes Lines
        // and Progress skip this work, while the store still receives every batch.
        if (previewed_ + lines.Size > kPreviewBytes) {
            preview_.reset();  // enough to look at: the rest comes whole
            return;
        }
        if (lines.Count == 0) return;
        previewed_ += lines.Size;
        preview_->Lines(lines);
        if (!posted_ || Clock::now() - lastPreview_ >= kPreviewEvery) PostPreview();
    }
    void PostPreview() {
        view_.ShowLinesSoFar(preview_->Take());
        posted_ = true;
        lastPreview_ = Clock::now();
    }

    // A file in another page settles the answer without reading any text. Otherwise the bytes are
    // checked too, because a file taken as UTF-8 may still hold lines that are not valid UTF-8.
    bool AllUtf8(const ResultLines& lines) const {
        for (CodePageId page : in_.FilePages)
            if (page != CodePageId::Utf8) return false;
        for (const ResultLines::Segment& seg : lines.Segments())
            if (!IsValidUtf8(std::string_view(seg.Bytes.get(), seg.Size))) return false;
        return true;
    }

    // The store's kind decides the path: one with a file is read from disk by the view, one
    // without gives up its lines from memory.
    void Print() {
        if (!useNotepad_) {
            if (const TempFile* file = store_->File())
                view_.LoadViewFromFile(*file);
            else
                view_.LoadViewFromResult(store_->Take());
            return;
        }
        if (!store_->File()) {
            // The text viewer reads a file: the lines held in memory are written to one.
            std::unique_ptr<ResultStore> file = MakeResultStore(CacheType::Disk, in_.TempDir);
            SinkAnswer written = file->StartLines();
            if (written) written = store_->SendAll(*file);
            if (written) written = file->EndLines();
            // A stopped write may carry no problem, so one is reported only if present. The text
            // viewer is then not opened, and store_ still holds the lines.
            if (!written) {
                if (const Problem* problem = written.Failure()) Report(*problem);
                return;
            }
            // The disk store takes over only after EndLines has succeeded, so the viewer is not
            // given a half-written file.
            store_ = std::move(file);
        }
        // Keep comes before the hand-over because the window owns the file from then on; without
        // it the file would be removed with the run.
        store_->Keep();
        view_.OpenInTextViewer(store_->File()->Path);
    }

    // The input, names and view are held by reference and must outlive the presenter, which both
    // run functions ensure by keeping it local.
    const RunInput& in_;
    const SummaryNames& names_;
    bool useNotepad_;
    TabView& view_;
    std::unique_ptr<Utf8Lines> utf8_;
    std::optional<CodePageId> linePage_;
    std::unique_ptr<ResultStore> store_;
    // Lines not yet shown while the run goes on; null when none are shown.
    std::unique_ptr<MemoryStore> preview_;  // the lines not yet shown
    uint64_t previewed_ = 0;
    bool posted_ = false;
    Clock::time_point lastPreview_{};
};

}  // namespace

// Gives the presenter no converter and no page, so lines keep the logs' own bytes and UseLinePage
// is not called.
RunOutcome RunOnTab(const RunInput& input, bool useNotepad, TabView& view,
                    const SummaryNames& names) {
    TabPresenter presenter(input, names, useNotepad, view);
    return ExecuteSearch(input, presenter);
}

// Only files up to LastFileIndex count: with five files and an index of 2, three are looked at,
// and with -1 none, which gives UTF-8.
CodePageId TellFilePages(RunInput& input, CodePageId legacy) {
    const size_t files = std::min<size_t>(
        input.Files.size(), static_cast<size_t>(std::max(input.LastFileIndex + 1, 0)));
    std::vector<std::string> listed(input.Files.begin(), input.Files.begin() + files);
    input.FilePages = CodePagesOfFiles(listed, legacy, input.Cancel);
    // Pads the pages to one per entry of Files, so that a file's index also fits FilePages.
    input.FilePages.resize(input.Files.size(), CodePageId::Utf8);
    CodePageId shown = CodePageId::Utf8;
    bool first = true;
    for (size_t i = 0; i < files; ++i) {
        // An empty entry names no file, so its page must not affect the shared one.
        if (listed[i].empty()) continue;
        // The first named file sets the page and the others must agree. Windows1251 twice gives
        // Windows1251; Windows1251 followed by Utf8 gives Utf8, and the search ends there.
        if (first || shown == input.FilePages[i]) {
            shown = input.FilePages[i];
            first = false;
        } else {
            shown = CodePageId::Utf8;
            break;
        }
    }
    return shown;
}

// Takes the input by value because TellFilePages writes the pages into it. That must happen before
// the converter and presenter are built, as both depend on the result.
RunOutcome RunOnTabInUtf8(RunInput input, CodePageId legacy, bool useNotepad, TabView& view,
                          const SummaryNames& names) {
    const CodePageId shown = TellFilePages(input, legacy);
    std::unique_ptr<Utf8Lines> utf8;
    if (shown == CodePageId::Utf8) utf8 = std::make_unique<Utf8Lines>(input.FilePages, legacy);
    TabPresenter presenter(input, names, useNotepad, view, std::move(utf8), shown);
    return ExecuteSearch(input, presenter);
}

}  // namespace tallyrook
