// Figures for the result view next to QPlainTextEdit, in one run on one
// machine: time from handing over a result to the first paint, heap per
// line, and the time of single editing, scrolling, selecting and finding
// steps on the largest result.
//
//   resultview_bench [--lines 100000,1000000,3000000] [--steps N] [--no-baseline]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <malloc.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameLines.h"
#include "ui/view/ResultView.h"

using tallyrook::ResultLines;
using tallyrook::ui::CodePage;
using tallyrook::ui::ResultView;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Bytes the heap has handed out, large mappings included.
double HeapBytes() {
    // glibc leaves blocks it maps on their own out of uordblks, so hblkhd is added; otherwise the
    // largest buffers would not show. Callers use the difference of two readings.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

std::string CpuName() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown CPU";
}

// sendEvent returns after the widget has handled the event, so the events can live on the stack
// and the work falls inside the caller's timing. `text` carries the character to insert; keys that
// only move or edit leave it empty.
void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

void Wheel(QWidget* viewport, int lines) {
    const QPointF at(20, 20);
    // Qt counts 120 units to a usual wheel notch, taken here as three lines, so 3 lines give -120.
    // A negative value scrolls towards the end.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -40 * lines), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

struct StepTimes {
    double mean = 0;
    double p95 = 0;
    double max = 0;
};

// Runs step n times, each followed by a synchronous paint of the viewport.
StepTimes Time(QAbstractScrollArea* area, int n, const std::function<void(int)>& step) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const auto start = Clock::now();
        step(i);
        // repaint() paints at once, where update() would only queue the paint and leave it out of
        // the measured time.
        area->viewport()->repaint();
        ms.push_back(Seconds(start) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    StepTimes t;
    for (double m : ms)
        t.mean += m / n;
    // Needs n of at least 1, as does ms.back(). With 100 runs this is index 95 of the sorted
    // times; with 20 or fewer it is the last index, so p95 equals max.
    t.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    t.max = ms.back();
    return t;
}

QString Decode(const ResultLines& lines) {
    const CodePage cp(CodePage::Kind::Windows1251);
    QString text;
    // Windows-1251 has one byte per character, so the byte count is also the length of the decoded
    // text, and a segment's end can't cut a character in two.
    text.reserve(static_cast<qsizetype>(lines.ByteCount()));
    for (const ResultLines::Segment& seg : lines.Segments())
        text.append(cp.decode({seg.Bytes.get(), seg.Size}));
    return text;
}

struct Options {
    // The step timings run on the last size in this list, whatever its value, so the biggest
    // belongs at the end.
    std::vector<size_t> sizes = {100000, 1000000, 3000000};
    int steps = 100;
    bool baseline = true;
};

// Runs before QApplication has taken its own arguments out of argv, so a Qt option such as
// -platform ends in the usage message and exit code 2. An option that lacks its value ends there
// too.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lines" && i + 1 < argc) {
            o.sizes.clear();
            for (const QString& n : QString(argv[++i]).split(','))
                o.sizes.push_back(n.toULongLong());
        } else if (arg == "--steps" && i + 1 < argc) {
            // atoi gives 0 for text that isn't a number; raising it to 1 keeps Time from working
            // on an empty list.
            o.steps = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--no-baseline") {
            o.baseline = false;
        } else {
            std::fprintf(stderr, "usage: %s [--lines N,N,...] [--steps N] [--no-baseline]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return o;
}

// A null `edit` means the baseline was not run, and its columns show dashes.
void PrintSteps(const char* what, const StepTimes& view, const StepTimes* edit) {
    std::printf("| %-36s | %6.2f | %6.2f | %6.2f |", what, view.mean, view.p95, view.max);
    if (edit)
        std::printf(" %8.2f | %8.2f | %8.2f |\n", edit->mean, edit->p95, edit->max);
    else
        std::printf(" %8s | %8s | %8s |\n", "-", "-", "-");
}

// The first field is the one-minute average; a high figure warns that other work may have
// disturbed the timings.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one.empty() ? "?" : one;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication is made, because its constructor picks the platform
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const Options options = Parse(argc, argv);
    QApplication app(argc, argv);
    const QSize size(1000, 700);

    std::printf("Result view benchmark: %s, %u threads, load average %s, Qt %s, platform %s\n",
                CpuName().c_str(), std::thread::hardware_concurrency(), LoadAverage().c_str(),
                qVersion(), qPrintable(QGuiApplication::platformName()));
    std::printf(
        "\nLoad: from handing over the result to the first paint done; heap the view "
        "added per line\n\n");
    std::printf("| %9s | %-14s | %9s | %12s | %s\n", "lines", "view", "seconds", "bytes/line",
                "notes");
    std::printf("|-----------|----------------|-----------|--------------|------\n");

    // These keep the last size's objects alive for the steps after the loop. They are declared
    // after `app`, so the widgets are destroyed before it, as Qt requires.
    std::shared_ptr<ResultLines> largest;
    std::unique_ptr<QPlainTextEdit> largestEdit;
    std::unique_ptr<ResultView> largestView;
    for (size_t lines : options.sizes) {
        auto result = tallyrook::bench::GameLines(lines);
        const double avg = static_cast<double>(result->ByteCount()) / static_cast<double>(lines);

        auto view = std::make_unique<ResultView>();
        view->resize(size);
        view->show();
        QApplication::processEvents();
        // Read once the result exists and the empty window has been shown, so neither counts
        // towards the view's bytes per line. Widgets of earlier sizes were freed at the end of
        // their round.
        double heap = HeapBytes();
        auto start = Clock::now();
        view->setResult(result);
        view->viewport()->repaint();
        const double viewSeconds = Seconds(start);
        const double viewBytes = (HeapBytes() - heap) / static_cast<double>(lines);
        std::printf("| %9zu | %-14s | %9.4f | %12.1f | result %.1f bytes/line, not counted\n",
                    lines, "ResultView", viewSeconds, viewBytes, avg);
        std::fflush(stdout);

        std::unique_ptr<QPlainTextEdit> edit;
        if (options.baseline) {
            start = Clock::now();
            QString text = Decode(*result);
            const double decodeSeconds = Seconds(start);
            edit = std::make_unique<QPlainTextEdit>();
            edit->resize(size);
            edit->show();
            QApplication::processEvents();
            // The decoded text is already on the heap here, so the baseline's figure covers what
            // the editor adds to it; the decoding time is printed apart.
            heap = HeapBytes();
            start = Clock::now();
            edit->setPlainText(text);
            edit->viewport()->repaint();
            QApplication::processEvents();
            const double editSeconds = Seconds(start);
            const double editBytes = (HeapBytes() - heap) / static_cast<double>(lines);
            std::printf("| %9zu | %-14s | %9.4f | %12.1f | plus %.3f s to decode the text first\n",
                        lines, "QPlainTextEdit", editSeconds, editBytes, decodeSeconds);
            std::fflush(stdout);
        }
        if (lines == options.sizes.back()) {
            largest = result;
            largestView = std::move(view);
            largestEdit = std::move(edit);
        }
    }

    const size_t lines = options.sizes.back();
    const int n = options.steps;
    // With the default 100 steps the baseline gets 20; with fewer than 5 the division gives 0, so
    // 1 is the floor.
    const int nEdit = std::max(1, n / 5);  // the baseline is slow at this size
    std::printf(
        "\nSteps on %zu lines, each with its paint; milliseconds (%d steps, %d for "
        "QPlainTextEdit)\n\n",
        lines, n, nEdit);
    std::printf("| %-36s | %6s | %6s | %6s | %8s | %8s | %8s |\n", "step (ResultView, then QPTE)",
                "mean", "p95", "max", "mean", "p95", "max");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), "--------", "--------",
                "--------", "----------", "----------", "----------");

    ResultView* view = largestView.get();
    QPlainTextEdit* edit = largestEdit.get();
    struct Step {
        const char* name;
        std::function<void(int)> onView;
        std::function<void(int)> onEdit;
    };
    // Scroll bar values and block numbers are int in Qt.
    const int height = static_cast<int>(lines);
    // The order matters: each step starts from the text, caret and scroll position the one before
    // it left. The Enter steps split lines where the typing ended, the Backspace steps join them
    // again, and undo needs those edits to work on. The onEdit functions use `edit` unchecked, so
    // they may run only when there is a baseline.
    const std::vector<Step> steps = {
        {"type a character (middle of result)",
         [&](int i) {
             if (i == 0) view->setCaret({lines / 2, 10});
             Key(view, Qt::Key_X, Qt::NoModifier, "x");
         },
         [&](int i) {
             if (i == 0) {
                 // A cursor made from a block stands at its start, so ten moves to the right reach
                 // column 10 of line lines / 2, the same place as in the view. In these lines that
                 // is just after the date.
                 QTextCursor c(edit->document()->findBlockByNumber(height / 2));
                 c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
                 edit->setTextCursor(c);
             }
             Key(edit, Qt::Key_X, Qt::NoModifier, "x");
         }},
        {"Enter (split a line)", [&](int) { Key(view, Qt::Key_Return); },
         [&](int) { Key(edit, Qt::Key_Return); }},
        {"Backspace (join lines)", [&](int) { Key(view, Qt::Key_Backspace); },
         [&](int) { Key(edit, Qt::Key_Backspace); }},
        {"Ctrl+Z (undo)", [&](int) { Key(view, Qt::Key_Z, Qt::ControlModifier); },
         [&](int) { Key(edit, Qt::Key_Z, Qt::ControlModifier); }},
        {"Page Down", [&](int) { Key(view, Qt::Key_PageDown); },
         [&](int) { Key(edit, Qt::Key_PageDown); }},
        {"wheel, 3 lines", [&](int) { Wheel(view->viewport(), 3); },
         [&](int) { Wheel(edit->viewport(), 3); }},
        {"scroll bar jump to anywhere",
         [&](int i) {
             // A fixed stride gives the same jumps on every run, and the remainder keeps them in
             // range: with 100,000 lines, step 13 is 102,947 and goes to 2,947.
             view->verticalScrollBar()->setValue(static_cast<int>((i * 7919L) % height));
         },
         [&](int i) {
             QScrollBar* v = edit->verticalScrollBar();
             // The editor's bar has its own range; the + 1 lets the remainder reach the maximum
             // and avoids dividing by 0 when the maximum is 0.
             v->setValue(static_cast<int>((i * 7919L) % (v->maximum() + 1)));
         }},
        {"Shift+Down (extend selection)", [&](int) { Key(view, Qt::Key_Down, Qt::ShiftModifier); },
         [&](int) { Key(edit, Qt::Key_Down, Qt::ShiftModifier); }},
        {"Shift+Page Down", [&](int) { Key(view, Qt::Key_PageDown, Qt::ShiftModifier); },
         [&](int) { Key(edit, Qt::Key_PageDown, Qt::ShiftModifier); }},
        {"Ctrl+A (select all)", [&](int) { Key(view, Qt::Key_A, Qt::ControlModifier); },
         [&](int) { Key(edit, Qt::Key_A, Qt::ControlModifier); }},
        {"Ctrl+End", [&](int) { Key(view, Qt::Key_End, Qt::ControlModifier); },
         [&](int) { Key(edit, Qt::Key_End, Qt::ControlModifier); }},
        {"find next \"TRADE\"",
         [&](int i) {
             if (i == 0) view->setCaret({0, 0});
             view->find("TRADE");
         },
         [&](int i) {
             // The Ctrl+End steps left the cursor at the end, and QPlainTextEdit's find does not
             // wrap, so without this it would find nothing.
             if (i == 0) edit->moveCursor(QTextCursor::Start);
             edit->find("TRADE");
         }},
        {"find next player name (Cyrillic)",
         [&](int i) {
             if (i == 0) view->setCaret({0, 0});
             // Player numbers are padded to five digits, so this matches 42420 to 42429, and not
             // 4242, which is written 04242. That is about one line in 50,000, or some 60 in
             // 3,000,000, so most of the search time goes on lines that don't match.
             view->find(QStringLiteral("Жрец_4242"));
         },
         [&](int i) {
             if (i == 0) edit->moveCursor(QTextCursor::Start);
             // After the last match find returns false and leaves the cursor there; going back to
             // the start makes the next round search the text again instead of the short rest.
             if (!edit->find(QStringLiteral("Жрец_4242"))) edit->moveCursor(QTextCursor::Start);
         }},
    };
    for (const Step& step : steps) {
        const StepTimes v = Time(view, n, step.onView);
        StepTimes e;
        // Skipped without a baseline; `e` then stays at zero and a null pointer goes to
        // PrintSteps.
        if (edit) e = Time(edit, nEdit, step.onEdit);
        PrintSteps(step.name, v, edit ? &e : nullptr);
        std::fflush(stdout);
    }

    // A find that goes over the whole text: reported progress, and how long.
    int reports = 0;
    // Connected after the steps above, so their finds don't count towards the reports of the five
    // runs below.
    QObject::connect(view, &ResultView::findProgress, [&](int) { ++reports; });
    view->setCaret({0, 0});
    const StepTimes absent = Time(view, 5, [&](int) { view->find("no such text"); });
    StepTimes editAbsent;
    if (edit) {
        // One run only, so the mean, p95 and max printed for the editor are the same number.
        editAbsent = Time(edit, 1, [&](int) {
            edit->moveCursor(QTextCursor::Start);
            edit->find("no such text");
        });
    }
    PrintSteps("find absent text (whole result)", absent, edit ? &editAbsent : nullptr);
    std::printf(
        "\nfind over the whole result reported progress %d times in 5 runs (reports "
        "start after 0.2 s)\n",
        reports);
    std::printf("ResultView modified: %s; QPlainTextEdit modified: %s\n",
                view->isModified() ? "yes" : "no",
                edit ? (edit->document()->isModified() ? "yes" : "no") : "-");
    return 0;
}
