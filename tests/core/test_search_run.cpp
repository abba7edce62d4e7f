// A whole run as the window sees it: the order of its stages, what it prints
// and where, the temporary file, and how it ends on problems.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstring>

#include <algorithm>
#include <atomic>

#include "TestSupport.h"
#include "engine/SearchRun.h"
#include "state/TabRun.h"
#include "state/ViewState.h"

namespace tallyrook {
namespace {

using test::ReadFile;
using test::RecordingHost;
using test::TempFolder;

RunInput InputFor(const TempFolder& dir, std::vector<std::string> files,
                  const std::string& search = "") {
    RunInput in;
    in.Files = std::move(files);
    in.LastFileIndex = static_cast<int32_t>(in.Files.size()) - 1;
    in.SearchString = search;
    in.TempDir = dir.Path();
    return in;
}

bool HasFile(const TempFolder& dir, const std::string& name) {
    const auto names = dir.Names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

const char kLog[] =
    "2026-01-01\tITEM\tAnn\tdrop\r\n"
    "2026-01-01\tCOIN\tBob\t5\r\n"
    "\r\n"
    "2026-01-02\tITEM\tann\tpick\r\n";

TEST(SearchRunTest, StagesInOrderAndResultInMemory) {
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", kLog)}, "ITEM");
    in.Cache = CacheType::Memory;
    RecordingHost host;
    const RunOutcome out = RunOnTab(in, false, host, {"logs", 0, "0"});

    EXPECT_EQ(host.Statuses,
              (std::vector<std::string>{"starting search..", "prepare search request..",
                                        "processing..", "printing..", "ready"}));
    const std::vector<std::string> order{"status:starting search..",
                                         "clear",
                                         "status:prepare search request..",
                                         "request",
                                         "status:processing..",
                                         "columns",
                                         "summary",
                                         "status:printing..",
                                         "view:memory",
                                         "color",
                                         "status:ready"};
    EXPECT_EQ(host.Calls, order);
    EXPECT_EQ(host.Request, "Searching records where may bee: \"ITEM\"");
    EXPECT_EQ(host.Summary, "2 Lines in logs found | using preset 1 (0) and search string");
    EXPECT_EQ(host.ViewText, "2026-01-01\tITEM\tAnn\tdrop\n2026-01-02\tITEM\tann\tpick\n");
    EXPECT_EQ(out.LinesCounter, 2);
    EXPECT_EQ(out.MaxColumn, 3);
    EXPECT_TRUE(host.Found);
    // Memory cache without the text viewer makes no temporary file at all.
    EXPECT_EQ(dir.Names().size(), 1u);
}

TEST(SearchRunTest, DiskCacheUsesFirstFreeTempNameAndRemovesIt) {
    TempFolder dir;
    dir.Write("Temp0.txt", "someone else's");
    dir.Write("Temp1.txt", "");
    RunInput in = InputFor(dir, {dir.Write("a.log", kLog)}, "&ann");
    in.CaseSensitive = false;
    in.Cache = CacheType::Disk;
    RecordingHost host;
    RunOnTab(in, false, host);
    EXPECT_EQ(host.LoadedFile, dir.Path() + "/Temp2.txt");
    EXPECT_EQ(host.ViewText, "2026-01-01\tITEM\tAnn\tdrop\n2026-01-02\tITEM\tann\tpick\n");
    EXPECT_FALSE(HasFile(dir, "Temp2.txt"));
    EXPECT_EQ(ReadFile(dir.Path() + "/Temp0.txt"), "someone else's");
}

TEST(SearchRunTest, TextViewerGetsTheFileAndKeepsIt) {
    for (uint8_t cache : {0, 1}) {
        TempFolder dir;
        RunInput in = InputFor(dir, {dir.Write("a.log", kLog)}, "COIN");
        in.Cache = static_cast<CacheType>(cache);
        RecordingHost host;
        RunOnTab(in, true, host);
        ASSERT_EQ(host.ViewerFile, dir.Path() + "/Temp0.txt");
        EXPECT_EQ(ReadFile(host.ViewerFile), "2026-01-01\tCOIN\tBob\t5\r\n");
        EXPECT_TRUE(host.ViewText.empty());
    }
}

TEST(SearchRunTest, NothingFoundColoursTheSearchBox) {
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", kLog)}, "nothing here");
    RecordingHost host;
    const RunOutcome out = RunOnTab(in, false, host);
    EXPECT_TRUE(out.Completed);
    EXPECT_EQ(out.LinesCounter, 0);
    EXPECT_TRUE(host.ColorSet);
    EXPECT_FALSE(host.Found);
}

TEST(SearchRunTest, HiddenColumnsCountLinesButPrintNothing) {
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", "a\tb\nc\n")});
    in.Columns = 1u << 1;
    RecordingHost host;
    const RunOutcome out = RunOnTab(in, false, host);
    EXPECT_EQ(out.LinesCounter, 2);
    EXPECT_EQ(host.ViewText, "\tb\n");
}

TEST(SearchRunTest, SortIsReportedAndEmptyVisibleLinesDoNotStopIt) {
    TempFolder dir;
    // The second line has no column 1: it is counted, prints nothing, and the
    // printed lines are still sorted.
    RunInput in = InputFor(dir, {dir.Write("a.log", "x\tb\ny\nz\ta\n")});
    in.Columns = 1u << 1;
    in.SortColumn = 1;
    in.Order = static_cast<SortOrder>(0);
    for (uint8_t cache : {0, 1}) {
        in.Cache = static_cast<CacheType>(cache);
        RecordingHost host;
        const RunOutcome out = RunOnTab(in, false, host);
        EXPECT_EQ(host.ViewText, "\ta\n\tb\n");
        EXPECT_EQ(out.LinesCounter, 3);
        EXPECT_TRUE(host.Infos.empty());
        EXPECT_NE(std::find(host.Statuses.begin(), host.Statuses.end(), "sorting.."),
                  host.Statuses.end());
        EXPECT_NE(host.Summary.find("| sorted Ascending by column 1 ("), std::string::npos);
    }
}

TEST(SearchRunTest, SortByAColumnThatNoLineHasKeepsTheScanOrder) {
    // Every key is empty, so a chunk's key bytes are empty too: nothing to copy
    // (the sanitizer build caught a copy from no memory at all here).
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", "b\tx\na\ty\nc\n")});
    in.SortColumn = 5;
    for (uint8_t order : {0, 1}) {
        for (uint8_t cache : {0, 1}) {
            in.Order = static_cast<SortOrder>(order);
            in.Cache = static_cast<CacheType>(cache);
            RecordingHost host;
            const RunOutcome out = RunOnTab(in, false, host);
            EXPECT_TRUE(out.Completed);
            EXPECT_EQ(host.ViewText, "b\tx\na\ty\nc\n") << int(order) << " " << int(cache);
        }
    }
}

// The widest kept line renames the columns for the sort's summary only when
// it is not the first kept line of its file (a first line may be a header
// that names them); the names it gives are known whichever line it was, so
// that the window names the columns after the result it shows.
TEST(SearchRunTest, WidestKeptLineNamesTheColumns) {
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", "a\tb\nname:x\tcount:1\tIP:1\n")});
    RecordingHost host;
    RunOutcome out = RunOnTab(in, false, host);
    ASSERT_TRUE(out.ColumnNamesChanged);
    EXPECT_STREQ(out.ColumnNames[1].data(), "count");
    ASSERT_TRUE(out.ResultNamesKnown);
    EXPECT_STREQ(out.ResultNames[1].data(), "count");
    EXPECT_EQ(out.MaxColumn, 2);

    RunInput first = InputFor(dir, {dir.Write("b.log", "zero\tb\tc\nx\n")});
    first.ColumnNames[0][0] = 'q';  // an earlier result's name
    out = RunOnTab(first, false, host);
    EXPECT_FALSE(out.ColumnNamesChanged);
    EXPECT_STREQ(out.ColumnNames[0].data(), "q");
    ASSERT_TRUE(out.ResultNamesKnown);
    EXPECT_STREQ(out.ResultNames[0].data(), "zero\t");
    EXPECT_EQ(out.MaxColumn, 2);

    // A line without a separator names column 0 alone.
    RunInput plain = InputFor(dir, {dir.Write("c.log", "x\tfirst\nmsg:one\n")});
    plain.SearchString = "msg";
    out = RunOnTab(plain, false, host);
    ASSERT_TRUE(out.ResultNamesKnown);
    EXPECT_STREQ(out.ResultNames[0].data(), "msg");
    EXPECT_EQ(out.MaxColumn, 0);

    // Nothing kept: no names of the result.
    plain.SearchString = "nowhere";
    out = RunOnTab(plain, false, host);
    EXPECT_FALSE(out.ResultNamesKnown);
    EXPECT_FALSE(out.ColumnNamesChanged);
}

// A listed file that is gone (removed from its folder since the listing) is
// passed over without a message and named in the outcome, for the summary.
TEST(SearchRunTest, MissingFilesAreNamedUnreadableOnesWithAMessage) {
    TempFolder dir;
    const std::string folder = dir.Path() + "/sub";
    ::mkdir(folder.c_str(), 0700);
    RunInput in =
        InputFor(dir, {dir.Path() + "/gone.log", "", folder, dir.Write("a.log", "line\n")});
    RecordingHost host;
    const RunOutcome out = RunOnTab(in, false, host);
    EXPECT_TRUE(out.Completed);
    EXPECT_EQ(out.LinesCounter, 1);
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_NE(host.Errors[0].find(folder), std::string::npos);
    EXPECT_NE(host.Errors[0].find("Is a directory"), std::string::npos);
    EXPECT_EQ(host.Statuses.back(), "ready");
    EXPECT_EQ(out.MissingFiles, std::vector<std::string>{dir.Path() + "/gone.log"});
}

TEST(SearchRunTest, UnreadableFileWhenNotRoot) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files of any mode";
    TempFolder dir;
    const std::string locked = dir.Write("locked.log", "secret\n");
    ::chmod(locked.c_str(), 0);
    RunInput in = InputFor(dir, {locked, dir.Write("a.log", "line\n")});
    RecordingHost host;
    const RunOutcome out = RunOnTab(in, false, host);
    EXPECT_EQ(out.LinesCounter, 1);
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_NE(host.Errors[0].find("locked.log"), std::string::npos);
}

TEST(SearchRunTest, TempFileThatCannotBeMadeStopsTheRunAndReturnsToReady) {
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", kLog)});
    in.Cache = CacheType::Disk;
    in.TempDir = dir.Path() + "/no/such/folder";
    RecordingHost host;
    const RunOutcome out = RunOnTab(in, false, host);
    EXPECT_FALSE(out.Completed);
    ASSERT_EQ(host.Infos.size(), 1u);
    EXPECT_EQ(host.Infos[0].rfind("Error 4294967295\n", 0), 0u);
    EXPECT_NE(host.Infos[0].find("no/such/folder"), std::string::npos);
    EXPECT_EQ(host.Statuses.back(), "ready");
    EXPECT_TRUE(host.ViewText.empty());
}

TEST(SearchRunTest, CancelEndsLikeAFailureAndRemovesTheTempFile) {
    TempFolder dir;
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "2026\tITEM\tline " + std::to_string(i) + "\n";
    RunInput in = InputFor(dir, {dir.Write("a.log", big)});
    in.Cache = CacheType::Disk;
    in.ChunkSize = 4096;
    in.BlockSize = 1024;
    std::atomic<bool> cancel{true};
    in.Cancel = &cancel;
    RecordingHost host;
    const RunOutcome out = RunOnTab(in, false, host);
    EXPECT_FALSE(out.Completed);
    EXPECT_TRUE(out.Cancelled);
    EXPECT_EQ(host.Statuses.back(), "ready");
    EXPECT_TRUE(host.ViewText.empty());
    EXPECT_EQ(dir.Names().size(), 1u) << "the temporary file was left behind";
}

TEST(SearchRunTest, ReportsProgressOfAllBytes) {
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", kLog), dir.Write("b.log", kLog)});
    RecordingHost host;
    RunOnTab(in, false, host);
    EXPECT_EQ(host.ProgressTotal, 2 * (sizeof kLog - 1));
    EXPECT_EQ(host.LastProgress, host.ProgressTotal);
}

TEST(SearchRunTest, OnlyEntriesUpToLastFileIndexAreScanned) {
    TempFolder dir;
    RunInput in = InputFor(dir, {dir.Write("a.log", "one\n"), dir.Write("b.log", "two\n")});
    in.LastFileIndex = 0;
    RecordingHost host;
    EXPECT_EQ(RunOnTab(in, false, host).LinesCounter, 1);
    in.LastFileIndex = -1;
    EXPECT_EQ(RunOnTab(in, false, host).LinesCounter, 0);
}

// The lines of `log` whose first column is each of `numbers`, in that order.
std::string LinesNumbered(const char* log, const std::vector<int>& numbers) {
    std::string want;
    for (int n : numbers) {
        const std::string prefix = std::to_string(n) + "\t";
        const char* at = std::strstr(log, ("\n" + prefix).c_str());
        const char* line = n == 1 ? log : at + 1;
        want += std::string(line, std::strchr(line, '\n') + 1);
    }
    return want;
}

const char kRefineLog[] =
    "1\tITEM\tAnn\tdrop\n"
    "2\tCOIN\tAnn\tpick\n"
    "3\tITEM\tFrost\tpick\n"
    "4\tITEM\tBob\tpick\n"
    "5\tCOIN\tFrost\tdrop\n"
    "6\tITEM\tann\tsell\n"
    "7\tCOIN\tBob\tFrost Belt\n";

// A refined result: a line is kept when it passes the search string and every
// request of the results it refines. Joining the strings into one would
// not do: may terms of two requests would become one list of alternatives.
TEST(SearchRunTest, RefinedRunKeepsLinesThatPassEveryRequest) {
    const char* log = kRefineLog;
    const struct {
        std::vector<std::string> within;
        const char* search;
        bool caseSensitive;
        std::vector<int> lines;
        const char* request;
    } cases[] = {
        {{"Frost+Ann"},
         "ITEM",
         true,
         {1, 3},
         "Searching records where may bee: \"ITEM\" | within records where may bee: \"Frost\", "
         "\"Ann\""},
        {{"ITEM"},
         "",
         true,
         {1, 3, 4, 6},
         "Getting all records: | within records where may bee: \"ITEM\""},
        // Only the outer request has an anchor, and the inner one excludes.
        {{"ITEM!drop"}, "ann", false, {6}, nullptr},
        // One term alone would decide by its anchor; the outer one still counts.
        {{"&ITEM"}, "pick", true, {3, 4}, nullptr},
        {{"ITEM", "pick"}, "Bob", true, {4}, nullptr},
        {{"&COIN"}, "&ITEM", true, {}, nullptr},
    };
    TempFolder dir;
    const std::string file = dir.Write("a.log", log);
    for (const auto& c : cases) {
        for (unsigned threads : {1u, 2u}) {
            RunInput in = InputFor(dir, {file}, c.search);
            in.Within = c.within;
            in.CaseSensitive = c.caseSensitive;
            in.Cache = CacheType::Memory;
            in.Threads = threads;
            in.ChunkSize = 32;  // several chunks
            RecordingHost host;
            const RunOutcome out = RunOnTab(in, false, host);
            EXPECT_EQ(host.ViewText, LinesNumbered(log, c.lines))
                << c.search << " threads " << threads;
            EXPECT_EQ(out.LinesCounter, static_cast<int64_t>(c.lines.size())) << c.search;
            if (c.request) {
                EXPECT_EQ(host.Request, c.request);
            }
        }
    }
}

// A value chosen among a column's counts keeps the lines whose column is the
// value, byte for byte whatever the case rule, not those holding it elsewhere
// (line 7 holds "Frost" in column 3); the time range is named after the
// request.
TEST(SearchRunTest, ColumnValuesKeepLinesWhoseColumnIsTheValue) {
    const struct {
        std::vector<ColumnValue> values;
        const char* search;
        bool caseSensitive;
        std::vector<int> lines;
        const char* request;
    } cases[] = {
        {{{2, "Frost"}}, "", true, {3, 5}, "Searching records where column 2 is: \"Frost\""},
        {{{2, "Frost"}}, "&Frost", true, {3, 5}, nullptr},
        {{{2, "Ann"}}, "ann", false, {1, 2}, nullptr},
        {{{2, "ann"}}, "", false, {6}, nullptr},
        {{{1, "ITEM"}, {2, "Bob"}},
         "pick",
         true,
         {4},
         "Searching records where may bee: \"pick\" and column 1 is: \"ITEM\" and column 2 is: "
         "\"Bob\""},
        {{{9, "x"}}, "", true, {}, nullptr},
    };
    TempFolder dir;
    const std::string file = dir.Write("a.log", kRefineLog);
    for (const auto& c : cases) {
        for (unsigned threads : {1u, 2u}) {
            RunInput in = InputFor(dir, {file}, c.search);
            in.ColumnValues = c.values;
            in.CaseSensitive = c.caseSensitive;
            in.Cache = CacheType::Memory;
            in.Threads = threads;
            in.ChunkSize = 32;
            RecordingHost host;
            const RunOutcome out = RunOnTab(in, false, host);
            EXPECT_EQ(host.ViewText, LinesNumbered(kRefineLog, c.lines))
                << c.values.front().Value << " threads " << threads;
            EXPECT_EQ(out.LinesCounter, static_cast<int64_t>(c.lines.size()));
            if (c.request) {
                EXPECT_EQ(host.Request, c.request);
            }
        }
    }

    RunInput in = InputFor(dir, {file}, "");
    in.Times.Since = 0;
    in.Times.Until = 3600;
    RecordingHost host;
    RunOnTab(in, false, host);
    EXPECT_EQ(host.Request,
              "Getting all records: | times from 1970-01-01 00:00:00 until 1970-01-01 01:00:00");
}

}  // namespace
}  // namespace tallyrook
