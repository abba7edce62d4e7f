#include "ui/TFmQuernwick.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/FileIO.h"
#include "config/AppPaths.h"
#include "engine/FollowLogs.h"
#include "engine/RequestLanguage.h"
#include "engine/TempFiles.h"
#include "sources/FolderListing.h"
#include "sources/SampleLine.h"
#include "state/RunText.h"
#include "state/StatusCaption.h"
#include "state/TabSearch.h"
#include "state/TabSource.h"
#include "ui/ColumnPanel.h"
#include "ui/ConditionStrip.h"
#include "ui/IdleIndexer.h"
#include "ui/TabRunJob.h"
#include "ui/common/DesignLayout.h"
#include "ui/common/LocalText.h"
#include "ui/common/VclColor.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/HelpViewer.h"
#include "ui/dialogs/TFmAbout.h"
#include "ui/dialogs/TFmEnvirnoment.h"
#include "ui/dialogs/TFmLicense.h"
#include "ui/dialogs/TFmSetNames.h"
#include "ui/view/ResultView.h"

namespace tallyrook::ui {
namespace {

enum SourceKind { kLogFile = 0, kFolder = 1, kFolderTree = 2 };

}  // namespace

TFmQuernwick::TFmQuernwick(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs) {
    setObjectName("TFmQuernwick");
    setWindowTitle(QString(kProgramTitle) + " : " + kStatusReady);
    // No minimum of its own: the layouts' minimum, at which no button of the
    // window is cut off, is the window's.
    setAcceptDrops(true);
    BuildControls();
    BuildMenus();
    BuildShortcuts();
    BuildDialogs();
    resize(787, 524 + menuBar()->sizeHint().height());
    // Beside the program when its folder is writable, else the user's folders.
    const AppPaths paths = DefaultAppPaths();
    settingsPath_ = paths.SettingsPath;
    helpPath_ = paths.HelpPath;
    // The temporary folder is found (and made) when a run first needs it.
}

TFmQuernwick::~TFmQuernwick() {
    // The dock hides as the base class closes the window, when this window is
    // no longer one: nothing of it may answer then.
    if (DockTimeline) DockTimeline->disconnect(this);
    // Every following tab stops at once; each job then waits for its own.
    for (Tab& t : tabs_)
        if (t.Follow) t.Follow->requestStop();
}

void TFmQuernwick::BuildControls() {
    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* left = new QVBoxLayout();
    outer->addLayout(left, 1);

    auto* top = new QHBoxLayout();
    EdtSearchString = new QLineEdit(central);
    EdtSearchString->setObjectName("EdtSearchString");
    EdtSearchString->setPlaceholderText(tr("Search string: Ann  &ITEM  !drop"));
    // A search string stays readable in the smallest window.
    EdtSearchString->setMinimumWidth(140);
    BtnSearch = new QPushButton("Show", central);
    BtnSearch->setObjectName("BtnSearch");
    BtnFollow = new QPushButton(tr("Follow"), central);
    BtnFollow->setObjectName("BtnFollow");
    BtnFollow->setCheckable(true);
    BtnFollow->setToolTip(tr("Append the lines written to the logs from now on (Ctrl+L)"));
    EdtFindString = new QLineEdit(central);
    EdtFindString->setObjectName("EdtFindString");
    EdtFindString->setMaximumWidth(180);
    BtnFind = new QPushButton("Find", central);
    BtnFind->setObjectName("BtnFind");
    top->addWidget(EdtSearchString, 1);
    top->addWidget(BtnSearch);
    top->addWidget(BtnFollow);
    top->addSpacing(12);
    top->addWidget(EdtFindString);
    top->addWidget(BtnFind);
    left->addLayout(top);

    // What the tab's lines are cut to beyond its search string, under it.
    Conditions = new ConditionStrip(central);
    left->addWidget(Conditions);
    connect(Conditions, &ConditionStrip::removeRequested, this, &TFmQuernwick::DropCondition);

    Label1 = new QLabel(kAllRecordsText, central);
    Label1->setObjectName("Label1");
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label1->setWordWrap(true);  // the whole text, on more lines when it is long
    left->addWidget(Label1);

    PCLogLists = new QTabWidget(central);
    PCLogLists->setObjectName("PCLogLists");
    PCLogLists->setUsesScrollButtons(true);
    for (int n = 0; n < kTabCount; ++n) {
        auto* page = new QWidget(PCLogLists);
        page->setObjectName(QString("TSL%1").arg(n));
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(0, 0, 0, 0);
        auto* view = new ResultView(page);
        view->setObjectName(QString("ML%1").arg(n));
        // Until a run says otherwise (TabRunJob::linePageChosen).
        view->setCodePage(CodePage(CodePageId::Utf8));
        // The Tab key's focus cycle passes the views by; F6 reaches them.
        view->setFocusPolicy(Qt::ClickFocus);
        box->addWidget(view);
        tabs_[n].View = view;
        PCLogLists->addTab(page, QString());
        view->installEventFilter(this);
    }
    left->addWidget(PCLogLists, 1);

    auto* bottom = new QHBoxLayout();
    Label5 = new QLabel(kWaitingText, central);
    Label5->setObjectName("Label5");
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label5->setWordWrap(true);  // the whole text, on more lines when it is long
    Progress = new QProgressBar(central);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 1000);
    Progress->setMaximumWidth(160);
    Progress->setTextVisible(false);
    Progress->hide();
    BtnCancel = new QPushButton(tr("Cancel"), central);
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->hide();
    bottom->addWidget(Label5, 1);
    bottom->addWidget(Progress);
    bottom->addWidget(BtnCancel);
    idleIndexer_ = IdleIndexer::ForWindow(*this, central);
    bottom->insertWidget(1, idleIndexer_->Line());
    left->addLayout(bottom);

