#pragma once
// Brings the indexes of the logs the window's tabs show up to date while the
// window is idle, so that later searches read only the spans that may hold
// their terms. A pass starts once the window has computed nothing (no run, no
// counts, no timeline) for a few seconds and something may need indexing (a
// run ended, a tab got a source, the setting was turned on, a pass was
// stopped); it indexes one file after another on one thread of the lowest
// priority. Any run stops it at once, keeping what it signed; a file whose
// index is up to date costs a look. How it goes is told in a label of the
// window's status line (not for a pass that only found the indexes up to
// date); a file that cannot be indexed is named there once.

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QTimer;
class QWidget;

namespace tallyrook {
struct ConfigurableSettings;
struct RunInput;
struct ViewState;
}  // namespace tallyrook

namespace tallyrook::ui {

class TFmQuernwick;

class IdleIndexer : public QObject {
    Q_OBJECT

  public:
    static constexpr int kIdleDelayMs = 3000;

    // state: the tab records, whose Files are indexed; settings: its
    // IndexWhenIdle says whether to; busy: whether the window computes
    // anything now. The label of the status line is made in `parent`.
    IdleIndexer(const ViewState& state, const ConfigurableSettings& settings,
                std::function<bool()> busy, QWidget* parent);
    ~IdleIndexer() override;
    // The main window's: its tabs, its settings; busy while it runs a search
    // or counts (the counts view, the timeline). The label is made in parent.
    static IdleIndexer* ForWindow(TFmQuernwick& window, QWidget* parent);

    // The label that tells how indexing goes, for the window's status line.
    QLabel* Line() const { return line_; }

    // A run starts: indexing stops at once (the spans signed so far are
    // kept), and starts again once the window is idle; the run reads the
    // indexes from where they are made.
    void RunStarts(RunInput& input);
    // IndexWhenIdle changed: off stops indexing at once.
    void SettingChanged();

    // Tests index into their own folder and wait less. `beforeFile` runs on
    // the indexing thread before each file is looked at (its place in the
    // pass, and the stop flag).
    void SetIndexDir(const std::string& dir) { indexDir_ = dir; }
    const std::string& IndexDir() const { return indexDir_; }
    void SetIdleDelay(int ms);
    void SetBeforeFile(std::function<void(size_t, const std::atomic<bool>&)> beforeFile) {
        beforeFile_ = std::move(beforeFile);
    }
    bool Indexing() const { return indexing_; }

  signals:
    // A pass ended: it went through every file, or it was stopped.
    void passEnded(bool completed);

  private:
    using Clock = std::chrono::steady_clock;

    // What one pass found, shared with its thread.
    struct Pass {
        std::vector<std::string>
            Files;  // every listed file; those worth indexing chosen on the thread
        std::string IndexDir;
        std::atomic<bool> Stop{false};
        std::atomic<bool> Ended{false};
        std::atomic<size_t> Total{0};  // files big enough to index (known once chosen)
        std::atomic<size_t> Looked{0};
        std::atomic<uint64_t> Signed{0};
        std::mutex Lock;     // over what follows
        size_t Indexed = 0;  // files whose index is now up to date
        size_t Newly = 0;    // of them, those indexed by this pass
        std::vector<std::pair<std::string, std::string>> Failures;  // path, why: not told yet
        std::vector<std::string> Succeeded;
    };

    void Look();
    void StartPass(std::vector<std::string> files);
    void StopPass();
    // The thread of the pass has ended: what it did is told.
    void EndPass();
    void ShowProgress();
    void Show(const QString& text);
    // This pass's failures, those not named before added, in words.
    QString NewFailures(Pass& pass);
    int LookMs() const;
    static void Work(Pass& pass, const std::function<void(size_t, const std::atomic<bool>&)>& hook);

    const ViewState& state_;
    const ConfigurableSettings& settings_;
    std::function<bool()> busy_;
    QLabel* line_ = nullptr;
    QTimer* timer_ = nullptr;
    std::string indexDir_;
    int idleDelayMs_ = kIdleDelayMs;
    std::function<void(size_t, const std::atomic<bool>&)> beforeFile_;

    std::unique_ptr<Pass> pass_;
    std::thread thread_;
    bool indexing_ = false;  // a pass under way and not stopped
    bool due_ = true;        // something may need indexing
    size_t sources_ = 0;     // what the tabs showed at the last look
    Clock::time_point lastBusy_ = Clock::now();
    std::set<std::string> named_;  // files whose failure was told
    QString failures_;             // this pass's, as told ("not indexed: ...; ...")
};

}  // namespace tallyrook::ui
