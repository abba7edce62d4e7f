#pragma once
// The main window: the search box and Show, the find box and Find, the two
// labels, sixteen result tabs, the column panel and the menus. It owns the
// program's state (the tab records, the presets, the settings) and runs each
// search on a worker thread, bound to the tab on which it started.

#include <QMainWindow>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/RunOutcome.h"
#include "state/PresetCommands.h"
#include "state/ViewState.h"
#include "ui/CodePage.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QAction;

namespace tallyrook::ui {

class ColumnPanel;
class Dialogs;
class ResultView;
class TabRunJob;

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

    // For tests and the benchmark.
    const ViewState& State() const { return state_; }
    ConfigurableSettings& Settings() { return settings_; }
    ResultView* View(int tab) const { return views_[tab]; }
    ResultView* CurrentMemo() const { return views_[state_.CurrentTab % kTabCount]; }
    bool Running() const { return job_ != nullptr; }
    void SetSettingsPath(const std::string& path) { settingsPath_ = path; }
    void SetHelpPath(const std::string& path) { helpPath_ = path; }
    void SetTempDir(const std::string& dir) { tempDir_ = dir; }
    // Files handed to the text viewer, removed when the window closes.
    const std::vector<std::string>& ViewerFiles() const { return viewerFiles_; }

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
    void BuildControls();
    void FormClose();
    void GetCurrentMemo();
    void PCLogListsChange(int index);
    // Copies the state into the controls; ends with the panel's refresh.
    void UpdateInterface();
    void ShowStatus(uint8_t tab, const std::string& status);
    void ChangeStatus(const std::string& status);
    void SetDefaultButton(bool find);
    void GoToFindBox();
    bool HandleShortcut(int key, Qt::KeyboardModifiers mods, bool form, bool searchBox);
    void StartRun();
    void ConnectJob(TabRunJob* job);
    void FinishRun(const RunOutcome& outcome);
    void OpenSource(uint8_t tab, const std::string& path, int kind);
    void NameColumns(uint8_t tab, const std::string& path, int32_t n);
    CodePage CodePageOf(uint8_t tab) const;
    std::string Encode(uint8_t tab, const QString& text) const;

    Dialogs& dialogs_;
    ViewState state_;
    ConfigurableSettings settings_;
    ShowButtonState showButton_;
    std::string settingsPath_;
    std::string helpPath_;
    std::string tempDir_;
    std::array<CodePage, kTabCount> codePages_{};
    std::vector<std::string> viewerFiles_;
    std::vector<std::string> runErrors_;
    std::unique_ptr<TabRunJob> job_;

    QLineEdit* EdtSearchString = nullptr;
    QPushButton* BtnSearch = nullptr;
    QLineEdit* EdtFindString = nullptr;
    QPushButton* BtnFind = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QTabWidget* PCLogLists = nullptr;
    std::array<ResultView*, kTabCount> views_{};
    ColumnPanel* Panel = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* BtnCancel = nullptr;
    QAction* AutoSaveConfig1 = nullptr;
    QAction* UseNotepad1 = nullptr;
};

}  // namespace tallyrook::ui
