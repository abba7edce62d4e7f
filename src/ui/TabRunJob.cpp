/*
 * Runs one search on a worker thread and carries what it wants shown over to the window's thread.
 * start() launches the thread, which hands RunOnTabInUtf8 a View; each View call packs copies of
 * its arguments into a call queued on the job, and that call runs against target_. The queue keeps
 * the order, and Finish is posted once the search has returned, so it arrives last. Cancelling
 * only sets a flag that the search reads through its input.
 */
#include "ui/TabRunJob.h"

#include <QMetaObject>

#include <chrono>

#include "ui/view/FileLineSource.h"
#include "ui/view/LineSource.h"

namespace tallyrook::ui {

// The tab's view as the run sees it, on the worker thread: every call goes
// to the target on the window's thread as a queued call on the job, which
// drops it when the job is gone.
class TabRunJob::View final : public TabView {
  public:
    explicit View(TabRunJob* job) : job_(job) {}

    void ClearView() override {
        Post([](TabRunTarget& t) { t.ClearView(); });
    }
    void ShowRequestLabel(const std::string& text) override {
        Post([text](TabRunTarget& t) { t.ShowRequestLabel(text); });
    }
    void ShowSummaryLabel(const std::string& text) override {
        Post([text](TabRunTarget& t) { t.ShowSummaryLabel(text); });
    }
    void LoadViewFromResult(std::shared_ptr<const ResultLines> result) override {
        std::shared_ptr<const LineSource> lines =
            std::make_shared<ResultLinesSource>(std::move(result));
        Post([lines](TabRunTarget& t) { t.ShowResult(lines); });
    }
    void LoadViewFromFile(const TempFile& file) override {
        // Indexed here, off the window's thread; the mapping outlives the file.
        int err = 0;
        std::shared_ptr<const LineSource> lines = FileLineSource::Open(file.Fd, err);
        // On failure only the error is posted, with no ShowResult, so the target gets no new lines
        // from this call.
        if (!lines) {
            ReportError(Describe({ProblemKind::Read, file.Path, err}));
            return;
        }
        Post([lines](TabRunTarget& t) { t.ShowResult(lines); });
    }
    void ShowLinesSoFar(std::shared_ptr<const ResultLines> lines) override {
        Post([lines](TabRunTarget& t) { t.ShowLinesSoFar(lines); });
    }
    void OpenInTextViewer(const std::string& path) override {
        Post([path](TabRunTarget& t) { t.OpenInTextViewer(path); });
    }
    void SetSearchBoxColor(SearchBoxColor color) override {
        Post([color](TabRunTarget& t) { t.SetSearchBoxColor(color); });
    }
    void ShowInfo(const std::string& text) override {
        Post([text](TabRunTarget& t) { t.ShowInfo(text); });
    }
    void ReportError(const std::string& text) override {
        Post([text](TabRunTarget& t) { t.ReportError(text); });
    }
    void ChangeStatus(const std::string& status) override {
        Post([status](TabRunTarget& t) { t.ChangeStatus(status); });
    }
    void ColumnsChanged(int32_t maxColumn, const ColumnNameArray& names) override {
        Post([maxColumn, names](TabRunTarget& t) { t.ColumnsChanged(maxColumn, names); });
    }
    void UseLinePage(CodePageId page) override {
        Post([page](TabRunTarget& t) { t.UseLinePage(page); });
    }
    void Progress(uint64_t done, uint64_t total) override {
        // A few times a second is all a progress bar needs.
        const auto now = std::chrono::steady_clock::now();
        // After a post at 0 ms, a call at 40 ms is dropped and one at 120 ms goes through. A call
        // with done equal to total is never dropped, so the bar reaches its end.
        if (done < total && now - lastProgress_ < std::chrono::milliseconds(100)) return;
        lastProgress_ = now;
        Post([done, total](TabRunTarget& t) { t.Progress(done, total); });
    }
    void Finish(const RunOutcome& outcome) {
        Post([outcome](TabRunTarget& t) { t.Finish(outcome); });
    }

  private:
    // The queued call holds the bare target pointer, which stays valid because the job owns the
    // target and the call is dropped with the job. It does not refer to the View, which may be
    // gone by delivery.
    template <typename Call>
    void Post(Call&& call) {
        QMetaObject::invokeMethod(
            job_,
            [target = job_->target_.get(), call = std::forward<Call>(call)] { call(*target); },
            Qt::QueuedConnection);
    }

    TabRunJob* job_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

TabRunJob::TabRunJob(uint8_t tab, RunInput input, SummaryNames names, bool useNotepad,
                     CodePageId legacy, std::unique_ptr<TabRunTarget> target, QObject* parent)
    : QObject(parent),
      tab_(tab),
      input_(std::move(input)),
      names_(std::move(names)),
      useNotepad_(useNotepad),
      legacy_(legacy),
      target_(std::move(target)) {
    // The search sees cancel() through this pointer into the job itself, so the input must not be
    // used after the job is gone.
    input_.Cancel = &cancel_;
}

// The flag is set before joining, or the wait would last for the whole search. The thread uses
// input_, names_ and target_, so it must end before they are destroyed. A job never started has
// nothing to join.
TabRunJob::~TabRunJob() {
    cancel_.store(true);
    if (worker_.joinable()) worker_.join();
}

// Call it once per job: assigning to a std::thread that is still joinable terminates the program.
void TabRunJob::start() {
    worker_ = std::thread([this] {
        View view(this);
        view.Finish(RunOnTabInUtf8(input_, legacy_, useNotepad_, view, names_));
    });
}

}  // namespace tallyrook::ui
