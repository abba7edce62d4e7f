// A tab that follows its logs: after its run, the kept lines of what is
// written to them are appended to its view as they come.

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "engine/FollowLogs.h"
#include "ui/TFmQuernwick.h"
#include "ui/TabRunJob.h"
#include "ui/common/LocalText.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/view/ResultView.h"

namespace tallyrook::ui {

void TFmQuernwick::Follow1Click() {
    const uint8_t tab = state_.CurrentTab;
    if (tabs_[tab].Follow)
        StopFollow(tab);
    else
        StartFollow(tab);
}

// ShownRun is tested first because the sorting check and the job both dereference it. Each refusal
// calls ShowFollowState, which sets the button and menu item back to whether a job exists.
void TFmQuernwick::StartFollow(uint8_t tab) {
    Tab& t = tabs_[tab];
    const auto refuse = [this](const QString& why) {
        dialogs_.Info(why);
        ShowFollowState();
    };
    if (!t.ShownRun) {
        refuse(tr("This tab shows no result yet: press Show first, then follow its logs."));
        return;
    }
    if (job_ && job_->tab() == tab) {
        refuse(
            tr("The search of this tab is still running: follow its logs when it has "
               "ended."));
        return;
    }
    if (t.ShownRun->Sorting()) {
        refuse(
            tr("A sorted result cannot follow its logs: new lines would break its order. "
               "Show the result unsorted, then follow."));
        return;
    }
    if (t.View->isModified()) {
        refuse(
            tr("The result of this tab has been edited: save it or press Show again, "
               "then follow its logs."));
        return;
    }
    // Stopping leaves Followed in place, so a second start goes on adding to the same lines;
    // EndFollow is what drops them.
    if (!t.Followed) {
        QString error;
        t.Followed =
            settings_.CacheType == 0 ? FollowedInMemory() : FollowedInFile(tempDir_, error);
        if (!t.Followed) {
            dialogs_.Error(error);
            ShowFollowState();
            return;
        }
    }
    TabFollowPlan plan;
    plan.StartSizes = t.FollowFrom;
    plan.Folder = t.Folder;
    plan.Recursive = t.Recursive;
    t.Follow = std::make_unique<TabFollowJob>(*t.ShownRun, std::move(plan), settings_.CodePage);
    // The job's thread is already running here, yet no batch is missed: it emits through a call
    // queued to the window's thread, which is not delivered before this method returns.
    connect(t.Follow.get(), &TabFollowJob::linesCame, this,
            [this, tab](std::shared_ptr<const ResultLines> lines) {
                Tab& t = tabs_[tab];
                if (!t.Follow) return;
                const QString error = t.Followed->append(std::move(lines));
                if (!error.isEmpty()) {
                    StopFollow(tab);
                    dialogs_.Error(error);
                    return;
                }
                t.View->showFollowedLines(t.Followed->lines());
                // A tab in the background still gets its lines, but the label and button describe
                // the current tab alone.
                if (tab == state_.CurrentTab) ShowFollowState();
            });
    t.View->setFollowing(true);
    ShowFollowState();
    ShowRunControls();
}

void TFmQuernwick::StopFollow(uint8_t tab) {
    Tab& t = tabs_[tab];
    if (!t.Follow) return;
    // The sizes are taken once the thread has ended. A log of 1000 bytes now and 1400 at the next
    // start is then followed from 1000.
    t.Follow.reset();  // waits for its thread; lines still on their way are dropped
    // Following again picks up from here.
    if (t.ShownRun) t.FollowFrom = FileSizesNow(t.ShownRun->Files);
    t.View->setFollowing(false);
    ShowFollowState();
    ShowRunControls();
}

// The linesCame handler tests Follow and then dereferences Followed unchecked, so the job has to
// go before the lines do.
void TFmQuernwick::EndFollow(uint8_t tab) {
    StopFollow(tab);
    tabs_[tab].Followed.reset();
}

// Builds the label from the stored ResultText each time, so the additions never pile up. With 12
// lines followed, stopping removes "following" but keeps "12 more lines followed".
void TFmQuernwick::ShowFollowState() {
    const Tab& t = tabs_[state_.CurrentTab];
    const bool on = t.Follow != nullptr;
    BtnFollow->setChecked(on);
    Follow1->setChecked(on);
    // The summary counts the lines of the run; those followed since are told after it.
    QString summary = Local(state_.ActiveState().ResultText);
    if (t.Followed && t.Followed->lineCount() > 0)
        summary += tr(" | %1 more lines followed").arg(t.Followed->lineCount());
    if (on) summary += tr(" | following");
    // While this tab's own run is under way, Label5 is left to what the run reports.
    if (!(job_ && job_->tab() == state_.CurrentTab)) Label5->setText(summary);
}

}  // namespace tallyrook::ui