    Panel = new ColumnPanel(state_, showButton_, central);
    // Against the top right corner; when the window is lower than the panel
    // it scrolls, so that every row and preset button stays reachable (the
    // Tab key scrolls the focused control into sight).
    auto* panelArea = new QScrollArea(central);
    panelArea->setObjectName("PanelScroll");
    panelArea->setFrameShape(QFrame::NoFrame);
    // The panel's controls take the focus, not the area around them.
    panelArea->setFocusPolicy(Qt::NoFocus);
    panelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panelArea->setWidget(Panel);
    panelArea->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    panelArea->setFixedWidth(Panel->width() +
                             panelArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    panelArea->setMaximumHeight(Panel->height());
    panelArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* right = new QVBoxLayout();
    right->addWidget(panelArea, 1);
    right->addStretch(0);  // a higher window leaves the room below the panel
    outer->addLayout(right);
    setCentralWidget(central);

    BtnSearch->setDefault(true);
    connect(BtnSearch, &QPushButton::clicked, this, &TFmQuernwick::BtnSearchClick);
    connect(BtnFind, &QPushButton::clicked, this, &TFmQuernwick::FDFileListFind);
    connect(BtnCancel, &QPushButton::clicked, this, &TFmQuernwick::CancelRun);
    // The button shows the state; a click asks for the other one.
    connect(BtnFollow, &QPushButton::clicked, this, [this] { Follow1Click(); });
    connect(EdtSearchString, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.ActiveState().SearchString = LocalBytes(text);  // EdtSearchStringChange
    });
    connect(EdtSearchString, &QLineEdit::returnPressed, this, &TFmQuernwick::BtnSearchClick);
    connect(EdtFindString, &QLineEdit::returnPressed, this, &TFmQuernwick::FDFileListFind);
    connect(PCLogLists, &QTabWidget::currentChanged, this, &TFmQuernwick::PCLogListsChange);
    EdtSearchString->installEventFilter(this);
    EdtFindString->installEventFilter(this);
    BtnSearch->installEventFilter(this);
    BtnFind->installEventFilter(this);

    connect(Panel, &ColumnPanel::viewChanged, this,
            [this] { BtnSearch->setText(showButton_.Caption()); });
    connect(Panel, &ColumnPanel::presetChosen, this, [this](int) { UpdateInterface(); });
    // The panel has stored the sort in the tab: the run sorts and uses it up.
    connect(Panel, &ColumnPanel::sortRequested, this, [this](int, int) { StartRun(); });
    connect(Panel, &ColumnPanel::countsRequested, this, &TFmQuernwick::ShowCounts);
}

