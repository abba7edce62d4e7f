// tallyrook-search as a new user meets it: times of other logs' shapes, a
// note when no line had a time, sources that are not there, folders that
// need -r, short options together, pipes named as the shell wrote them, lines
// wider than the columns shown, and what the documents say of the cache.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "TestSupport.h"
#include "base/FileIO.h"
#include "cli/CliOptions.h"
#include "config/Settings.h"

namespace tallyrook {
namespace {

using test::CliRun;
using test::RunCli;
using test::TempFolder;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The first-field shapes of other logs, each with lines an hour apart from
// 2026-03-14 10:00:00: a range of the two middle hours keeps the two middle
// lines of every shape. Epoch seconds are UTC; a zone is read past.
TEST(CliFaultTest, TimesOfOtherShapesAreRead) {
    const struct {
        const char* name;
        std::vector<std::string> stamps;  // 09:30, 10:30, 11:30, 12:30
    } shapes[] = {
        {"plain",
         {"2026-03-14 09:30:00", "2026-03-14 10:30:00", "2026-03-14 11:30:00",
          "2026-03-14 12:30:00"}},
        {"ISO with T and Z",
         {"2026-03-14T09:30:00Z", "2026-03-14T10:30:00Z", "2026-03-14T11:30:00Z",
          "2026-03-14T12:30:00Z"}},
        {"ISO with a fraction and an offset",
         {"2026-03-14T09:30:00.125+03:00", "2026-03-14T10:30:00.5+03:00",
          "2026-03-14T11:30:00,999-05:00", "2026-03-14T12:30:00.000001+03:00"}},
        {"epoch seconds", {"1773480600", "1773484200", "1773487800", "1773491400"}},
        {"epoch seconds with a fraction",
         {"1773480600.250", "1773484200.5", "1773487800.999", "1773491400.0"}},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempFolder dir;
        std::string log;
        for (size_t i = 0; i < shape.stamps.size(); ++i)
            log += shape.stamps[i] + "\tLOGIN\tp" + std::to_string(i) + "\n";
        const std::string path = dir.Write("a.log", log);
        CliRun run = RunCli({"--since", "2026-03-14 10:00", "--until", "2026-03-14 12:00", "LOGIN",
                             path, "--columns", "2"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "\tp1\n\tp2\n");
        EXPECT_FALSE(Has(run.err, "--time-column")) << run.err;
        // The index's times of each span take in the same times.
        run = RunCli({"--timeline", "1h", "LOGIN", path});
        EXPECT_EQ(run.out,
                  "2026-03-14 09:00:00\t1\n2026-03-14 10:00:00\t1\n2026-03-14 11:00:00\t1\n"
                  "2026-03-14 12:00:00\t1\n");
    }
}

// Ten digits are epoch seconds; more or fewer are no time.
TEST(CliFaultTest, OnlyTenDigitsAreEpochSeconds) {
    TempFolder dir;
    const std::string path =
        dir.Write("a.log", "17734842001\tlong\n177348420\tshort\n1773484200\tten\n");
    const CliRun run = RunCli({"--since", "2026-01-01", "", path});
    EXPECT_EQ(run.out, "1773484200\tten\n");
}

// When not one line had a time the range could read, a note says so once and
// names --time-column; a single line with a time is enough to say nothing.
TEST(CliFaultTest, NoLineWithATimeIsNamed) {
    TempFolder dir;
    const struct {
        const char* name;
        std::string log;
        std::vector<std::string> args;
        bool note;
    } cases[] = {
        {"times in column 1", "alpha\t2026-03-14 10:00:00\nbeta\t2026-03-14 11:00:00\n", {}, true},
        {"the right column", "alpha\t2026-03-14 10:00:00\n", {"--time-column", "1"}, false},
        {"one time among many lines", "Tick\nTick\n2026-03-13 10:00:00\tx\nTick\n", {}, false},
        {"a term no line holds", "alpha\t2026-03-14 10:00:00\n", {"--time-column", "2"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("a.log", c.log);
        std::vector<std::string> args = {"--since", "2026-03-14", "", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(Occurrences(run.err, "--time-column names the column"), c.note ? 1u : 0u)
            << run.err;
    }
}

// A source that is not there is named, the others are searched, and the
// status is 2 at the end, as grep does.
TEST(CliFaultTest, AMissingSourceIsNamedAndTheOthersSearched) {
    TempFolder dir;
    const std::string a = dir.Write("a.log", "one ITEM\n");
    const std::string b = dir.Write("b.log", "two ITEM\n");
    const std::string none = dir.Path() + "/none.log";
    const struct {
        std::vector<std::string> sources;
        std::string out;
    } cases[] = {
        {{a, none, b}, "one ITEM\ntwo ITEM\n"},
        {{none, a}, "one ITEM\n"},
        {{none}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"ITEM"};
        args.insert(args.end(), c.sources.begin(), c.sources.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(Has(run.err, "tallyrook-search: " + none + ": No such file or directory\n"))
            << run.err;
        EXPECT_FALSE(Has(run.err, "--help")) << "not a usage error: " << run.err;
    }
    // --index too: the files that are there are indexed.
    const CliRun run = RunCli({"--index", none, a});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, none + ": No such file or directory")) << run.err;
}

// A folder with only folders in it, without -r: a hint instead of 0 files.
TEST(CliFaultTest, AFolderOfFoldersHintsAtRecursion) {
    TempFolder dir;
    ASSERT_EQ(::mkdir((dir.Path() + "/logs").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir.Path() + "/logs/day1").c_str(), 0700), 0);
    dir.Write("logs/day1/a.log", "one ITEM\n");
    const std::string folder = dir.Path() + "/logs";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--index", folder}, {"ITEM", folder}}) {
        const CliRun run = RunCli(args);
        EXPECT_TRUE(Has(run.err, folder + ": no files here, only folders: -r")) << run.err;
    }
    CliRun run = RunCli({"-r", "ITEM", folder});
    EXPECT_EQ(run.out, "one ITEM\n");
    EXPECT_FALSE(Has(run.err, "only folders")) << run.err;
    // Short options together: -ri is -r and -i.
    run = RunCli({"-ri", "item", folder});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "one ITEM\n");
}

// A pipe is named in the summary by the path the shell wrote.
TEST(CliFaultTest, APipeIsNamedAsWritten) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const std::string text = "piped line\n";
    ASSERT_TRUE(WriteAll(p[1], text.data(), text.size()));
    ::close(p[1]);
    const std::string name = "/dev/fd/" + std::to_string(p[0]);
    const CliRun run = RunCli({"line", name});
    ::close(p[0]);
    EXPECT_EQ(run.out, "piped line\n");
    EXPECT_TRUE(Has(run.err, "1 Lines in " + name + " found")) << run.err;
}

// Lines of more than 32 columns: the columns after 31 are not printed, and a
// note says so once.
TEST(CliFaultTest, WideLinesAreNoted) {
    TempFolder dir;
    std::string wide, narrow = "c0\tc1\n";
    for (int c = 0; c < 40; ++c) {
        if (c > 0) wide += '\t';
        wide.append("c").append(std::to_string(c));
    }
    const std::string path = dir.Write("a.log", wide + "\n" + wide + "\n" + narrow);
    CliRun run = RunCli({"c1", path});
    EXPECT_EQ(Occurrences(run.err, "some lines have more than 32 columns"), 1u) << run.err;
    EXPECT_FALSE(Has(run.out, "c32")) << run.out;
    run = RunCli({"c1", dir.Write("b.log", narrow)});
    EXPECT_FALSE(Has(run.err, "more than 32 columns")) << run.err;
}

// The manual page and --help say what the default cache is, where its files
// go and how much they take.
TEST(CliFaultTest, TheDocumentsTellTheDefaultCache) {
    const bool disk = FirstStartSearchSettings().CacheType != 0;
    const std::string page = test::ReadFile(TALLYROOK_DIST_DIR "/man/tallyrook-search.1.in");
    const size_t config = page.find(".BI \\-\\-config");
    ASSERT_NE(config, std::string::npos);
    const std::string configItem = page.substr(config, page.find(".TP", config) - config);
    EXPECT_TRUE(Has(configItem, disk ? "the cache on\nthe hard drive" : "the cache in\nmemory"))
        << configItem;
    const size_t cache = page.find(".BR \\-\\-cache \" \" memory");
    ASSERT_NE(cache, std::string::npos);
    const std::string cacheItem = page.substr(cache, page.find(".TP", cache) - cache);
    EXPECT_TRUE(Has(cacheItem, "twice its own size")) << cacheItem;
    EXPECT_TRUE(Has(cacheItem, "TALLYROOK_TEMP_DIR")) << cacheItem;
    const std::string help = cli::UsageText();
    EXPECT_TRUE(Has(help, disk ? "the default without --config:\n" : "")) << help;
    EXPECT_TRUE(Has(help, "disk; a sort writes up to twice the result's size")) << help;
}

}  // namespace
}  // namespace tallyrook
