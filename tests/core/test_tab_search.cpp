// A run bound to its tab: refused while another runs, its summary naming the
// tab it started on, counters written back to that tab, sort request used up.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/CodePages.h"
#include "state/StatusCaption.h"
#include "state/TabRun.h"
#include "state/TabSearch.h"
#include "state/TabSource.h"

namespace tallyrook {
namespace {

using test::RecordingHost;
using test::TempFolder;

TEST(TabSearchTest, RefusedUnlessReady) {
    ViewState state;
    state.StatusText = "printing..";
    EXPECT_FALSE(StartTabRun(state, 0, "x", RunSettings{}).has_value());
    state.StatusText = "ready";
    EXPECT_TRUE(StartTabRun(state, 0, "x", RunSettings{}).has_value());
}

TEST(TabSearchTest, SnapshotAndWriteBackStayWithTheTab) {
    TempFolder dir;
    ViewState state;
    ResetPresets(state);
    state.StatusText = "ready";
    state.PresetColumns[2].fill(0);
    state.PresetColumns[2][1] = 1;
    TProgramSettings& tab = state.TabStates[5];
    tab.Files = {dir.Write("a.log", "x\tb\ny\ta\nz\t10\nw\t9\n")};
    tab.LastFileIndex = 0;
    tab.SourceTitle = "a.log";
    tab.SelectedSet = 2;
    tab.SortColumn = 1;
    tab.SortOrder = 0;
    tab.SortNumeric = true;
    tab.LinesCounter = 99;

    RunSettings settings;
    settings.TempDir = dir.Path();
    std::optional<RunInput> in = StartTabRun(state, 5, "", settings);
    ASSERT_TRUE(in);
    EXPECT_EQ(tab.LinesCounter, 0);
    EXPECT_EQ(in->Columns, 1u << 1);
    EXPECT_EQ(in->SortColumn, 1);
    EXPECT_TRUE(in->NumericSort);
    EXPECT_TRUE(in->UseIndex);  // the window's runs read the logs' indexes too

    const SummaryNames names = TabSummaryNames(state, 5, settings.LegacyPage);

    state.CurrentTab = 0;  // the user switched tabs meanwhile
    RecordingHost host;
    const RunOutcome out = RunOnTab(*in, false, host, names);
    FinishTabRun(state, 5, out);
    EXPECT_EQ(host.ViewText, "\t9\n\t10\n\ta\n\tb\n");
    EXPECT_EQ(tab.LinesCounter, 4);
    EXPECT_EQ(tab.MaxColumn, 1);
    EXPECT_EQ(host.Request, "Getting all records:");
    EXPECT_EQ(host.Summary,
              "4 Lines in a.log found | using preset 3 (2) | sorted Ascending by "
              "column 1 () as numbers");
    EXPECT_EQ(tab.SortColumn, kNoSort);
    EXPECT_EQ(tab.SortOrder, kNoSort);
    EXPECT_FALSE(tab.SortNumeric);
    EXPECT_EQ(state.TabStates[0].ResultText, "Waiting for search..");
}

// The window's run: each file's page told by its content (a Windows-1251 log
// whose first 64 KiB are ASCII included), the UTF-8 search string put into
// each page, and a result of mixed pages kept in UTF-8, sorted or not, in
// either cache; the preset name reaches the summary in UTF-8.
TEST(TabSearchTest, WindowRunReadsEachLogInItsOwnPage) {
    const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
    const std::string helloCp = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string chat = "\xD7\xE0\xF2";  // Чат in Windows-1251
    std::string ascii;
    while (ascii.size() < (size_t{100} << 10))
        ascii += "2026\tlogin\tplayer\r\n";
    TempFolder dir;
    const std::string a = dir.Write("a.log", ascii + "2\tmsg:" + helloCp + "\r\n");
    const std::string b = dir.Write("b.log", "1\tmsg:" + hello + " utf\n");
    const std::string shownA = "2\tmsg:" + hello + "\n";
    const std::string shownB = "1\tmsg:" + hello + " utf\n";
    const struct {
        const char* name;
        std::vector<std::string> files;
        CacheType cache;
        bool sorted;
        CodePageId page;
        std::string view;
    } cases[] = {
        {"1251 alone",
         {a},
         CacheType::Memory,
         false,
         CodePageId::Windows1251,
         "2\tmsg:" + helloCp + "\n"},
        {"mixed", {a, b}, CacheType::Memory, false, CodePageId::Utf8, shownA + shownB},
        {"mixed on disk", {a, b}, CacheType::Disk, false, CodePageId::Utf8, shownA + shownB},
        {"mixed sorted", {a, b}, CacheType::Memory, true, CodePageId::Utf8, shownB + shownA},
        {"mixed sorted on disk", {a, b}, CacheType::Disk, true, CodePageId::Utf8, shownB + shownA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewState state;
        ResetPresets(state);
        state.StatusText = "ready";
        state.PresetNames[0] = chat;
        TProgramSettings& tab = state.TabStates[0];
        tab.Files = c.files;
        tab.LastFileIndex = static_cast<int32_t>(c.files.size()) - 1;
        tab.SelectedSet = 0;
        tab.SortColumn = c.sorted ? 0 : kNoSort;
        tab.SortOrder = c.sorted ? 0 : kNoSort;
        RunSettings settings;
        settings.TempDir = dir.Path();
        settings.Cache = c.cache;
        settings.LegacyPage = CodePageId::Windows1251;
        std::optional<RunInput> in = StartTabRun(state, 0, hello, settings);
        ASSERT_TRUE(in);
        RecordingHost host;
        RunOnTabInUtf8(*in, CodePageId::Windows1251, false, host,
                       TabSummaryNames(state, 0, settings.LegacyPage));
        EXPECT_EQ(host.ViewText, c.view);
        EXPECT_EQ(host.LinePage, c.page);
        EXPECT_NE(host.Summary.find("using preset 1 (\xD0\xA7\xD0\xB0\xD1\x82)"), std::string::npos)
            << host.Summary;
    }
}

// A UTF-8 byte order mark starts a log, not its first column: not in the
// window's view, its sort, nor the column names of the source or of a run.
TEST(TabSearchTest, ByteOrderMarkIsNoPartOfColumnZero) {
    TempFolder dir;
    ViewState state;
    ResetPresets(state);
    state.StatusText = "ready";
    TProgramSettings& tab = state.TabStates[0];
    tab.Files = {dir.Write("bom.log", "\xEF\xBB\xBFzzzzzzzz\tb\tq\naa\tc\n")};
    tab.LastFileIndex = 0;
    Problem problem;
    ASSERT_EQ(GetColNames(tab, tab.Files[0], 0, '\t', problem), ColNamesResult::Named);
    EXPECT_EQ(std::string(tab.ColumnNames[0].data()), "zzzzzz");
    tab.SortColumn = 0;
    tab.SortOrder = 0;
    RunSettings settings;
    settings.TempDir = dir.Path();
    std::optional<RunInput> in = StartTabRun(state, 0, "", settings);
    ASSERT_TRUE(in);
    RecordingHost host;
    const RunOutcome out = RunOnTabInUtf8(*in, CodePageId::Windows1251, false, host, {});
    EXPECT_EQ(host.ViewText, "aa\tc\nzzzzzzzz\tb\tq\n");
    FinishTabRun(state, 0, out);
    EXPECT_EQ(std::string(tab.ColumnNames[0].data()), "zzzzzz");
    EXPECT_EQ(tab.MaxColumn, 2);
}

// A run in scan order shows its first lines while the scan goes on: what the
// view got on the way is the start of the result, all of it before the
// summary. A sorted run, and one for the text viewer, show only at the end.
TEST(TabRunTest, FirstLinesShowWhileTheScanGoesOn) {
    TempFolder dir, temp;
    std::string log;
    for (int i = 0; i < 40000; ++i)
        log += "2026-01-01\t" + std::string(i % 3 ? "ITEM" : "COIN") + "\tname:P" +
               std::to_string(i % 97) + "\tline " + std::to_string(i) + "\n";
    const std::string path = dir.Write("a.log", log);
    const struct {
        const char* what;
        CacheType cache;
        bool sorted;
        bool notepad;
        bool shown;
    } cases[] = {
        {"memory", CacheType::Memory, false, false, true},
        {"disk", CacheType::Disk, false, false, true},
        {"sorted", CacheType::Memory, true, false, false},
        {"text viewer", CacheType::Disk, false, true, false},
    };
    for (const auto& c : cases) {
        RunInput in;
        in.Files = {path};
        in.LastFileIndex = 0;
        in.SearchString = "ITEM";
        in.Cache = c.cache;
        in.TempDir = temp.Path();
        in.ChunkSize = 64 << 10;  // many batches
        in.Threads = 2;
        if (c.sorted) {
            in.SortColumn = 2;
            in.Order = SortOrder::Ascending;
        }
        RecordingHost host;
        const RunOutcome out = RunOnTab(in, c.notepad, host);
        ASSERT_TRUE(out.Completed) << c.what;
        if (!c.shown) {
            EXPECT_EQ(host.SoFarCalls, 0u) << c.what;
            continue;
        }
        EXPECT_GE(host.SoFarCalls, 1u) << c.what;
        EXPECT_TRUE(host.SoFarBeforeSummary) << c.what;
        ASSERT_FALSE(host.LinesSoFar.empty()) << c.what;
        EXPECT_EQ(host.ViewText.compare(0, host.LinesSoFar.size(), host.LinesSoFar), 0) << c.what;
    }
}

}  // namespace
}  // namespace tallyrook