void TFmQuernwick::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto add = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("TFile");
    connect(add(file, "OpenFile1", "Open &Log (Ctrl+I)"), &QAction::triggered, this,
            &TFmQuernwick::OpenFile1Click);
    connect(add(file, "OpenDIR1", "Open &Folder (Ctrl+O)"), &QAction::triggered, this,
            &TFmQuernwick::OpenDIR1Click);
    connect(add(file, "OpenDIR2", "Open Folder and &Sub-folders"), &QAction::triggered, this,
            &TFmQuernwick::OpenDIR2Click);
    file->addSeparator();
    connect(add(file, "LoadConfig1", "&Import Config"), &QAction::triggered, this,
            &TFmQuernwick::LoadConfig1Click);
    connect(add(file, "SaveConfig1", "&Export Config"), &QAction::triggered, this,
            &TFmQuernwick::SaveConfig1Click);
    connect(add(file, "SaveDefaultConfig1", "Sa&ve Config"), &QAction::triggered, this,
            &TFmQuernwick::SaveDefaultConfig1Click);
    file->addSeparator();
    connect(add(file, "SaveResult1", "Save &Result (Ctrl+S)"), &QAction::triggered, this,
            &TFmQuernwick::SaveResult1Click);
    connect(add(file, "CleanTab1", "&Clean Tab"), &QAction::triggered, this,
            &TFmQuernwick::CleanTab1Click);
    file->addSeparator();
    connect(add(file, "Exit1", "E&xit"), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu("&Edit");
    edit->setObjectName("Find1");
    connect(add(edit, "FindCtrlF1", "&Find (Ctrl+F)"), &QAction::triggered, this,
            &TFmQuernwick::GoToFindBox);
    connect(add(edit, "Refine1", "&Refine Into New Tab (Ctrl+R)"), &QAction::triggered, this,
            &TFmQuernwick::RefineResult1Click);
    Timeline1 = add(edit, "Timeline1", "Time&line (Ctrl+T)");
    Timeline1->setCheckable(true);
    connect(Timeline1, &QAction::triggered, this, &TFmQuernwick::Timeline1Click);
    Follow1 = add(edit, "Follow1", "F&ollow (Ctrl+L)");
    Follow1->setCheckable(true);
    connect(Follow1, &QAction::triggered, this, &TFmQuernwick::Follow1Click);
    // The edit commands act on the current result view wherever the focus is.
    connect(add(edit, "Copy1", "&Copy (Ctrl+C)"), &QAction::triggered, this,
            [this] { CurrentMemo()->copy(); });
    connect(add(edit, "Cut1", "Cu&t (Ctrl+X)"), &QAction::triggered, this,
            [this] { CurrentMemo()->cut(); });
    connect(add(edit, "Paste1", "&Paste (Ctrl+V)"), &QAction::triggered, this,
            [this] { CurrentMemo()->paste(); });
    connect(add(edit, "UndoCtrlZ1", "&Undo (Ctrl+Z)"), &QAction::triggered, this,
            [this] { CurrentMemo()->undo(); });
    connect(add(edit, "SelectAll1", "Select &All (Ctrl+A)"), &QAction::triggered, this,
            [this] { CurrentMemo()->selectAll(); });

    QMenu* options = bar->addMenu("&Options");
    options->setObjectName("Options1");
    connect(add(options, "ChangesetNames1", "Change &Preset Names"), &QAction::triggered, this,
            &TFmQuernwick::ChangesetNames1Click);
    AutoSaveConfig1 = add(options, "AutoSaveConfig1", "Auto &Save Config");
    AutoSaveConfig1->setCheckable(true);
    connect(AutoSaveConfig1, &QAction::toggled, this,
            [this](bool on) { settings_.AutoSaveConfig = on; });
    // A click (not a load) also writes the settings file at once.
    connect(AutoSaveConfig1, &QAction::triggered, this, &TFmQuernwick::AutoSaveConfig1Click);
    UseNotepad1 = add(options, "UseNotepad1", "Use &Notepad");
    UseNotepad1->setCheckable(true);
    connect(UseNotepad1, &QAction::toggled, this, [this](bool on) { settings_.UseNotepad = on; });
    connect(add(options, "Envirnoment1", "&Advanced"), &QAction::triggered, this,
            &TFmQuernwick::Envirnoment1Click);

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help1");
    connect(add(help, "License1", "&License"), &QAction::triggered, this,
            &TFmQuernwick::License1Click);
    QAction* usingProgram = add(help, "UsingProgram1", "&Using Program");
    usingProgram->setShortcut(QKeySequence(Qt::Key_F1));
    connect(usingProgram, &QAction::triggered, this, &TFmQuernwick::UsingProgram1Click);
    connect(add(help, "About1", "&About"), &QAction::triggered, this, &TFmQuernwick::About1Click);

    // A menu closed with Esc leaves the menu bar holding the keyboard, where
    // typed text vanishes and Enter opens a menu: once no menu is open any
    // more, the bar hands the keyboard back to the control that had it.
    for (QMenu* menu : {file, edit, options, help}) {
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                QMenuBar* bar = menuBar();
                if (QApplication::activePopupWidget() || !bar->hasFocus()) return;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(bar, &escape);
            });
        });
    }
}

