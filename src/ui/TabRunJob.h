#pragma once
// One search run of one result tab, on a worker thread. The run shows what
// it has through the tab's TabRunTarget, whose calls arrive on the window's
// thread, in order, bound to the tab the run started on. Lines reach the view
// as a whole result at the end, and before that, for a run in scan order, as
// the lines found so far a few times a second; never one by one. Each file is
// searched and read in its own code page, the lines in UTF-8 or in the one
// page of all the logs (state/TabRun.h: RunOnTabInUtf8).

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/SearchRun.h"
#include "state/TabRun.h"

namespace tallyrook::ui {

class LineSource;

// What a tab's run shows, called on the window's thread: the window's side
// of the run's TabView, with the result already made readable for the view
// (a file indexed off the window's thread).
class TabRunTarget : public TabDisplay {
  public:
    // The result, in place of TabView's LoadViewFromResult and LoadViewFromFile.
    virtual void ShowResult(std::shared_ptr<const LineSource> lines) = 0;
    // The last call of the run. The job may be deleted (deleteLater) in it.
    virtual void Finish(const RunOutcome& outcome) = 0;
};

class TabRunJob : public QObject {
  public:
    // legacy: the page of logs that are not UTF-8; input.SearchString is
    // UTF-8. names: what the run's summary names (TabSummaryNames).
    TabRunJob(uint8_t tab, RunInput input, SummaryNames names, bool useNotepad, CodePageId legacy,
              std::unique_ptr<TabRunTarget> target, QObject* parent = nullptr);
    // Stops a run still under way and waits for it: its temporary file is
    // removed before the job is gone, and calls not yet delivered are dropped.
    ~TabRunJob() override;

    void start();
    void cancel() { cancel_.store(true); }
    uint8_t tab() const { return tab_; }

  private:
    class View;

    uint8_t tab_;
    RunInput input_;
    SummaryNames names_;
    bool useNotepad_;
    CodePageId legacy_;
    std::unique_ptr<TabRunTarget> target_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace tallyrook::ui
