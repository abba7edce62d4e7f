// tallyrook: the window program. Paths given on the command line open in
// the result tabs, the first in the current one.

#include <QApplication>
#include <QStringList>

#include "engine/TempFiles.h"
#include "ui/Dialogs.h"
#include "ui/TFmQuernwick.h"

int main(int argc, char** argv) {
    // An interrupt removes the temporary result files of a run under way.
    tallyrook::InstallTempFileCleanupOnSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName("tallyrook");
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