void TFmQuernwick::BuildShortcuts() {
    // The window's keys wherever its focus is: the tab strip, the column
    // panel and the menu bar have no key handler of their own. While a
    // control with a handler has the focus the handler sees the key first
    // (the key filter below), and the shortcut is not reached.
    const struct {
        QKeySequence key;
        void (TFmQuernwick::*command)();
    } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_O), &TFmQuernwick::OpenDIR1Click},
                {QKeySequence(Qt::CTRL | Qt::Key_S), &TFmQuernwick::SaveResult1Click},
                {QKeySequence(Qt::CTRL | Qt::Key_I), &TFmQuernwick::OpenFile1Click},
                {QKeySequence(Qt::CTRL | Qt::Key_F), &TFmQuernwick::FindKey},
                {QKeySequence(Qt::CTRL | Qt::Key_R), &TFmQuernwick::RefineResult1Click},
                {QKeySequence(Qt::CTRL | Qt::Key_T), &TFmQuernwick::Timeline1Click},
                {QKeySequence(Qt::CTRL | Qt::Key_L), &TFmQuernwick::Follow1Click},
                {QKeySequence(Qt::CTRL | Qt::Key_Tab), &TFmQuernwick::NextTab},
                {QKeySequence(Qt::CTRL | Qt::Key_PageDown), &TFmQuernwick::NextTab},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), &TFmQuernwick::PreviousTab},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), &TFmQuernwick::PreviousTab},
                {QKeySequence(Qt::CTRL | Qt::Key_PageUp), &TFmQuernwick::PreviousTab},
                {QKeySequence(Qt::Key_F6), &TFmQuernwick::FocusResult},
                {QKeySequence(Qt::SHIFT | Qt::Key_F6), &TFmQuernwick::FocusSearchBox}};
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(k.key, this);
        connect(shortcut, &QShortcut::activated, this, k.command);
    }
    // Esc cancels a run; otherwise it stays with the focused control.
    CancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    CancelKey->setEnabled(false);
    connect(CancelKey, &QShortcut::activated, this, &TFmQuernwick::CancelRun);
}

void TFmQuernwick::FindKey() {
    // The find box has no Ctrl+F of its own: its text stays as typed.
    if (focusWidget() != EdtFindString) GoToFindBox();
}

void TFmQuernwick::FocusResult() {
    CurrentMemo()->setFocus(Qt::ShortcutFocusReason);
}

void TFmQuernwick::FocusSearchBox() {
    EdtSearchString->setFocus(Qt::ShortcutFocusReason);
}

void TFmQuernwick::NextTab() {
    PCLogLists->setCurrentIndex((PCLogLists->currentIndex() + 1) % kTabCount);
}

void TFmQuernwick::PreviousTab() {
    PCLogLists->setCurrentIndex((PCLogLists->currentIndex() + kTabCount - 1) % kTabCount);
}

void TFmQuernwick::FormShow() {
    for (TProgramSettings& tab : state_.TabStates)
        CleanTab(tab);
    state_.CurrentTab = 0;
    GetCurrentMemo();
    LoadConfig(settingsPath_);
    // The application title (what a task bar shows for the program) is the
    // window's icon text here: an application display name would be
    // appended to every window caption.
    setWindowIconText(kApplicationTitle);
    CentreOnScreen(this);  // at every start
    state_.ActiveState().SourceTitle.clear();
    UpdateInterface();
    ChangeStatus(kStatusReady);
}

void TFmQuernwick::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TFmQuernwick::FormClose() {
    // A run under way stops; its temporary file goes with it.
    job_.reset();
    // Only the files this program made: a user's own Temp<n>.txt stays.
    for (const std::string& path : viewerFiles_)
        ::unlink(path.c_str());
    viewerFiles_.clear();
    if (settings_.AutoSaveConfig) {
        ShowSaveFailure(SaveSettings(settingsPath_, state_, settings_));
    }
}

void TFmQuernwick::GetCurrentMemo() {
    state_.CurrentTab = static_cast<uint8_t>(PCLogLists->currentIndex() % kTabCount);
}

void TFmQuernwick::PCLogListsChange(int) {
    GetCurrentMemo();
    UpdateInterface();
    ShowRunControls();
    ShowFollowState();
    RefreshTimeline();
}

