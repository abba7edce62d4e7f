// The window's side of a tab's run: what the run shows arrives here, on the
// window's thread, for the tab the run started on.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "ui/ColumnPanel.h"
#include "ui/TFmQuernwick.h"
#include "ui/TabRunJob.h"
#include "ui/common/LocalText.h"
#include "ui/common/VclColor.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/view/ResultView.h"

namespace tallyrook::ui {

class TFmQuernwick::RunShown final : public TabRunTarget {
  public:
    RunShown(TFmQuernwick& window, uint8_t tab, bool keepView)
        : w_(window), tab_(tab), view_(window.tabs_[tab].View), keepView_(keepView) {}

    void ClearView() override {
        // A sort leaves the result on show until its lines come in order.
        if (keepView_) return;
        // The view and the old summary go together.
        w_.state_.TabStates[tab_].ResultText.clear();
        if (Current()) w_.Label5->clear();
        view_->clear();
    }
    void ShowRequestLabel(const std::string& text) override {
        w_.state_.TabStates[tab_].RequestText = text;
        if (Current()) w_.Label1->setText(QString::fromStdString(text));
    }
    void ShowSummaryLabel(const std::string& text) override {
        w_.state_.TabStates[tab_].ResultText = text;
        if (Current()) w_.Label5->setText(Local(text));
    }
    void UseLinePage(CodePageId page) override { view_->setCodePage(CodePage(page)); }
    // The first lines show while the scan goes on; the whole result takes
    // their place, the view keeping where the user scrolled to.
    void ShowLinesSoFar(std::shared_ptr<const ResultLines> lines) override {
        view_->appendRunningLines(*lines);
    }
    void ShowResult(std::shared_ptr<const LineSource> lines) override {
        if (view_->showsRunningLines())
            view_->finishRunningLines(std::move(lines));
        else
            view_->setSource(std::move(lines));
    }
    void OpenInTextViewer(const std::string& path) override {
        w_.viewerFiles_.push_back(path);
        if (w_.dialogs_.OpenFileWithDesktop(Local(path))) return;
        // Nothing opens it: the tab shows the result after all.
        const QString error = view_->loadFile(Local(path));
        if (error.isEmpty())
            w_.dialogs_.Info(TFmQuernwick::tr("No program is set up to open text files, so the "
                                              "result is shown in its tab instead (\"Use "
                                              "Notepad\" is on). It is also in %1")
                                 .arg(Local(path)));
        else
            w_.dialogs_.Error(error);
    }
    void SetSearchBoxColor(SearchBoxColor color) override {
        QPalette p = w_.EdtSearchString->palette();
        SetBoxColor(p, color == SearchBoxColor::Found
                           ? ColorOf(w_.settings_.Views.BackgroundColor, w_.palette())
                           : w_.palette().color(QPalette::Dark));
        w_.EdtSearchString->setPalette(p);
    }
    void ShowInfo(const std::string& text) override { w_.dialogs_.Info(Local(text)); }
    void ReportError(const std::string& text) override { w_.runErrors_.push_back(text); }
    void ChangeStatus(const std::string& status) override { w_.ShowStatus(tab_, status); }
    void ColumnsChanged(int32_t, const ColumnNameArray& names) override {
        w_.UseCodePage(tab_, w_.NamesCodePage(names));
        if (Current()) w_.Panel->Refresh();
    }
    void Progress(uint64_t done, uint64_t total) override {
        w_.Progress->setValue(total ? static_cast<int>(done * 1000 / total) : 0);
    }
    void Finish(const RunOutcome& outcome) override { w_.FinishRun(outcome); }

  private:
    bool Current() const { return tab_ == w_.state_.CurrentTab; }

    TFmQuernwick& w_;
    uint8_t tab_;
    ResultView* view_;
    bool keepView_;
};

std::unique_ptr<TabRunTarget> TFmQuernwick::RunTarget(uint8_t tab, bool keepView) {
    return std::make_unique<RunShown>(*this, tab, keepView);
}

}  // namespace tallyrook::ui
