// A window check of the result view: a window with a find box and a view
// holding millions of lines; it scrolls, types and finds on its own and
// saves a picture of the screen after each stage.
//
//   resultview_demo OUT-PREFIX [LINES]                 (e.g. under xvfb-run -a)
//   resultview_demo OUT-PREFIX --corpus DIR TERM FIND  (the engine's result of
//                                                       TERM over the logs in DIR)
//
// Writes OUT-PREFIX-1-loaded.png, -2-typed.png and -3-found.png, then saves
// the edited result to OUT-PREFIX-result.txt.

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "GameLines.h"
#include "engine/ResultLines.h"
#include "engine/ResultStores.h"
#include "engine/SearchRun.h"
#include "sources/FolderListing.h"
#include "state/RunText.h"
#include "ui/view/ResultView.h"

using tallyrook::ui::ResultView;

namespace {

// Shows a large result in a ResultView, taken either from a search over a folder or from generated
// lines, and times the first painting. A chain of timers then works the window from inside the
// event loop. The stages share the view, the find box and the status label by reference, and each
// starts from the caret, selection and text that the one before left. Key presses are sent
// straight to the widget as events, and the last stage saves the text and quits the loop.
void Type(QWidget* target, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

// Sends a key code without text, the reverse of Type, which sends one QChar of text per event with
// key code 0. sendEvent delivers the event before it returns, so the event can live on the stack
// and presses take effect in call order.
void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT-PREFIX [LINES]\n", argv[0]);
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    // argv[5] is the last argument read in this mode, so argc must be at least 6: the program, the
    // prefix, the flag, DIR, TERM and FIND.
    const bool corpus = argc > 5 && std::string(argv[2]) == "--corpus";
    std::shared_ptr<const tallyrook::ResultLines> result;
    QString findText = QStringLiteral("Жрец_4242");
    if (corpus) {
        tallyrook::RunInput in;
        in.Files = tallyrook::FolderSource(argv[3], false).Files;
        // An inclusive index, so an empty folder gives -1.
        in.LastFileIndex = static_cast<int32_t>(in.Files.size()) - 1;
        in.SearchString = argv[4];
        in.Cache = tallyrook::CacheType::Memory;
        // Keeps the engine's result in memory, as the window does.
        tallyrook::MemoryStore store;
        // Started after the folder is listed, so the time covers the search alone.
        const auto t0 = std::chrono::steady_clock::now();
        const tallyrook::RunOutcome out = tallyrook::ExecuteSearch(in, store);
        std::printf("search took %.2f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        std::printf("%s\n", tallyrook::RunSummary(in, out, out.LinesCounter, {}).c_str());
        result = store.Take();
        findText = QString::fromLocal8Bit(argv[5]);
    } else {
        result =
            tallyrook::bench::GameLines(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3000000);
    }
    const size_t lines = result ? result->LineCount() : 0;

    QWidget window;
    window.setWindowTitle("Tallyrook : result view check");
    auto* layout = new QVBoxLayout(&window);
    auto* top = new QHBoxLayout;
    auto* findBox = new QLineEdit;
    findBox->setObjectName("EdtFindString");
    auto* findButton = new QPushButton("Find");
    findButton->setObjectName("BtnFind");
    auto* status = new QLabel;
    top->addWidget(findBox);
    top->addWidget(findButton);
    top->addWidget(status, 1);
    auto* view = new ResultView;
    view->setObjectName("ML0");
    layout->addLayout(top);
    layout->addWidget(view, 1);
    window.resize(980, 700);
    window.move(10, 10);
    window.show();
    window.activateWindow();  // no window manager under Xvfb to do it

    const auto start = std::chrono::steady_clock::now();
    view->setResult(result);
    // repaint() paints before it returns, so the time includes drawing the first screen; update()
    // would only queue the painting.
    view->viewport()->repaint();
    const double loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    status->setText(
        QString("%1 lines shown in %2 ms").arg(view->lineCount() - 1).arg(loadMs, 0, 'f', 1));
    std::printf("%zu lines shown in %.1f ms\n", lines, loadMs);

    auto doFind = [&] {
        const bool found = view->find(findBox->text());
        // The view counts lines from 0 and the label from 1.
        status->setText(found ? QString("found at line %1").arg(view->selection().start().line + 1)
                              : QString("not found"));
    };
    QObject::connect(findButton, &QPushButton::clicked, doFind);

    auto shoot = [&](const char* name) {
        // Handles pending paint events first, or the picture could miss the latest changes.
        QApplication::processEvents();
        const QPixmap shot = window.screen()->grabWindow(0);
        const QString path = QString("%1-%2.png").arg(prefix, name);
        std::printf("%s: %s (%dx%d)\n", name, shot.save(path) ? qPrintable(path) : "NOT SAVED",
                    shot.width(), shot.height());
    };

    // Each number is the wait in milliseconds after the step before it, not after the start.
    const std::vector<std::pair<int, std::function<void()>>> script = {
        {500, [&] { shoot("1-loaded"); }},
        {100,
         [&] {
             view->verticalScrollBar()->setValue(static_cast<int>(lines / 2));
             view->setFocus();
             // With 3000000 lines the caret goes to line index 1500003, column 0. End must follow,
             // so that the typed text comes after the line's own.
             view->setCaret({lines / 2 + 3, 0});
             Key(view, Qt::Key_End);
             Type(view, QStringLiteral("\t<- правка: typed here, Привет"));
             Key(view, Qt::Key_Return);
             Type(view, QStringLiteral("a new line"));
             Key(view, Qt::Key_Down, Qt::ShiftModifier);
             Key(view, Qt::Key_Down, Qt::ShiftModifier);
             Key(view, Qt::Key_End, Qt::ShiftModifier);
         }},
        {300, [&] { shoot("2-typed"); }},
        {100,
         [&] {
             findBox->setText(findText);
             findButton->click();
             // click() runs doFind before it returns, so the picture and the status show the
             // outcome of the second search.
             findButton->click();
         }},
        {300, [&] { shoot("3-found"); }},
        {100,
         [&] {
             const QString path = prefix + "-result.txt";
             const auto t0 = std::chrono::steady_clock::now();
             const QString error = view->saveTo(path);
             std::printf(
                 "saved %s in %.2f s: %s\n", qPrintable(path),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                 error.isEmpty() ? "ok" : qPrintable(error));
             app.quit();
         }},
    };
    int delay = 0;
    for (const auto& [wait, action] : script) {
        // The waits add up to 500, 600, 900, 1000, 1300 and 1400 ms, since all timers are set
        // before the loop runs. The actions refer to locals of main, which stay alive until exec()
        // returns.
        delay += wait;
        QTimer::singleShot(delay, action);
    }
    return app.exec();
}
