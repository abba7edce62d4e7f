// Counts by column of a tab's result: the values among the lines the tab's
// search keeps, each log read in its own page and every value in UTF-8.

#include <gtest/gtest.h>

#include <atomic>

#include "TestSupport.h"
#include "state/TabCounts.h"

namespace tallyrook {
namespace {

using test::TempFolder;

RunInput InputOf(const std::vector<std::string>& files, const std::string& search) {
    RunInput in;
    in.Files = files;
    in.LastFileIndex = static_cast<int32_t>(files.size()) - 1;
    in.SearchString = search;
    in.Cache = CacheType::Memory;
    return in;
}

std::vector<std::pair<std::string, int64_t>> Pairs(const TabCounts& counts) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const TabCounts::Value& v : counts.Values)
        out.emplace_back(v.Text, v.Count);
    return out;
}

// A Windows-1251 log and a UTF-8 log name the same player: one value, counted
// across both. Only kept lines count; a line without the column counts as
// the empty value; the tab's sort and shown columns do not change the counts.
TEST(TabCountsTest, ValuesOfKeptLinesAcrossPagesMostFrequentFirst) {
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // Иван
    const std::string ivanCp = "\xC8\xE2\xE0\xED";
    TempFolder dir;
    const std::string a =
        dir.Write("a.log", "1\tITEM\t" + ivanCp + "\n2\tCOIN\t" + ivanCp +
                               "\n3\tITEM\tBob\n4\tITEM\n5\tITEM\t" + ivanCp + "\n");
    const std::string b = dir.Write("b.log", "6\tITEM\t" + ivan + "\n7\tITEM\tAnn\n8\tITEM\tBob\n");
    RunInput in = InputOf({a, b}, "ITEM");
    in.SortColumn = 0;
    in.Order = SortOrder::Descending;
    in.Columns = 1u << 0;

    const TabCounts counts = CountOnTab(in, 2, CodePageId::Windows1251, 100);
    EXPECT_TRUE(counts.Completed);
    EXPECT_TRUE(counts.Problems.empty());
    const std::vector<std::pair<std::string, int64_t>> want = {
        {ivan, 3}, {"Bob", 2}, {"", 1}, {"Ann", 1}};
    EXPECT_EQ(Pairs(counts), want);
    EXPECT_EQ(counts.Distinct, 4u);
    EXPECT_EQ(counts.Lines, 7);

    // Only the top values are listed; the totals still cover them all.
    const TabCounts top = CountOnTab(in, 2, CodePageId::Windows1251, 2);
    const std::vector<std::pair<std::string, int64_t>> wantTop = {{ivan, 3}, {"Bob", 2}};
    EXPECT_EQ(Pairs(top), wantTop);
    EXPECT_EQ(top.Distinct, 4u);
    EXPECT_EQ(top.Lines, 7);
}

// Each value counted, chosen as a column value with its must term (as the
// counts view refines), keeps exactly the lines counted for it: not the lines
// holding it in another column or at the start of a longer value, and in the
// bytes of each log's page.
TEST(TabCountsTest, AChosenValueKeepsTheLinesCountedForIt) {
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // Иван
    const std::string ivanCp = "\xC8\xE2\xE0\xED";
    TempFolder dir;
    const std::string a =
        dir.Write("a.log", "1\tITEM\t" + ivanCp + "\n2\tITEM\tBob\tto " + ivanCp + "\n3\tITEM\t" +
                               ivanCp + " Grozny\n4\titem\t" + ivanCp + "\n");
    const std::string b = dir.Write("b.log", "5\tITEM\t" + ivan + "\n6\tITEM\tBob\n");
    RunInput in = InputOf({a, b}, "ITEM");
    in.CaseSensitive = false;
    const TabCounts counts = CountOnTab(in, 2, CodePageId::Windows1251, 100);
    const std::vector<std::pair<std::string, int64_t>> want = {
        {ivan, 3}, {"Bob", 2}, {ivan + " Grozny", 1}};
    ASSERT_EQ(Pairs(counts), want);
    for (const TabCounts::Value& v : counts.Values) {
        RunInput chosen = in;
        chosen.SearchString += "&\"" + v.Text + "\"";
        chosen.ColumnValues.push_back({2, v.Text});
        const TabCounts again = CountOnTab(chosen, 2, CodePageId::Windows1251, 100);
        const std::vector<std::pair<std::string, int64_t>> one = {{v.Text, v.Count}};
        EXPECT_EQ(Pairs(again), one) << v.Text;
    }
}

// A file that cannot be read is named and the others are counted; a
// cancelled count is not complete.
TEST(TabCountsTest, ProblemsAreNamedAndCancelStops) {
    TempFolder dir;
    const std::string a = dir.Write("a.log", "1\tITEM\tAnn\n");
    const std::string broken = dir.Write("b.log.gz", std::string("\x1F\x8B\x08\x00", 4) + "xxxx");
    const TabCounts counts = CountOnTab(InputOf({a, broken}, "ITEM"), 2, CodePageId::Utf8, 10);
    ASSERT_EQ(counts.Problems.size(), 1u);
    EXPECT_NE(counts.Problems[0].find("b.log.gz"), std::string::npos) << counts.Problems[0];
    const std::vector<std::pair<std::string, int64_t>> want = {{"Ann", 1}};
    EXPECT_EQ(Pairs(counts), want);

    std::atomic<bool> cancel{true};
    RunInput in = InputOf({a}, "");
    in.Cancel = &cancel;
    EXPECT_FALSE(CountOnTab(in, 1, CodePageId::Utf8, 10).Completed);
}

}  // namespace
}  // namespace tallyrook