void TFmQuernwick::UpdateInterface() {
    const TProgramSettings& tab = state_.ActiveState();
    setWindowTitle(Local(tab.WindowCaption));
    setWindowIconText(Local(tab.AppTitle));
    // The request quotes the search string as typed, in UTF-8.
    Label1->setText(QString::fromStdString(tab.RequestText));
    Label5->setText(Local(tab.ResultText));
    // As typed, not yet in the logs' code page (EdtSearchStringChange).
    const QString search = Local(tab.SearchString);
    if (EdtSearchString->text() != search) {
        const QSignalBlocker block(EdtSearchString);
        EdtSearchString->setText(search);
    }
    for (int n = 0; n < kTabCount; ++n) {
        const TProgramSettings& t = state_.TabStates[n];
        PCLogLists->setTabText(n, Local(t.TabCaption));
        // The caption is the source's first characters: tabs of one source
        // tell each other apart by the whole source, search and conditions.
        QString tip;
        if (!t.SourceTitle.empty()) {
            tip = tr("Tab %1: %2").arg(n + 1).arg(Local(t.SourceTitle));
            if (!t.SearchString.empty()) tip += "\n" + tr("Search: %1").arg(Local(t.SearchString));
            for (const CutCondition& c : ListConditions(tabs_[n].Cut))
                tip += "\n" + tr("Only lines where %1").arg(QString::fromStdString(c.Text));
        }
        PCLogLists->setTabToolTip(n, tip);
    }
    ShowConditions();
    BtnSearch->setText(showButton_.Caption());
    if (fmEnvirnoment_) fmEnvirnoment_->ShowCacheType();
    Panel->setColumnCodePage(CodePageOf(state_.CurrentTab));
    Panel->setPresetCodePage(CodePage(settings_.CodePage));
    Panel->Refresh();
}

void TFmQuernwick::ShowConditions() {
    Conditions->showConditions(ListConditions(tabs_[state_.CurrentTab].Cut));
    QWidget* before = EdtSearchString;
    for (size_t i = 0; QWidget* button = Conditions->button(i); ++i) {
        setTabOrder(before, button);
        before = button;
    }
}

void TFmQuernwick::DropCondition(const CutCondition& condition) {
    const uint8_t tab = state_.CurrentTab;
    if (!tallyrook::RemoveCondition(tabs_[tab].Cut, condition)) return;
    ShowConditions();
    // The button pressed has gone: the keyboard goes on in the search box.
    if (Conditions->isAncestorOf(focusWidget())) {
        QWidget* next = Conditions->button(0);
        (next ? next : static_cast<QWidget*>(EdtSearchString))->setFocus(Qt::OtherFocusReason);
    }
    // What the tab shows was cut by it: its search runs again without it, or
    // Show reads "Apply" when a run cannot start now.
    if (!state_.ActiveState().SourceTitle.empty() && tabs_[tab].ShownRun && !job_) {
        StartRun();
        return;
    }
    showButton_.Apply = true;
    BtnSearch->setText(showButton_.Caption());
    UpdateInterface();
}

void TFmQuernwick::ChangeStatus(const std::string& status) {
    ShowStatus(state_.CurrentTab, status);
}

void TFmQuernwick::ShowStatus(uint8_t tab, const std::string& status) {
    tallyrook::ChangeStatus(state_, state_.TabStates[tab], status);
    if (tab == state_.CurrentTab) {
        const TProgramSettings& t = state_.TabStates[tab];
        setWindowTitle(Local(t.WindowCaption));
        setWindowIconText(Local(t.AppTitle));
    }
}

void TFmQuernwick::SetDefaultButton(bool find) {
    BtnFind->setDefault(find);
    BtnSearch->setDefault(!find);
}

void TFmQuernwick::BtnSearchClick() {
    SetDefaultButton(false);
    if (PressShowButton(showButton_)) UpdateInterface();
    if (!state_.ActiveState().SourceTitle.empty()) StartRun();
}

CodePage TFmQuernwick::CodePageOf(uint8_t tab) const {
    return tabs_[tab % kTabCount].Page;
}

CodePage TFmQuernwick::SourceCodePage(uint8_t tab) const {
    return tabs_[tab % kTabCount].Utf8Source ? CodePage(CodePageId::Utf8)
                                             : CodePage(settings_.CodePage);
}

void TFmQuernwick::UseCodePage(uint8_t tab, const CodePage& page) {
    if (tabs_[tab].Page == page) return;
    tabs_[tab].Page = page;
    if (tab == state_.CurrentTab) Panel->setColumnCodePage(page);
}

CodePage TFmQuernwick::NamesCodePage(const ColumnNameArray& names) const {
    // Each name is the first bytes of a field, which may cut a character.
    for (const ColumnName& name : names)
        if (!tallyrook::IsValidUtf8(
                std::string_view(name.data(), strnlen(name.data(), name.size())), true))
            return CodePage(settings_.CodePage);
    return CodePage(CodePageId::Utf8);
}

