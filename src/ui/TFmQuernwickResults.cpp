// Commands over a tab's result: the counts view of a column's values, a value
// chosen there shown in a new tab, and the result refined into a new tab.

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QTabWidget>

#include "state/ProgramSettings.h"
#include "ui/ColumnPanel.h"
#include "ui/TFmQuernwick.h"
#include "ui/TimelineStrip.h"
#include "ui/common/LocalText.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/TFmCounts.h"

namespace tallyrook::ui {
namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TFmQuernwick::ShowCounts(int column) {
    const uint8_t tab = state_.CurrentTab;
    if (column < 0 || column >= kColumnCount) return;
    if (!tabs_[tab].ShownRun) {
        dialogs_.Info(
            tr("This tab shows no result yet: press Show first, then count the values "
               "of its lines."));
        return;
    }
    QString heading = tr("Column %1").arg(column);
    const std::string name = ColumnNameText(state_.TabStates[tab], column);
    // Names are padded to their field in the sample line.
    const QString shown = CodePageOf(tab).decode(name).trimmed();
    if (!shown.isEmpty()) heading += " (" + shown + ")";
    fmCounts_->count(tab, *tabs_[tab].ShownRun, column, heading, settings_.CodePage);
    fmCounts_->show();
    fmCounts_->raise();
    fmCounts_->activateWindow();
}

void TFmQuernwick::RefineByValue(uint8_t from, int column, const QString& value) {
    if (from >= kTabCount || !tabs_[from].ShownRun) return;
    // The lines kept are those whose column is the value, as counted (the
    // empty value: lines without the column too), not those holding it
    // anywhere; the condition stands beside the search box, which keeps the
    // tab's search.
    ResultCut cut = ResultCut::Of(*tabs_[from].ShownRun);
    cut.ColumnValues.push_back({column, value.toUtf8().toStdString()});
    RunInNextFreeTab(from, FromUtf8(tabs_[from].ShownRun->SearchString), std::move(cut));
}

void TFmQuernwick::RefineResult1Click() {
    const uint8_t from = state_.CurrentTab;
    if (!tabs_[from].ShownRun) {
        dialogs_.Info(
            tr("This tab shows no result yet: press Show first, then type what to look "
               "for among its lines and refine."));
        return;
    }
    ResultCut cut = ResultCut::Of(*tabs_[from].ShownRun);
    // Within all records is no condition.
    if (!tabs_[from].ShownRun->SearchString.empty())
        cut.Within.push_back(tabs_[from].ShownRun->SearchString);
    if (!RunInNextFreeTab(from, EdtSearchString->text(), std::move(cut))) return;
    // The tab refined from keeps the search its result came from.
    state_.TabStates[from].SearchString = LocalBytes(FromUtf8(tabs_[from].ShownRun->SearchString));
}

void TFmQuernwick::Timeline1Click() {
    const bool show = DockTimeline->isHidden();
    DockTimeline->setVisible(show);
    Timeline1->setChecked(show);
    RefreshTimeline();
}

void TFmQuernwick::RefreshTimeline() {
    if (DockTimeline->isHidden()) return;
    const uint8_t tab = state_.CurrentTab;
    timelineStrip_->count(tab, tabs_[tab].ShownRun ? &*tabs_[tab].ShownRun : nullptr,
                          settings_.CodePage);
}

void TFmQuernwick::RefineByTime(uint8_t from, int64_t start, int64_t seconds) {
    if (from >= kTabCount || !tabs_[from].ShownRun) return;
    ResultCut cut = ResultCut::Of(*tabs_[from].ShownRun);
    cut.Times.Since = start;
    cut.Times.Until = start + seconds;
    RunInNextFreeTab(from, FromUtf8(tabs_[from].ShownRun->SearchString), std::move(cut));
}

bool TFmQuernwick::RunInNextFreeTab(uint8_t from, const QString& search, ResultCut cut) {
    if (job_) {
        dialogs_.Info(
            tr("A search is running. Wait for it to end, or cancel it (Esc), before "
               "opening a result in a new tab."));
        return false;
    }
    int target = -1;
    for (int k = 1; k < kTabCount && target < 0; ++k) {
        const int n = (from + k) % kTabCount;
        if (state_.TabStates[n].SourceTitle.empty()) target = n;
    }
    if (target < 0) {
        dialogs_.Info(
            tr("Every tab holds a source. Clear one (File > Clean Tab) to open a "
               "result in it."));
        return false;
    }
    // The tab's source, column names and preset.
    TProgramSettings& to = state_.TabStates[target];
    to = state_.TabStates[from];
    to.SearchString = LocalBytes(search);
    to.ResultText = kWaitingText;
    to.LinesCounter = 0;
    to.SortColumn = kNoSort;
    to.SortOrder = kNoSort;
    to.SortNumeric = false;
    tabs_[target].Cut = std::move(cut);
    tabs_[target].Utf8Source = tabs_[from].Utf8Source;
    tabs_[target].Folder = tabs_[from].Folder;
    tabs_[target].Recursive = tabs_[from].Recursive;
    UseCodePage(static_cast<uint8_t>(target), SourceCodePage(static_cast<uint8_t>(target)));
    PCLogLists->setCurrentIndex(target);  // shows the tab's search string in the box
    StartRun();
    return true;
}

}  // namespace tallyrook::ui
