// tallyrook: the window program. Paths given on the command line open in
// the result tabs, the first in the current one.

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStringList>

#include "engine/TempFiles.h"
#include "ui/TFmQuernwick.h"
#include "ui/dialogs/Dialogs.h"

namespace {

// The program's icon in every size built into the program (":/icons/NxN/"),
// so that the window shows it in a build tree as well as when installed.
QIcon ProgramIcon() {
    QIcon icon;
    for (const QString& size : QDir(":/icons").entryList())
        icon.addFile(":/icons/" + size + "/tallyrook.png");
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    // An interrupt removes the temporary result files of a run under way.
    tallyrook::InstallTempFileCleanupOnSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName("tallyrook");
    // Desktops match the window to tallyrook.desktop, and so to its icon.
    QGuiApplication::setDesktopFileName("tallyrook");
    QApplication::setWindowIcon(ProgramIcon());
    tallyrook::ui::QtDialogs dialogs;
    tallyrook::ui::TFmQuernwick window(dialogs);
    dialogs.SetParent(&window);
    window.show();
    window.FormShow();
    QStringList paths = QApplication::arguments();
    paths.removeFirst();
    if (!paths.isEmpty()) window.OpenPaths(paths);
    return QApplication::exec();
}
