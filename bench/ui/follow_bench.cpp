// The memory a followed tab takes over a long day: a batch of appended lines
// every second (1,000 lines of about 100 bytes by default) kept by the tab's
// cache and shown by a result view, as the window does with each batch.
//   follow_bench [disk|memory] [seconds=86400] [lines_per_second=1000]
// Prints the lines and bytes appended, the time taken, and the resident
// memory at the end and at its peak.

#include <QApplication>
#include <QScrollBar>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ResultLines.h"
#include "engine/TempFiles.h"
#include "ui/view/FollowedLines.h"
#include "ui/view/ResultView.h"

using namespace tallyrook;

namespace {

long ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool disk = argc < 2 || std::strcmp(argv[1], "memory") != 0;
    const long seconds = argc > 2 ? std::atol(argv[2]) : 86400;
    const long perSecond = argc > 3 ? std::atol(argv[3]) : 1000;

    ui::ResultView view;
    view.resize(800, 600);
    view.show();
    auto result = std::make_shared<ResultLines>();
    result->AppendText("2026-12-17 00:00:00\tS01\tITEM\tdrop\tAnn\n");
    view.setResult(result);
    view.setFollowing(true);
    QString error;
    std::unique_ptr<ui::FollowedLines> followed =
        disk ? ui::FollowedInFile(DefaultTempDir(), error) : ui::FollowedInMemory();
    if (!followed) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    std::string text;
    uint64_t bytes = 0, lines = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long s = 0; s < seconds; ++s) {
        text.clear();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-12-17 %02ld:%02ld:%02ld", s / 3600 % 24,
                      s / 60 % 60, s % 60);
        for (long i = 0; i < perSecond; ++i) {
            text += stamp;
            text += "\tS01-Z01\tITEM\tmove\tplayer";
            text += std::to_string((s * perSecond + i) % 9973);
            text += "\titem:Frost Belt\tid:8217\tcount:55\tfrom:stash\tto:bag3\n";
        }
        auto batch = std::make_shared<ResultLines>();
        batch->AppendText(text);
        bytes += text.size();
        lines += static_cast<uint64_t>(perSecond);
        const QString problem = followed->append(batch);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        view.showFollowedLines(followed->lines());
        if (s % 600 == 0) QApplication::processEvents();  // paints the end now and then
    }
    QApplication::processEvents();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "cache %s\nlines %llu\nbytes_mb %llu\nseconds_taken %.1f\nshown_lines %zu\n"
        "at_end %d\nrss_mb %ld\npeak_rss_mb %ld\n",
        disk ? "disk" : "memory", static_cast<unsigned long long>(lines),
        static_cast<unsigned long long>(bytes >> 20), took, view.lineCount(),
        view.verticalScrollBar()->value() == view.verticalScrollBar()->maximum(), ResidentMb(),
        usage.ru_maxrss / 1024);
    return 0;
}
