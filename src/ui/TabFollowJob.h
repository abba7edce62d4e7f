#pragma once
// A result tab following its logs, on a thread of its own: the kept lines of
// what is appended to them come as the job's signal on the window's thread,
// a batch at a time. Several tabs may follow at once, and beside a run.

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/ResultLines.h"
#include "engine/SearchRun.h"
#include "state/TabFollow.h"

namespace tallyrook::ui {

class TabFollowJob : public QObject {
    Q_OBJECT

  public:
    // input: the tab's run (search string in UTF-8); legacy: the page of
    // logs that are not UTF-8. Starts at once.
    TabFollowJob(RunInput input, TabFollowPlan plan, CodePageId legacy, QObject* parent = nullptr);
    // Stops following and waits for the thread (a tenth of a second at most).
    ~TabFollowJob() override;
    // Asks the thread to stop without waiting: several jobs stop at once.
    void requestStop() { stop_.store(true); }

  signals:
    void linesCame(std::shared_ptr<const ResultLines> lines);

  private:
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace tallyrook::ui
