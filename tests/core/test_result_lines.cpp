// A result read through an order over its stored lines (a sorted result).

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/ResultLines.h"
#include "engine/ResultStores.h"

namespace tallyrook {
namespace {

// Lines of many lengths in several segments, more bytes than one gathered run.
std::vector<std::string> MakeLines(ResultLines& result) {
    std::mt19937 rng(3);
    std::vector<std::string> lines;
    for (int seg = 0; seg < 3; ++seg) {
        std::string text;
        for (int i = 0; i < 20000; ++i) {
            lines.push_back(std::to_string(lines.size()) + std::string(rng() % 120, 'x'));
            text += lines.back() + "\n";
        }
        result.AppendText(text);
    }
    return lines;
}

TEST(ResultLinesTest, OrderedResultReadsInItsOrderLineByLineAndInRuns) {
    auto result = std::make_shared<ResultLines>();
    const std::vector<std::string> stored = MakeLines(*result);
    std::vector<uint32_t> order(stored.size());
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    HugeArray<uint32_t> held(order.size());
    std::copy(order.begin(), order.end(), held.data());
    result->SetOrder(std::move(held));

    std::string want;
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(result->Line(i), stored[order[i]]) << i;
        want += stored[order[i]] + "\n";
    }
    std::string got;
    size_t lines = 0;
    int runs = 0;
    result->ForEachRun([&](const char* text, size_t size, const uint32_t* starts, size_t count) {
        // Each run's starts point at its lines.
        for (size_t k = 0; k < count; ++k)
            EXPECT_EQ(std::string_view(text + starts[k], stored[order[lines + k]].size()),
                      stored[order[lines + k]]);
        got.append(text, size);
        lines += count;
        ++runs;
        return true;
    });
    EXPECT_EQ(got, want);
    EXPECT_GT(runs, 1);

    // A store with nothing yet keeps the sorted result itself; one holding
    // lines already takes copies after them.
    MemoryStore empty;
    ASSERT_TRUE(empty.SortedLines(result));
    EXPECT_EQ(&empty.Result(), result.get());
    MemoryStore holding;
    const char first[] = "first\n";
    const uint32_t start = 0;
    ASSERT_TRUE(holding.Lines({first, 6, &start, 1}));
    ASSERT_TRUE(holding.SortedLines(result));
    ASSERT_EQ(holding.Result().LineCount(), stored.size() + 1);
    EXPECT_EQ(holding.Result().Line(0), "first");
    EXPECT_EQ(holding.Result().Line(1), stored[order[0]]);
    EXPECT_EQ(holding.Result().Line(stored.size()), stored[order.back()]);
}

}  // namespace
}  // namespace tallyrook
