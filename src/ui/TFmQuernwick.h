#pragma once
// The main window: the search box and Show, the find box and Find, the two
// labels, sixteen result tabs, the column panel and the menus. It owns the
// program's state (the tab records, the presets, the settings) and runs each
// search on a worker thread, bound to the tab on which it started.

#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/RunOutcome.h"
#include "engine/SearchRun.h"
#include "state/PresetCommands.h"
#include "state/ViewState.h"
#include "ui/Tab.h"
#include "ui/common/CodePage.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QAction;
class QShortcut;
class QDockWidget;

namespace tallyrook::ui {

class ColumnPanel;
class ConditionStrip;
class Dialogs;
class ResultView;
class TabRunJob;
class TabRunTarget;
class HelpViewer;
class IdleIndexer;
class TFmAbout;
class TFmCounts;
class TimelineStrip;
class TFmEnvirnoment;
class TFmLicense;
class TFmSetNames;

class TFmQuernwick : public QMainWindow {
    Q_OBJECT

  public:
    // dialogs: message boxes and file choosers (tests answer them); the
    // window does not take it.
    explicit TFmQuernwick(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFmQuernwick() override;

    // Start-up: every tab empty, the settings loaded, centred, "ready".
    void FormShow();
    // Opens each path (a log file or a folder) in the next tab, the first in
    // the current one, which stays current.
    void OpenPaths(const QStringList& paths);

    // Commands, as the menus and keys start them.
    void BtnSearchClick();
    void FDFileListFind();
    void OpenFile1Click();
    void OpenDIR1Click();
    void OpenDIR2Click();
    void SaveResult1Click();
    void CleanTab1Click();
    void UsingProgram1Click();
    void CancelRun();
    // The help text shown by the program itself, when the desktop opens none.
    void ShowHelpInside(const QString& path);
    // Configuration commands (TFmQuernwickConfig.cpp).
    void LoadConfig1Click();
    void SaveConfig1Click();
    void SaveDefaultConfig1Click();
    void AutoSaveConfig1Click();
    // The dialogs of the Options and Help menus: shown, or only brought to
    // the front when they already are.
    void ChangesetNames1Click();
    void Envirnoment1Click();
    void License1Click();
    void About1Click();
    // Commands over a tab's result (TFmQuernwickResults.cpp): the counts view
    // of a column's values in the current tab's result, and a value chosen
    // there shown in a new tab (the tab's search with the value as a term
    // every line must hold).
    void ShowCounts(int column);
    void RefineByValue(uint8_t tab, int column, const QString& value);
    // The search box's text run over the current tab's result, into the next
    // tab without a source: that tab keeps only lines the current tab's
    // search (and those it refined) kept too.
    void RefineResult1Click();
    // The timeline strip over the tabs, shown or hidden (Ctrl+T); shown, it
    // follows the current tab's result. A bar clicked there opens its lines
    // in a new tab.
    void Timeline1Click();
    void RefineByTime(uint8_t tab, int64_t start, int64_t seconds);
    // A condition of the current tab's cut taken away (its button beside the
    // search box): the tab shows its search again without it.
    void DropCondition(const CutCondition& condition);
    // The next tab (Ctrl+Tab, Ctrl+PgDn) and the one before (Ctrl+Shift+Tab,
    // Ctrl+PgUp), round the sixteen.
    void NextTab();
    void PreviousTab();
    // Following (TFmQuernwickFollow.cpp): the current tab, after its run,
    // appends the kept lines of what is written to its logs (Ctrl+L, the
    // Follow button); again, or Esc, stops it.
    void Follow1Click();

    // For tests and the benchmark.
    const ViewState& State() const { return state_; }
    ConfigurableSettings& Settings() { return settings_; }
    ResultView* View(int tab) const { return tabs_[tab].View; }
    ResultView* CurrentMemo() const { return tabs_[state_.CurrentTab % kTabCount].View; }
    bool Running() const { return job_ != nullptr; }
    // Tests point the settings file, the help text and the temporary files at
    // their own folders instead of the user's.
    void SetSettingsPath(const std::string& path) { settingsPath_ = path; }
    void SetHelpPath(const std::string& path) { helpPath_ = path; }
    void SetTempDir(const std::string& dir) { tempDir_ = dir; }
    TFmAbout* FmAbout() const { return fmAbout_; }
    TFmSetNames* FmSetNames() const { return fmSetNames_; }
    TFmEnvirnoment* FmEnvirnoment() const { return fmEnvirnoment_; }
    TFmLicense* FmLicense() const { return fmLicense_.get(); }
    TFmCounts* FmCounts() const { return fmCounts_; }
    TimelineStrip* Timeline() const { return timelineStrip_; }
    HelpViewer* FmHelp() const { return helpViewer_; }
    IdleIndexer* Indexer() const { return idleIndexer_; }

  signals:
    // A run ended (completed, cancelled or failed) and its tab shows it.
    void runFinished(int tab);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    void BuildShortcuts();
    void FindKey();
    void FocusResult();
    void FocusSearchBox();
    void BuildControls();
    void FormClose();
    void GetCurrentMemo();
    void PCLogListsChange(int index);
    // Copies the state into the controls; ends with the panel's refresh.
    void UpdateInterface();
    // The current tab's conditions beside the search box, in the Tab key's
    // cycle after it.
    void ShowConditions();
    void ShowStatus(uint8_t tab, const std::string& status);
    // Progress and Cancel on the tab of the run under way only.
    void ShowRunControls();
    void ChangeStatus(const std::string& status);
    void SetDefaultButton(bool find);
    void GoToFindBox();
    bool HandleShortcut(int key, Qt::KeyboardModifiers mods, bool form, bool searchBox);
    void StartRun();
    // What a run of `tab` shows reaches the window through this.
    class RunShown;
    // keepView: a sorted run of a tab that shows a result leaves it on show
    // until the sorted lines come, so that a cancel leaves it there.
    std::unique_ptr<TabRunTarget> RunTarget(uint8_t tab, bool keepView);
    void FinishRun(const RunOutcome& outcome);
    void OpenSource(uint8_t tab, const std::string& path, int kind);
    // The code page of the tab's column names, which are bytes of a log line
    // (the result itself is UTF-8 whatever the logs' pages).
    CodePage CodePageOf(uint8_t tab) const;
    // The page of the names taken from a source's first line: UTF-8 when that
    // line is UTF-8, else the one the settings name.
    CodePage SourceCodePage(uint8_t tab) const;
    // The page of names a run took from its widest line.
    CodePage NamesCodePage(const ColumnNameArray& names) const;
    void UseCodePage(uint8_t tab, const CodePage& page);
    // Marks the may and must terms of the search (UTF-8) in the tab's view.
    void MarkTerms(uint8_t tab, const std::string& search, bool caseSensitive);
    // The dialogs, made once and hidden until their menu entries show them.
    void BuildDialogs();
    // LoadSettings, then what it shows: the dialog's controls and the look.
    void LoadConfig(const std::string& path);
    // The font size and background colour of the settings on the result
    // views, the colour on the search and find boxes too.
    void ApplyLook();
    // How a failed settings save is told, for every command that saves.
    void ShowSaveFailure(const SaveReport& saved);

    Dialogs& dialogs_;
    ViewState state_;
    ConfigurableSettings settings_;
    ShowButtonState showButton_;
    std::string settingsPath_;
    std::string helpPath_;
    std::string tempDir_;
    std::array<Tab, kTabCount> tabs_;
    std::vector<std::string> viewerFiles_;
    // Where Save Result, Import Config and Export Config last chose a file.
    QString resultDir_, importDir_, exportDir_;
    std::vector<std::string> runErrors_;
    std::unique_ptr<TabRunJob> job_;

    QLineEdit* EdtSearchString = nullptr;
    QPushButton* BtnSearch = nullptr;
    QLineEdit* EdtFindString = nullptr;
    QPushButton* BtnFind = nullptr;
    ConditionStrip* Conditions = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QTabWidget* PCLogLists = nullptr;
    ColumnPanel* Panel = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* BtnCancel = nullptr;
    QShortcut* CancelKey = nullptr;  // Esc, while a run is under way
    QAction* AutoSaveConfig1 = nullptr;
    QAction* UseNotepad1 = nullptr;
    HelpViewer* helpViewer_ = nullptr;
    TFmAbout* fmAbout_ = nullptr;
    TFmSetNames* fmSetNames_ = nullptr;
    TFmEnvirnoment* fmEnvirnoment_ = nullptr;
    TFmCounts* fmCounts_ = nullptr;
    QDockWidget* DockTimeline = nullptr;
    TimelineStrip* timelineStrip_ = nullptr;
    QAction* Timeline1 = nullptr;
    QPushButton* BtnFollow = nullptr;
    QAction* Follow1 = nullptr;
    IdleIndexer* idleIndexer_ = nullptr;
    void StartFollow(uint8_t tab);
    void StopFollow(uint8_t tab);
    // The tab's result is replaced or cleared: following stops, and the lines
    // it appended go with the result they followed.
    void EndFollow(uint8_t tab);
    // The Follow button and menu item as the current tab stands.
    void ShowFollowState();
    // Counts the timeline of the current tab when the strip is shown.
    void RefreshTimeline();
    // The next tab without a source after `from` gets its source, columns and
    // preset, `search` cut to `cut`, and runs; false (said) when there is
    // none or a run is under way.
    bool RunInNextFreeTab(uint8_t from, const QString& search, ResultCut cut);
    // Not on top of the main window, so not its child: owned here.
    std::unique_ptr<TFmLicense> fmLicense_;
};

}  // namespace tallyrook::ui
