// tallyrook-search --since, --until, --time-column and --timeline, end to end,
// against a plain reading of the same lines (sscanf and timegm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "Compress.h"
#include "TestSupport.h"

namespace tallyrook {
namespace {

using test::CliRun;
using test::RunCli;
using test::TempFolder;

// Checks time ranges and timelines by running the program on a generated log and comparing its
// output with a second, simpler calculation over the same lines. MakeLog keeps each line's time
// beside its text, so the reference functions never parse the log; Utc reads just the bounds of a
// range. ReferenceTimeline and ReferenceRange then give the exact expected output for a term,
// whatever the kind of source or number of threads. Two further tests use small hand-written logs
// for relative times and for refused options.
struct Line {
    std::string text;
    bool timed = false;
    time_t time = 0;  // of the column holding it, as timegm reads it
};

// Two days of lines, mostly in time order, some stepping back, some with a
// 'T' or a fraction, some without a time; the time in column 0, and in
// column 2 shifted by an hour.
std::vector<Line> MakeLog() {
    // The fixed seed makes the log the same on each run.
    std::mt19937 rng(11);
    std::vector<Line> lines;
    time_t t = 1773446400;  // 2026-03-14 00:00:00
    for (int i = 0; i < 4000; ++i) {
        // Steps of 0 to 89 seconds make about 178,000 seconds over 4000 lines, a little over two
        // days, so buckets and ranges cross midnight.
        t += rng() % 90;
        // About one line in ten lies up to 3999 seconds back, while t goes on from where it was.
        const time_t at = rng() % 10 == 0 ? t - rng() % 4000 : t;
        std::tm tm{};
        ::gmtime_r(&at, &tm);
        char stamp[40];
        std::strftime(stamp, sizeof stamp,
                      rng() % 5 == 0 ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &tm);
        std::string text = stamp;
        // The fraction is not part of Line::time: a line at 09:30:15.250 counts as 09:30:15 and so
        // falls outside a range that ends at 09:30:15.
        if (rng() % 7 == 0) text += ".250";
        Line line;
        // An untimed line has "Tick" in place of its stamp but still gets a time below, so timed
        // must be checked before time is used.
        line.timed = rng() % 25 != 0;
        if (!line.timed) text = "Tick";
        line.time = at;
        text +=
            std::string("\t") + (rng() % 3 ? "ITEM" : "COIN") + "\tp" + std::to_string(rng() % 9);
        line.text = text;
        lines.push_back(line);
    }
    return lines;
}

std::string Join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines)
        out += l.text + "\n";
    return out;
}

// Takes its text by value to replace the 'T'. Fields that are missing stay 0, so "2026-03-14
// 06:00" has zero seconds and a bare date is midnight; fewer than three fields give -1. timegm
// reads the result as UTC, whatever the machine's time zone.
time_t Utc(std::string text) {
    if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
    std::tm tm{};
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3) return -1;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return ::timegm(&tm);
}

std::string Stamp(time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
    return out;
}

// The timeline a plain reading gives: buckets of `size` seconds aligned from
// midnight, from the first kept time to the last, then the untimed row.
std::string ReferenceTimeline(const std::vector<Line>& lines, const std::string& term,
                              time_t size) {
    // The map keeps the buckets sorted by start, so its two ends bound the rows printed below.
    std::map<time_t, long> counts;
    long untimed = 0;
    for (const Line& l : lines) {
        if (l.text.find(term) == std::string::npos) continue;
        if (!l.timed) {
            ++untimed;
            continue;
        }
        // Buckets start afresh at midnight: with a size of 900, 02:33:57 is 9237 seconds into the
        // day, 9237 / 900 is 10, and the bucket starts at 9000 seconds, 02:30:00.
        const time_t midnight = l.time - l.time % 86400;
        ++counts[midnight + (l.time - midnight) / size * size];
    }
    std::string out;
    if (!counts.empty()) {
        // Stepping by size meets each bucket, also across midnight, only because the sizes used
        // divide a day evenly. A bucket without lines between the first and the last is printed
        // with 0.
        for (time_t b = counts.begin()->first; b <= counts.rbegin()->first; b += size) {
            out += Stamp(b) + "\t" + std::to_string(counts.count(b) ? counts[b] : 0) + "\n";
        }
    }
    if (untimed) out += "-\t" + std::to_string(untimed) + "\n";
    return out;
}

// The range is half open: since is included and until is not, so two adjoining ranges share no
// line. Lines without a time are in no range, and an empty term takes all the timed ones.
std::string ReferenceRange(const std::vector<Line>& lines, const std::string& term, time_t since,
                           time_t until) {
    std::string out;
    for (const Line& l : lines)
        if (l.timed && l.text.find(term) != std::string::npos && l.time >= since && l.time < until)
            out += l.text + "\n";
    return out;
}

