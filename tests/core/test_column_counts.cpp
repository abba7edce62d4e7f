// Counts by column: a run that hands each kept line's column to the counting
// sink, against a plainly written reference, across chunk edges and threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "TestSupport.h"
#include "engine/ColumnCounts.h"
#include "engine/SearchRun.h"

namespace tallyrook {
namespace {

using Counts = std::vector<std::pair<std::string, int64_t>>;

// The files' lines, kept when they hold `term`, split at the separator by hand.
Counts ReferenceCounts(const std::vector<std::string>& files, const std::string& term,
                       char separator, int column) {
    std::vector<std::string> order;  // values in order of first appearance
    std::map<std::string, int64_t> counts;
    for (const std::string& text : files) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line.find(term) == std::string::npos) continue;
            std::vector<std::string> fields{""};
            for (char c : line) {
                if (c == separator)
                    fields.emplace_back();
                else
                    fields.back() += c;
            }
            const std::string value =
                column < static_cast<int>(fields.size()) ? fields[column] : "";
            if (counts[value]++ == 0) order.push_back(value);
        }
    }
    Counts out;
    for (const std::string& v : order)
        out.emplace_back(v, counts[v]);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

// "v" and the number, built so as not to trip a false warning of GCC 12 (-Wrestrict).
std::string Numbered(unsigned n) {
    std::string s = std::to_string(n);
    s.insert(s.begin(), 'v');
    return s;
}

// Lines of 0 to 5 columns from a few values, so that values repeat, counts
// tie, columns are empty or missing, and some lines are left out by the term.
std::string RandomLog(std::mt19937& rng, int lines) {
    static const char* const kValues[] = {"", "Ann", "Bob", "ann", "K", "x y", "ITEM", "7"};
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const int columns = rng() % 6;
        for (int c = 0; c <= columns; ++c) {
            if (c > 0) text += '\t';
            text += rng() % 10 == 0 ? Numbered(rng() % 300) : kValues[rng() % std::size(kValues)];
        }
        if (rng() % 3 == 0) text += "\tK";
        text += rng() % 4 == 0 ? "\r\n" : "\n";
    }
    return text;
}

TEST(ColumnCountsTest, RunCountsLikeTheReference) {
    std::mt19937 rng(5);
    test::TempFolder dir;
    std::vector<std::string> texts, paths;
    for (int f = 0; f < 3; ++f) {
        texts.push_back(RandomLog(rng, 400 + f * 300));
        paths.push_back(dir.Write("f" + std::to_string(f) + ".log", texts.back()));
    }
    for (const std::string term : {"", "K"}) {
        for (const int column : {0, 2, 4, 31}) {
            const Counts want = ReferenceCounts(texts, term, '\t', column);
            for (const unsigned threads : {1u, 3u}) {
                RunInput in;
                in.Files = paths;
                in.LastFileIndex = 2;
                in.SearchString = term;
                in.CountColumn = column;
                in.Threads = threads;
                in.ChunkSize = 97;  // many chunks, lines across their edges
                in.BlockSize = 64;
                in.TempDir = dir.Path();
                ColumnCountSink sink;
                const RunOutcome out = ExecuteSearch(in, sink);
                ASSERT_TRUE(out.Completed);
                Counts got;
                for (const auto& v : sink.Ranked())
                    got.emplace_back(std::string(v.Value), v.Count);
                EXPECT_EQ(got, want)
                    << "term '" << term << "' column " << column << " threads " << threads;
                EXPECT_EQ(sink.Total(), out.LinesCounter);
                EXPECT_EQ(sink.Distinct(), want.size());
                const auto top = sink.Ranked(3);
                ASSERT_EQ(top.size(), std::min<size_t>(3, want.size()));
                for (size_t i = 0; i < top.size(); ++i)
                    EXPECT_EQ(std::string(top[i].Value), want[i].first);
            }
        }
    }
}

TEST(ColumnCountsTest, ValuesOfEveryLengthAreKeptWhole) {
    // Values longer than a block of the sink's own memory, and the empty one.
    ColumnCountSink sink;
    const std::string big(100000, 'b'), other = big + "c";
    for (const std::string* v : {&big, &other, &big})
        sink.Add(*v);
    sink.Add("");
    for (int i = 0; i < 5000; ++i)
        sink.Add(Numbered(i % 2500));
    const auto ranked = sink.Ranked();
    ASSERT_EQ(ranked.size(), 2503u);
    // Count 2 in order of first appearance, then count 1 likewise.
    EXPECT_EQ(ranked[0].Value, big);
    EXPECT_EQ(ranked[1].Value, "v0");
    EXPECT_EQ(ranked[2500].Value, "v2499");
    EXPECT_EQ(ranked[2500].Count, 2);
    EXPECT_EQ(ranked[2501].Value, other);
    EXPECT_EQ(ranked[2502].Value, "");
    EXPECT_EQ(ranked[2502].Count, 1);
    EXPECT_EQ(sink.Total(), 5004);
}

}  // namespace
}  // namespace tallyrook
