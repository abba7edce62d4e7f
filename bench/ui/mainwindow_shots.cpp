// Drives the main window as a user would and saves screenshots (PNG) of it:
// at start, after a search of the sample folder, after a sort, with the
// Cyrillic chat log, and maximised; then of each dialog (Advanced Settings
// with its colour list open, Preset Names, About, License, the help viewer)
// and at the minimum size. Run it under Xvfb:
//   xvfb-run -a build/bench/ui/mainwindow_shots OUT-PREFIX samples
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include "ui/TFmQuernwick.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/HelpViewer.h"
#include "ui/dialogs/TFmAbout.h"
#include "ui/dialogs/TFmEnvirnoment.h"
#include "ui/dialogs/TFmLicense.h"
#include "ui/dialogs/TFmSetNames.h"

using tallyrook::ui::TFmQuernwick;

namespace {

void Settle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Shot(QWidget& window, const QString& path) {
    Settle();
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// Starts what `start` does and waits until the run it starts has ended.
template <typename F>
bool RunAndWait(TFmQuernwick& window, F start) {
    QEventLoop loop;
    bool finished = false;
    auto c = QObject::connect(&window, &TFmQuernwick::runFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    start();
    if (window.Running()) loop.exec();
    QObject::disconnect(c);
    return finished;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT-PREFIX SAMPLES-FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString samples = QString::fromLocal8Bit(argv[2]);
    tallyrook::ui::QtDialogs dialogs;
    TFmQuernwick window(dialogs);
    dialogs.SetParent(&window);
    window.SetSettingsPath("/nonexistent/Settings.cfg");  // a first start, nothing saved
    window.show();
    window.FormShow();
    window.Settings().AutoSaveConfig = false;
    bool ok = Shot(window, out + "-1-start.png");

    window.OpenPaths({samples});
    auto* search = window.findChild<QLineEdit*>("EdtSearchString");
    search->setText("ITEM");
    ok = RunAndWait(window, [&] { window.BtnSearchClick(); }) && ok;
    ok = Shot(window, out + "-2-search.png") && ok;

    // Sort by column 4 (the player), descending, as the panel's button does.
    if (auto* up = window.findChild<QToolButton*>("TBUp4"))
        ok = RunAndWait(window, [&] { up->click(); }) && ok;
    ok = Shot(window, out + "-3-sorted.png") && ok;

    window.OpenPaths({samples + "/chat_cp1251.log"});
    search->setText(QString());
    ok = RunAndWait(window, [&] { window.BtnSearchClick(); }) && ok;
    ok = Shot(window, out + "-4-cyrillic.png") && ok;

    window.showMaximized();
    // A bare X server has no window manager to maximise the window: give it
    // the whole screen as one would.
    if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    ok = Shot(window, out + "-5-maximised.png") && ok;
    window.showNormal();
    // The smallest the window goes: the column panel scrolls.
    window.resize(window.minimumSize());
    ok = Shot(window, out + "-5b-minimum.png") && ok;
    window.resize(787, 543);

    // The dialogs, each as its menu entry shows it.
    window.Envirnoment1Click();
    ok = Shot(*window.FmEnvirnoment(), out + "-6-advanced.png") && ok;
    if (auto* colors = window.FmEnvirnoment()->findChild<QComboBox*>("ClBBackground")) {
        colors->showPopup();
        ok = Shot(*colors->view()->window(), out + "-7-colours.png") && ok;
        colors->hidePopup();
    }
    window.FmEnvirnoment()->hide();
    window.ChangesetNames1Click();
    ok = Shot(*window.FmSetNames(), out + "-8-preset-names.png") && ok;
    window.FmSetNames()->hide();
    window.About1Click();
    ok = Shot(*window.FmAbout(), out + "-9-about.png") && ok;
    window.FmAbout()->hide();
    window.License1Click();
    ok = Shot(*window.FmLicense(), out + "-10-license.png") && ok;
    window.FmLicense()->hide();
    // Help > Using Program: the desktop's viewer, or the program's own window
    // when the desktop has none (as under a bare X server).
    window.SetHelpPath((samples + "/../HelpFile.txt").toStdString());
    window.UsingProgram1Click();
    if (window.FmHelp()) {
        ok = Shot(*window.FmHelp(), out + "-11-help.png") && ok;
        window.FmHelp()->hide();
    }
    std::printf("caption: %s\n", qPrintable(window.windowTitle()));
    return ok ? 0 : 1;
}