TEST(CliTimeTest, TimelinesAndRangesMatchAPlainReadingOnEveryKindOfSource) {
    const std::vector<Line> lines = MakeLog();
    TempFolder dir;
    const std::string plain = dir.Write("a.log", Join(lines));
    const std::string gz = dir.Write("a.log.gz", test::Gzip(Join(lines)));
    struct Source {
        const char* name;
        std::string path;
        bool stdinput;
    };
    // Standard input gets the plain file, so the three sources hold the same lines and share one
    // reference.
    const Source sources[] = {{"plain", plain, false}, {"gzip", gz, false}, {"stdin", "-", true}};
    for (const Source& src : sources) {
        // A second thread must change neither the lines nor their order.
        for (const char* threads : {"1", "2"}) {
            SCOPED_TRACE(std::string(src.name) + ", threads " + threads);
            test::ChildSetup setup;
            if (src.stdinput) setup.inputFile = plain.c_str();
            for (const auto& [bucket, size] : std::vector<std::pair<std::string, time_t>>{
                     {"1m", 60}, {"15m", 900}, {"1h", 3600}, {"1d", 86400}}) {
                const CliRun run =
                    RunCli({"--threads", threads, "--timeline", bucket, "ITEM", src.path}, setup);
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.out, ReferenceTimeline(lines, "ITEM", size)) << bucket;
            }
            // The bounds cover hours with and without seconds, bare dates that span one whole day,
            // and a 'T' form with an end far beyond the log.
            const char* ranges[][2] = {{"2026-03-14 06:00", "2026-03-14 09:30:15"},
                                       {"2026-03-14", "2026-03-15"},
                                       {"2026-03-15T12:00:00", "2030-01-01"}};
            for (const auto& r : ranges) {
                const CliRun run = RunCli(
                    {"--threads", threads, "--since", r[0], "--until", r[1], "COIN", src.path},
                    setup);
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.out, ReferenceRange(lines, "COIN", Utc(r[0]), Utc(r[1]))) << r[0];
                // The search string is empty here, so the count covers all timed lines of the
                // range and not just the COIN lines above.
                const CliRun count = RunCli({"--count", "--threads", threads, "--since", r[0],
                                             "--until", r[1], "", src.path},
                                            setup);
                const std::string all = ReferenceRange(lines, "", Utc(r[0]), Utc(r[1]));
                // The number is what stands before the first space of the output; the reference
                // ends each line with one line feed, so counting those counts lines.
                EXPECT_EQ(count.out.substr(0, count.out.find(' ')),
                          std::to_string(std::count(all.begin(), all.end(), '\n')));
            }
        }
    }
}

TEST(CliTimeTest, TheTimeColumnAndTimesBeforeNow) {
    TempFolder dir;
    // Column 1 holds the times; column 0 a name. Times relative to this
    // machine's clock: 30 minutes and 3 hours ago.
    auto local = [](time_t t) {
        std::tm tm{};
        ::localtime_r(&t, &tm);
        char out[32];
        std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(out);
    };
    // The clock is read once for both stamps. The program reads its own a little later, which does
    // no harm: 30 minutes is well inside -1h, and 3 hours is an hour beyond -2h.
    const time_t now = std::time(nullptr);
    const std::string log = dir.Write("b.log", "recent\t" + local(now - 1800) + "\nold\t" +
                                                   local(now - 3 * 3600) + "\nnone\t-\n");
    CliRun run = RunCli({"--since", "-1h", "--time-column", "1", "", log});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "recent\t" + local(now - 1800) + "\n");
    run = RunCli({"--until", "-2h", "--time-column", "1", "", log});
    EXPECT_EQ(run.out, "old\t" + local(now - 3 * 3600) + "\n");
    // The term finds just the line without a time, so there is no first or last bucket and the
    // untimed row stands alone.
    run = RunCli({"--timeline", "1d", "--time-column", "1", "none", log});
    EXPECT_EQ(run.out, "-\t1\n");
}

TEST(CliTimeTest, UsageErrors) {
    TempFolder dir;
    const std::string log = dir.Write("c.log", "2026-03-14 02:33:57\tITEM\n");
    // 7h is refused as a bucket since 24 hours are no multiple of it, 2026-02-30 because there is
    // no such day.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--timeline", "1h", "--sort", "1"}, "--timeline cannot go with --sort"},
        {{"--timeline", "1h", "--count"}, "--timeline cannot go with --count"},
        {{"--timeline", "1h", "--count-by", "1"}, "--timeline cannot go with --count-by"},
        {{"--timeline", "1h", "-f"}, "--timeline cannot go with --follow"},
        {{"--timeline", "7h"}, "bad bucket '7h' for --timeline"},
        {{"--timeline", "soon"}, "bad bucket 'soon' for --timeline"},
        {{"--since", "2026-02-30"}, "bad time '2026-02-30' for --since"},
        {{"--until", "-3w"}, "bad time '-3w' for --until"},
        {{"--time-column", "3"}, "--time-column needs --since, --until, --new-since or --timeline"},
        {{"--time-column", "32", "--timeline", "1h"}, "column"},
    };
    for (const auto& c : cases) {
        // The term and a readable log are added to each case, so the options alone can cause the
        // error.
        std::vector<std::string> args = c.args;
        args.push_back("ITEM");
        args.push_back(log);
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

}  // namespace
}  // namespace tallyrook