void TFmQuernwick::MarkTerms(uint8_t tab, const std::string& search, bool caseSensitive) {
    // The terms as the run reads them (from the search string in UTF-8): the
    // request parser cuts them and folds them for a run that ignores case.
    const SearchRequest request = ParseRequest(search, caseSensitive);
    const CodePage utf8(CodePageId::Utf8);
    QStringList terms;
    for (const auto* list : {&request.MayTerms, &request.MustTerms})
        for (const std::string& term : *list)
            terms << utf8.decode(term);
    // A value its column must be is marked as a term is (folded as the terms
    // are for a run that ignores case).
    for (const ColumnValue& v : tabs_[tab].Cut.ColumnValues) {
        QString value = utf8.decode(v.Value);
        if (!caseSensitive)
            for (QChar& c : value)
                if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
        if (!value.isEmpty()) terms << value;
    }
    tabs_[tab].View->setMarkedTerms(terms, caseSensitive);
}

void TFmQuernwick::StartRun() {
    const uint8_t tab = state_.CurrentTab;
    RunSettings run;
    run.Separator = settings_.Separator;
    run.CaseSensitive = settings_.CaseSensitivity;
    run.Cache = settings_.CacheType == 0 ? CacheType::Memory : CacheType::Disk;
    run.TempDir = tempDir_;  // empty: the default folder, made when a file goes there
    // The search string as typed, in UTF-8: the run puts it into each log's
    // code page, the one the settings name for logs that are not UTF-8.
    run.LegacyPage = settings_.CodePage;
    const std::string search = EdtSearchString->text().toUtf8().toStdString();
    if (job_ && job_->tab() != tab) {
        const uint8_t busy = job_->tab();
        const QString source = Local(state_.TabStates[busy].TabCaption);
        dialogs_.Info(tr("A search is running in tab %1%2. Wait for it to end, or cancel it "
                         "there (Esc), before starting another.")
                          .arg(busy + 1)
                          .arg(source.isEmpty() ? QString() : " (" + source + ")"));
        return;
    }
    const int64_t linesShown = state_.TabStates[tab].LinesCounter;
    const int32_t columnsShown = state_.TabStates[tab].MaxColumn;
    std::optional<RunInput> input = StartTabRun(state_, tab, search, run);
    if (!input || job_) return;  // another run is under way
    idleIndexer_->RunStarts(*input);
    SummaryNames names = TabSummaryNames(state_, tab, run.LegacyPage);
    names.Conditions = DescribeCut(tabs_[tab].Cut);
    Tab& t = tabs_[tab];
    // A sort of the result shown leaves it in place until the sorted lines
    // come: cancelled, the tab goes on showing it.
    const bool keepView = input->Sorting() && t.ShownRun && !settings_.UseNotepad;
    t.BeforeSort.reset();
    if (keepView) {
        StopFollow(tab);  // what it followed stays with it until the sort is done
        const TProgramSettings& shown = state_.TabStates[tab];
        t.BeforeSort = Tab::Shown{shown.RequestText, shown.ResultText, linesShown,
                                  columnsShown,      t.ShownRun,       t.FollowFrom};
    } else {
        EndFollow(tab);  // a new result: what followed the old one ends with it
    }
    tabs_[tab].Cut.ApplyTo(*input);
    MarkTerms(tab, search, run.CaseSensitive);
    // Busy from now on: a second Show is refused before the run reports.
    ShowStatus(tab, kStatusStarting);
    runErrors_.clear();
    tabs_[tab].ShownRun = *input;
    tabs_[tab].FollowFrom = FileSizesNow(input->Files);
    job_ =
        std::make_unique<TabRunJob>(tab, std::move(*input), std::move(names), settings_.UseNotepad,
                                    settings_.CodePage, RunTarget(tab, keepView));
    Progress->setValue(0);
    ShowRunControls();
    job_->start();
}

