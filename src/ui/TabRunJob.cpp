#include "ui/TabRunJob.h"

#include <QMetaObject>

#include <chrono>

#include "ui/view/FileLineSource.h"
#include "ui/view/LineSource.h"

namespace tallyrook::ui {

// The tab's view as the run sees it, on the worker thread: every call is
// handed to the window's thread as a queued call on the job, which drops it
// when the job is gone.
class TabRunJob::View final : public TabView {
  public:
    explicit View(TabRunJob* job) : job_(job) {}

    void ClearView() override {
        Post([job = job_] { emit job->viewCleared(); });
    }
    void ShowRequestLabel(const std::string& text) override {
        Post([job = job_, text] { emit job->requestShown(text); });
    }
    void ShowSummaryLabel(const std::string& text) override {
        Post([job = job_, text] { emit job->summaryShown(text); });
    }
    void LoadViewFromResult(std::shared_ptr<const ResultLines> result) override {
        std::shared_ptr<const LineSource> lines =
            std::make_shared<ResultLinesSource>(std::move(result));
        Post([job = job_, lines] { emit job->resultReady(lines); });
    }
    void LoadViewFromFile(const TempFile& file) override {
        // Indexed here, off the window's thread; the mapping outlives the file.
        int err = 0;
        std::shared_ptr<const LineSource> lines = FileLineSource::Open(file.Fd, err);
        if (!lines) {
            ReportError(Describe({ProblemKind::Read, file.Path, err}));
            return;
        }
        Post([job = job_, lines] { emit job->resultReady(lines); });
    }
    void ShowLinesSoFar(std::shared_ptr<const ResultLines> lines) override {
        Post([job = job_, lines] { emit job->linesSoFar(lines); });
    }
    void OpenInTextViewer(const std::string& path) override {
        Post([job = job_, path] { emit job->viewerFileReady(path); });
    }
    void SetSearchBoxColor(SearchBoxColor color) override {
        const bool found = color == SearchBoxColor::Found;
        Post([job = job_, found] { emit job->searchBoxColored(found); });
    }
    void ShowInfo(const std::string& text) override {
        Post([job = job_, text] { emit job->infoShown(text); });
    }
    void ReportError(const std::string& text) override {
        Post([job = job_, text] { emit job->errorReported(text); });
    }
    void ChangeStatus(const std::string& status) override {
        Post([job = job_, status] { emit job->statusChanged(status); });
    }
    void ColumnsChanged(int32_t maxColumn, const ColumnNameArray& names) override {
        Post([job = job_, maxColumn, names] { emit job->columnsChanged(maxColumn, names); });
    }
    void UseLinePage(CodePageId page) override {
        Post([job = job_, page] { emit job->linePageChosen(page); });
    }
    void Progress(uint64_t done, uint64_t total) override {
        // A few times a second is all a progress bar needs.
        const auto now = std::chrono::steady_clock::now();
        if (done < total && now - lastProgress_ < std::chrono::milliseconds(100)) return;
        lastProgress_ = now;
        Post([job = job_, done, total] { emit job->progressed(done, total); });
    }

  private:
    template <typename F>
    void Post(F&& call) {
        QMetaObject::invokeMethod(job_, std::forward<F>(call), Qt::QueuedConnection);
    }

    TabRunJob* job_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

TabRunJob::TabRunJob(uint8_t tab, RunInput input, bool useNotepad, CodePageId legacy,
                     QObject* parent)
    : QObject(parent),
      tab_(tab),
      input_(std::move(input)),
      useNotepad_(useNotepad),
      legacy_(legacy) {
    input_.Cancel = &cancel_;
}

TabRunJob::~TabRunJob() {
    cancel_.store(true);
    if (worker_.joinable()) worker_.join();
}

void TabRunJob::start() {
    worker_ = std::thread([this] {
        View view(this);
        const RunOutcome outcome = RunOnTabInUtf8(input_, legacy_, useNotepad_, view);
        QMetaObject::invokeMethod(
            this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
    });
}

}  // namespace tallyrook::ui
