#include "state/TabRun.h"

#include "engine/ResultStores.h"
#include "engine/StatusText.h"
#include "state/ProgramSettings.h"

namespace tallyrook {
namespace {

class TabPresenter : public RunSink {
  public:
    TabPresenter(const RunInput& in, bool useNotepad, TabView& view)
        : in_(in), useNotepad_(useNotepad), view_(view) {
        if (in.Cache == CacheType::Memory)
            memory_ = std::make_unique<MemoryStore>();
        else
            disk_ = std::make_unique<TempFileStore>(in.TempDir);
    }

    void Stage(RunStage stage) override {
        view_.ChangeStatus(StageText(stage));
        if (stage == RunStage::Starting) view_.ClearView();
    }
    void Begin(const RunBegin& begin) override { view_.ShowRequestLabel(begin.RequestText); }
    bool StartLines() override { return Store().StartLines(); }
    bool Lines(const LineBatch& batch) override { return Store().Lines(batch); }
    bool SortedLines(const std::shared_ptr<ResultLines>& lines) override {
        return Store().SortedLines(lines);
    }
    bool EndLines() override { return Store().EndLines(); }
    const Problem* Failure() const override {
        return memory_ ? memory_->Failure() : disk_->Failure();
    }
    void Report(const Problem& problem) override {
        if (StopsTheRun(problem))
            view_.ShowInfo(DescribeAsInfo(problem));
        else
            view_.ReportError(Describe(problem));
    }
    bool Progress(uint64_t done, uint64_t total) override {
        view_.Progress(done, total);
        return true;
    }
    void Finish(const RunOutcome& out) override {
        if (!out.Completed) {
            view_.ChangeStatus(kStatusReady);
            return;
        }
        view_.ColumnsChanged(out.MaxColumn, out.ColumnNames);
        view_.ShowSummaryLabel(out.ResultText);
        view_.ChangeStatus(kStatusPrinting);
        Print();
        view_.SetSearchBoxColor(out.LinesCounter >= 1 ? SearchBoxColor::Found
                                                      : SearchBoxColor::NotFound);
        view_.ChangeStatus(kStatusReady);
    }

  private:
    RunSink& Store() { return memory_ ? static_cast<RunSink&>(*memory_) : *disk_; }

    void Print() {
        if (!useNotepad_) {
            if (disk_)
                view_.LoadViewFromFile(disk_->File());
            else
                view_.LoadViewFromResult(memory_->Take());
            return;
        }
        if (disk_) {
            disk_->Keep();
            view_.OpenInTextViewer(disk_->File().Path);
            return;
        }
        // The text viewer reads a file: the lines held in memory are written to one.
        TempFileStore file(in_.TempDir);
        bool ok = file.StartLines() && SendLines(memory_->Result(), file) && file.EndLines();
        if (!ok) {
            Report(*file.Failure());
            return;
        }
        file.Keep();
        view_.OpenInTextViewer(file.File().Path);
    }

    const RunInput& in_;
    bool useNotepad_;
    TabView& view_;
    std::unique_ptr<MemoryStore> memory_;
    std::unique_ptr<TempFileStore> disk_;
};

}  // namespace

RunOutcome RunOnTab(const RunInput& input, bool useNotepad, TabView& view) {
    TabPresenter presenter(input, useNotepad, view);
    return ExecuteSearch(input, presenter);
}

}  // namespace tallyrook
