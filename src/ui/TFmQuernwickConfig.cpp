// The main window's configuration side: loading and applying the settings,
// the import, export and save commands, and the dialogs of the Options and
// Help menus.

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>

#include "ui/IdleIndexer.h"
#include "ui/TFmQuernwick.h"
#include "ui/TimelineStrip.h"
#include "ui/common/LocalText.h"
#include "ui/common/VclColor.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/TFmAbout.h"
#include "ui/dialogs/TFmCounts.h"
#include "ui/dialogs/TFmEnvirnoment.h"
#include "ui/dialogs/TFmLicense.h"
#include "ui/dialogs/TFmSetNames.h"
#include "ui/view/ResultView.h"

namespace tallyrook::ui {

namespace {

// Shows a modeless dialog, or brings it to the front when it is open.
void ShowOrRaise(QWidget* dialog) {
    if (!dialog->isVisible()) {
        dialog->show();
        return;
    }
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace

// A settings file that cannot be made ("Error" and a number) is told in an
// information box; a write that fails after that in an error box.
void TFmQuernwick::ShowSaveFailure(const SaveReport& saved) {
    if (saved.Failure == SaveFailure::Create)
        dialogs_.Info(Local(saved.Message));
    else if (!saved.Ok())
        dialogs_.Error(Local(saved.Message));
}

void TFmQuernwick::BuildDialogs() {
    // Children of the main window, so that they stay on top of it.
    fmAbout_ = new TFmAbout(dialogs_, this);
    fmSetNames_ = new TFmSetNames(state_, settings_, this);
    fmEnvirnoment_ = new TFmEnvirnoment(settings_, this);
    fmCounts_ = new TFmCounts(this);
    connect(fmCounts_, &TFmCounts::valueChosen, this, &TFmQuernwick::RefineByValue);
    // The timeline strip sits over the tabs, hidden until asked for.
    DockTimeline = new QDockWidget(tr("Timeline"), this);
    DockTimeline->setObjectName("DockTimeline");
    DockTimeline->setFeatures(QDockWidget::DockWidgetClosable);
    DockTimeline->setAllowedAreas(Qt::TopDockWidgetArea);
    timelineStrip_ = new TimelineStrip(DockTimeline);
    DockTimeline->setWidget(timelineStrip_);
    addDockWidget(Qt::TopDockWidgetArea, DockTimeline);
    DockTimeline->hide();
    // Closed by its own button: the menu entry follows.
    connect(DockTimeline, &QDockWidget::visibilityChanged, this,
            [this](bool) { Timeline1->setChecked(!DockTimeline->isHidden()); });
    connect(timelineStrip_, &TimelineStrip::bucketChosen, this, &TFmQuernwick::RefineByTime);
    fmLicense_ = std::make_unique<TFmLicense>();
    connect(fmSetNames_, &TFmSetNames::namesStored, this, &TFmQuernwick::UpdateInterface);
    connect(fmEnvirnoment_, &TFmEnvirnoment::lookChanged, this, &TFmQuernwick::ApplyLook);
    // Separator, cache and code page are read when a run starts; the preset
    // names are shown in the code page at once.
    connect(fmEnvirnoment_, &TFmEnvirnoment::processingApplied, this,
            &TFmQuernwick::UpdateInterface);
    connect(fmLicense_.get(), &TFmLicense::refused, this, &QWidget::close);
    connect(fmEnvirnoment_, &TFmEnvirnoment::indexWhenIdleChanged, idleIndexer_,
            &IdleIndexer::SettingChanged);
}

void TFmQuernwick::LoadConfig(const std::string& path) {
    const LoadReport report = LoadSettings(path, state_, settings_);
    // The picker and the font-size list take what the load reached; the rest
    // of the dialog only a load that ran to its end.
    fmEnvirnoment_->ShowLoadedLook();
    if (report.Completed()) fmEnvirnoment_->ShowLoadedProcessing();
    AutoSaveConfig1->setChecked(settings_.AutoSaveConfig);
    UseNotepad1->setChecked(settings_.UseNotepad);
    ApplyLook();
    // Also after a load that stopped: the controls show what the state now is.
    UpdateInterface();
    if (!report.Completed()) dialogs_.Error(Local(report.Message));
    if (!report.Warning.empty()) dialogs_.Error(Local(report.Warning));
}

void TFmQuernwick::ApplyLook() {
    const QColor background = ColorOf(settings_.Views.BackgroundColor, palette());
    for (Tab& tab : tabs_) {
        tab.View->setFontSize(settings_.Views.FontSize);
        tab.View->setBackground(background);
    }
    for (QLineEdit* edit : {EdtSearchString, EdtFindString}) {
        QPalette p = edit->palette();
        SetBoxColor(p, background);
        edit->setPalette(p);
    }
}

void TFmQuernwick::LoadConfig1Click() {
    const QString path = ChooseExistingFile(dialogs_, StartFolder(importDir_), kConfigFilter);
    if (path.isEmpty()) return;
    importDir_ = QFileInfo(path).absolutePath();
    LoadConfig(LocalBytes(path));
}

void TFmQuernwick::SaveConfig1Click() {
    QString path = dialogs_.SaveFile(StartFolder(exportDir_), "newconfig.cfg", kConfigFilter);
    if (path.isEmpty()) return;
    // A name without an extension gets ".cfg", so that Import's filter shows it.
    if (QFileInfo(path).suffix().isEmpty()) path += ".cfg";
    exportDir_ = QFileInfo(path).absolutePath();
    if (!MayReplace(dialogs_, path)) return;
    ShowSaveFailure(SaveSettings(LocalBytes(path), state_, settings_));
}

void TFmQuernwick::SaveDefaultConfig1Click() {
    ShowSaveFailure(SaveSettings(settingsPath_, state_, settings_));
}

void TFmQuernwick::AutoSaveConfig1Click() {
    // The action has flipped its check already; the file records the new state.
    settings_.AutoSaveConfig = AutoSaveConfig1->isChecked();
    SaveDefaultConfig1Click();
}

void TFmQuernwick::ChangesetNames1Click() {
    ShowOrRaise(fmSetNames_);
}

void TFmQuernwick::Envirnoment1Click() {
    ShowOrRaise(fmEnvirnoment_);
}

void TFmQuernwick::License1Click() {
    ShowOrRaise(fmLicense_.get());
}

void TFmQuernwick::About1Click() {
    ShowOrRaise(fmAbout_);
}

}  // namespace tallyrook::ui