void TFmQuernwick::FinishRun(const RunOutcome& outcome) {
    const uint8_t tab = job_->tab();
    FinishTabRun(state_, tab, outcome);
    Tab& t = tabs_[tab];
    if (!outcome.Completed && t.BeforeSort) {
        // A sort that did not end: the result it was to sort is still on show.
        TProgramSettings& shown = state_.TabStates[tab];
        shown.RequestText = t.BeforeSort->RequestText;
        shown.ResultText = t.BeforeSort->ResultText;
        shown.LinesCounter = t.BeforeSort->LinesCounter;
        shown.MaxColumn = t.BeforeSort->MaxColumn;
        t.ShownRun = std::move(t.BeforeSort->ShownRun);
        t.FollowFrom = std::move(t.BeforeSort->FollowFrom);
        if (t.ShownRun) MarkTerms(tab, t.ShownRun->SearchString, t.ShownRun->CaseSensitive);
    } else if (!outcome.Completed) {
        // Nothing half done is shown as a result.
        t.View->clear();
        t.ShownRun.reset();
        state_.TabStates[tab].ResultText =
            outcome.Cancelled ? "Search cancelled." : "Search failed.";
    } else if (t.BeforeSort) {
        t.Followed.reset();  // the sorted result took the place of what was followed
    }
    t.BeforeSort.reset();
    // The job sent this call: it goes once the call is over.
    job_.release()->deleteLater();
    ShowRunControls();
    ShowStatus(tab, kStatusReady);
    if (tab == state_.CurrentTab) {
        UpdateInterface();
        ShowFollowState();
        RefreshTimeline();
    }
    if (!runErrors_.empty()) {
        QString text;
        const size_t shown = std::min<size_t>(runErrors_.size(), 20);
        for (size_t i = 0; i < shown; ++i)
            text += Local(runErrors_[i]) + "\n";
        if (runErrors_.size() > shown) text += tr("... and %1 more").arg(runErrors_.size() - shown);
        runErrors_.clear();
        dialogs_.Error(text.trimmed());
    }
    emit runFinished(tab);
}

void TFmQuernwick::ShowRunControls() {
    // Progress and Cancel belong to the tab whose run it is.
    const bool shown = job_ && job_->tab() == state_.CurrentTab;
    Progress->setVisible(shown);
    BtnCancel->setVisible(shown);
    CancelKey->setEnabled(job_ != nullptr || tabs_[state_.CurrentTab].Follow != nullptr);
}

void TFmQuernwick::CancelRun() {
    // Esc in a tab that follows stops that, unless the run is this tab's.
    const uint8_t tab = state_.CurrentTab;
    if (tabs_[tab].Follow && !(job_ && job_->tab() == tab)) {
        StopFollow(tab);
        return;
    }
    if (job_) job_->cancel();
}

void TFmQuernwick::OpenSource(uint8_t tab, const std::string& path, int kind) {
    TProgramSettings& t = state_.TabStates[tab];
    std::vector<Problem> problems;
    SourceInfo info = kind == kLogFile ? SingleFileSource(path)
                                       : FolderSource(path, kind == kFolderTree, &problems);
    EndFollow(tab);
    SetTabSource(t, info);
    tabs_[tab].Cut = {};  // a new source: no longer a refined result
    tabs_[tab].Folder = kind == kLogFile ? std::string() : path;
    tabs_[tab].Recursive = kind == kFolderTree;
    settings_.LastDir = kind == kLogFile ? FolderOf(path) : path;
    // The first file's first line, read once: how this source's bytes are
    // shown (UTF-8 when it reads as UTF-8, else the code page of the
    // settings) and the names of its columns.
    const bool hasFile = !t.Files.empty() && !t.Files[0].empty();
    std::string sample;
    Problem problem;
    const FileStatus status =
        hasFile ? ReadSampleLine(t.Files[0], 0, sample, problem) : FileStatus::Missing;
    tabs_[tab].Utf8Source = CodePage::IsValidUtf8(sample);
    UseCodePage(tab, SourceCodePage(tab));
    if (hasFile &&
        ColNamesFromSample(t, status, sample, settings_.Separator) == ColNamesResult::Failed)
        dialogs_.Error(Local(Describe(problem)));
    if (tab == state_.CurrentTab) UpdateInterface();
    ShowStatus(tab, kStatusReady);
}

void TFmQuernwick::OpenPaths(const QStringList& paths) {
    int tab = state_.CurrentTab;
    for (const QString& p : paths) {
        if (tab >= kTabCount) break;
        const std::string path = LocalBytes(QFileInfo(p).absoluteFilePath());
        if (IsFolder(path)) {
            OpenSource(static_cast<uint8_t>(tab), path, kFolder);
        } else if (IsRegularFile(path)) {
            OpenSource(static_cast<uint8_t>(tab), path, kLogFile);
        } else {
            dialogs_.Error(MissingPathText(p));
            continue;
        }
        ++tab;
    }
    UpdateInterface();
}

void TFmQuernwick::OpenFile1Click() {
    const QString chosen =
        ChooseExistingFile(dialogs_, StartFolder(Local(settings_.LastDir)), kAnyFileFilter);
    if (!chosen.isEmpty()) OpenSource(state_.CurrentTab, LocalBytes(chosen), kLogFile);
}

void TFmQuernwick::OpenDIR1Click() {
    const QString chosen = dialogs_.OpenFolder(StartFolder(Local(settings_.LastDir)));
    if (!chosen.isEmpty()) OpenSource(state_.CurrentTab, LocalBytes(chosen), kFolder);
}

