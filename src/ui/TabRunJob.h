#pragma once
// One search run of one result tab, on a worker thread. The run reports what
// the tab shows through the job's signals, which arrive on the window's
// thread, in order, bound to the tab the run started on. Lines reach the view
// as a whole result at the end, and before that, for a run in scan order, as
// the lines found so far a few times a second; never one by one. Each file is searched and read
// in its own code page, the lines in UTF-8 or in the one page of all the logs
// (state/TabRun.h: RunOnTabInUtf8).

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

class TabRunJob : public QObject {
    Q_OBJECT

  public:
    // legacy: the page of logs that are not UTF-8; input.SearchString is UTF-8.
    TabRunJob(uint8_t tab, RunInput input, bool useNotepad, CodePageId legacy,
              QObject* parent = nullptr);
    // Stops a run still under way and waits for it: its temporary file is
    // removed before the job is gone.
    ~TabRunJob() override;

    void start();
    void cancel() { cancel_.store(true); }
    uint8_t tab() const { return tab_; }

  signals:
    void viewCleared();
    void requestShown(const std::string& text);
    void summaryShown(const std::string& text);
    // The page the result's lines are in, before they come.
    void linePageChosen(CodePageId page);
    void resultReady(std::shared_ptr<const LineSource> lines);
    // Lines found since the last of these, while the scan goes on.
    void linesSoFar(std::shared_ptr<const ResultLines> lines);
    void viewerFileReady(const std::string& path);
    void searchBoxColored(bool found);
    void infoShown(const std::string& text);
    void errorReported(const std::string& text);
    void statusChanged(const std::string& status);
    void columnsChanged(int32_t maxColumn, const ColumnNameArray& names);
    void progressed(uint64_t done, uint64_t total);
    void finished(const RunOutcome& outcome);

  private:
    class View;

    uint8_t tab_;
    RunInput input_;
    bool useNotepad_;
    CodePageId legacy_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace tallyrook::ui
