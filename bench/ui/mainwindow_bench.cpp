// Figures of the main window over a corpus, driven as a user would (run it
// on the offscreen platform):
//   mainwindow_bench CORPUS-FOLDER TERM memory|disk
// Prints, one "name value" a line: the seconds from "Show" to the first lines
// painted and to "ready" with the whole result painted, the longest gap between
// two ticks of a 10 ms timer during the run, the peak resident memory, the
// resident memory after a save and after a find over the whole result, and the
// milliseconds of a tab switch, a preset change, a scroll step and a Page Down
// over the result (median and worst). The counts, the timeline and the refine
// over the result each print their seconds and the peak resident memory while
// they ran (the peak is reset before each where the system allows it).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "ui/TFmQuernwick.h"
#include "ui/TimelineStrip.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/TFmCounts.h"
#include "ui/view/ResultView.h"

using tallyrook::ui::TFmQuernwick;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds each call of `step` takes, with what it makes the window paint.
template <typename F>
std::vector<double> TimeSteps(int count, F step) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        QApplication::processEvents();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

void PrintSteps(const char* name, const std::vector<double>& ms) {
    std::printf("%s_ms_median %.2f\n%s_ms_worst %.2f\n", name, Median(ms), name,
                *std::max_element(ms.begin(), ms.end()));
}

// Resident memory now, in MB.
long ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The peak resident memory since the last ResetPeakMb, in MB.
long PeakMb() {
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
        std::fclose(f);
    }
    return kb / 1024;
}