void TFmQuernwick::OpenDIR2Click() {
    const QString chosen = dialogs_.OpenFolder(StartFolder(Local(settings_.LastDir)));
    if (!chosen.isEmpty()) OpenSource(state_.CurrentTab, LocalBytes(chosen), kFolderTree);
}

void TFmQuernwick::SaveResult1Click() {
    // Not among the logs, where the next Open Folder would search it: the
    // folder of the last saved result, else the home folder.
    const QString chosen = dialogs_.SaveFile(StartFolder(resultDir_), "result.txt");
    if (chosen.isEmpty()) return;
    resultDir_ = QFileInfo(chosen).absolutePath();
    if (!MayReplace(dialogs_, chosen)) return;
    const QString error = CurrentMemo()->saveTo(chosen);
    if (!error.isEmpty()) dialogs_.Error(error);
}

void TFmQuernwick::CleanTab1Click() {
    const TProgramSettings& tab = state_.ActiveState();
    if (!dialogs_.Confirm("Confirmation", "Clear tab '" + Local(tab.TabCaption) + "'?")) return;
    EndFollow(state_.CurrentTab);
    CleanTab(state_.ActiveState());
    tabs_[state_.CurrentTab].ShownRun.reset();
    tabs_[state_.CurrentTab].Cut = {};
    tabs_[state_.CurrentTab].Utf8Source = false;
    UseCodePage(state_.CurrentTab, SourceCodePage(state_.CurrentTab));
    CurrentMemo()->clear();
    CurrentMemo()->setMarkedTerms({}, true);
    UpdateInterface();
}

void TFmQuernwick::UsingProgram1Click() {
    const QString help = Local(helpPath_);
    if (!QFileInfo::exists(help))
        dialogs_.Error(tr("The help text %1 is missing").arg(help));
    else if (!dialogs_.OpenFileWithDesktop(help))
        ShowHelpInside(help);
}

void TFmQuernwick::ShowHelpInside(const QString& path) {
    // No program of the desktop opens text files: the program shows the text.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs_.Error(tr("Cannot read the help text %1: %2").arg(path, file.errorString()));
        return;
    }
    if (!helpViewer_) helpViewer_ = new HelpViewer(this);
    helpViewer_->ShowText(tr("Using Program"), file.readAll());
}

void TFmQuernwick::GoToFindBox() {
    EdtFindString->setFocus();
    if (CurrentMemo()->hasSelection()) EdtFindString->setText(CurrentMemo()->selectedText());
    SetDefaultButton(true);
}

void TFmQuernwick::FDFileListFind() {
    ChangeStatus(kStatusSearching);
    SetDefaultButton(true);
    QPalette p = EdtFindString->palette();
    SetBoxColor(p, ColorOf(settings_.Views.BackgroundColor, palette()));
    EdtFindString->setPalette(p);
    if (!CurrentMemo()->find(EdtFindString->text())) {
        SetBoxColor(p, palette().color(QPalette::Dark));
        EdtFindString->setPalette(p);
    }
    ChangeStatus(kStatusReady);
}

bool TFmQuernwick::HandleShortcut(int key, Qt::KeyboardModifiers mods, bool form, bool searchBox) {
    if (key == Qt::Key_F6) {
        // The views are out of the Tab key's cycle: F6 goes to the current
        // one, Shift+F6 back to the search box.
        if (mods & Qt::ShiftModifier)
            FocusSearchBox();
        else
            FocusResult();
        return true;
    }
    if (key == Qt::Key_Escape && job_) {
        CancelRun();
        return true;
    }
    if (!(mods & Qt::ControlModifier)) return false;
    switch (key) {
        case Qt::Key_F:
            if (form || searchBox) GoToFindBox();
            return false;
        case Qt::Key_A:
            if (form) CurrentMemo()->selectAll();
            return false;
        case Qt::Key_O:
            OpenDIR1Click();
            return true;
        case Qt::Key_S:
            SaveResult1Click();
            return true;
        case Qt::Key_I:
            OpenFile1Click();
            return true;
        default:
            return false;
    }
}

bool TFmQuernwick::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool search = watched == EdtSearchString;
        const bool find = watched == EdtFindString;
        if (search) {
            SetDefaultButton(false);
            state_.ActiveState().SearchString = LocalBytes(EdtSearchString->text());
        } else if (find) {
            SetDefaultButton(true);
        }
        if (HandleShortcut(key->key(), key->modifiers(), !search && !find, search)) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFmQuernwick::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFmQuernwick::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (!paths.isEmpty()) {
        OpenPaths(paths);
        event->acceptProposedAction();
    }
}

}  // namespace tallyrook::ui