// Starts a new peak from what is resident now (Linux: "5" to clear_refs).
void ResetPeakMb() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER TERM memory|disk\n", argv[0]);
        return 2;
    }
    tallyrook::ui::QtDialogs dialogs;
    TFmQuernwick window(dialogs);
    window.SetSettingsPath("/nonexistent/Settings.cfg");
    window.resize(1000, 700);
    window.show();
    window.FormShow();
    window.Settings().AutoSaveConfig = false;
    window.Settings().CacheType = std::string(argv[3]) == "memory" ? 0 : 1;
    window.OpenPaths({QString::fromLocal8Bit(argv[1])});
    window.findChild<QLineEdit*>("EdtSearchString")->setText(QString::fromLocal8Bit(argv[2]));
    // The window's first paint (fonts, the panel) is start-up, not the run.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The event loop during the run: a 10 ms timer's longest gap.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    double longestGapEnd = 0;  // seconds after Show
    QElapsedTimer show;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        if (gap > longestGap) {
            longestGap = gap;
            longestGapEnd = show.nsecsElapsed() / 1e9;
        }
    });

    QEventLoop loop;
    double firstLines = 0;
    double ready = 0;
    tallyrook::ui::ResultView* memo = window.CurrentMemo();
    // The first lines: the view of the run's tab holds lines (while the run
    // goes on, or at its end) and has painted them.
    QObject::connect(memo, &tallyrook::ui::ResultView::textChanged, [&] {
        if (firstLines == 0 && memo->lineCount() > 1) {
            memo->repaint();
            firstLines = show.nsecsElapsed() / 1e9;
        }
    });
    QObject::connect(&window, &TFmQuernwick::runFinished, [&] {
        window.CurrentMemo()->repaint();  // the whole result on screen
        ready = show.nsecsElapsed() / 1e9;
        if (firstLines == 0) firstLines = ready;
        loop.quit();
    });
    ResetPeakMb();
    sinceTick.start();
    ticker.start();
    show.start();
    window.BtnSearchClick();
    const double clickSeconds = show.nsecsElapsed() / 1e9;
    loop.exec();
    ticker.stop();

    const size_t lines = window.CurrentMemo()->lineCount() - 1;
    std::printf(
        "lines %zu\nshow_to_first_lines_s %.3f\nshow_to_ready_s %.3f\nlongest_event_gap_ms %lld\n"
        "longest_event_gap_ends_s %.3f\nshow_click_s %.3f\nrss_after_run_mb %ld\n"
        "run_peak_rss_mb %ld\n",
        lines, firstLines, ready, static_cast<long long>(longestGap), longestGapEnd, clickSeconds,
        ResidentMb(), PeakMb());

    // A save and a find over the whole result, then what stays resident.
    const QString saved =
        QString::fromLocal8Bit(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
        QString("/tallyrook-bench-save-%1.txt").arg(::getpid());
    window.CurrentMemo()->saveTo(saved);
    QFile::remove(saved);
    std::printf("rss_after_save_mb %ld\n", ResidentMb());
    window.CurrentMemo()->find("no such text in the result");
    std::printf("rss_after_find_mb %ld\n", ResidentMb());

    // Investigations over the result: the counts of column 4 (the player),
    // the timeline, and the result refined by a second term into a new tab.
    {
        QElapsedTimer t;
        QEventLoop wait;
        auto* counts = window.FmCounts();
        auto c = QObject::connect(counts, &tallyrook::ui::TFmCounts::countsShown, &wait,
                                  &QEventLoop::quit);
        ResetPeakMb();
        t.start();
        window.ShowCounts(4);
        wait.exec();
        QObject::disconnect(c);
        std::printf("counts_s %.3f\ncounts_peak_rss_mb %ld\n", t.nsecsElapsed() / 1e9, PeakMb());
        counts->close();

        auto l = QObject::connect(window.Timeline(), &tallyrook::ui::TimelineStrip::timelineShown,
                                  &wait, &QEventLoop::quit);
        ResetPeakMb();
        t.restart();
        window.Timeline1Click();
        wait.exec();
        QObject::disconnect(l);
        std::printf("timeline_s %.3f\ntimeline_peak_rss_mb %ld\n", t.nsecsElapsed() / 1e9,
                    PeakMb());
        window.Timeline1Click();

        const char* refine = argc > 4 ? argv[4] : "drop";
        window.findChild<QLineEdit*>("EdtSearchString")->setText(QString::fromLocal8Bit(refine));
        auto r = QObject::connect(&window, &TFmQuernwick::runFinished, &wait, &QEventLoop::quit);
        ResetPeakMb();
        t.restart();
        window.RefineResult1Click();
        wait.exec();
        QObject::disconnect(r);
        std::printf(
            "refine_to_ready_s %.3f\nrefined_lines %zu\nrefine_peak_rss_mb %ld\n"
            "rss_after_investigations_mb %ld\n",
            t.nsecsElapsed() / 1e9, window.CurrentMemo()->lineCount() - 1, PeakMb(), ResidentMb());
        window.findChild<QTabWidget*>("PCLogLists")->setCurrentIndex(0);
    }

    auto* tabs = window.findChild<QTabWidget*>("PCLogLists");
    PrintSteps("tab_switch", TimeSteps(40, [&](int i) { tabs->setCurrentIndex(i % 2); }));
    tabs->setCurrentIndex(0);
    PrintSteps("preset_change", TimeSteps(16, [&](int i) {
                   auto* button =
                       window.findChild<QPushButton*>(QString("BtnSet%1").arg(i % 2 == 0 ? 2 : 1));
                   if (button) button->click();
               }));
    std::mt19937 rng(1);
    QScrollBar* bar = window.CurrentMemo()->verticalScrollBar();
    PrintSteps(
        "scroll", TimeSteps(60, [&](int) {
            bar->setValue(static_cast<int>(rng() % static_cast<unsigned>(bar->maximum() + 1)));
            window.CurrentMemo()->repaint();
        }));
    window.CurrentMemo()->setFocus();
    bar->setValue(0);
    PrintSteps("page_down", TimeSteps(60, [&](int) {
                   QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                   QApplication::sendEvent(window.CurrentMemo(), &press);
                   window.CurrentMemo()->repaint();
               }));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_mb %ld\n", usage.ru_maxrss / 1024);
    return 0;
}
