// A result held in memory read in a given order as runs of whole lines, for
// segments of every size around the finder's 1024-line marks, lines longer
// than a run, and orders shorter than the gather's look-ahead.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/MemoryLinesInOrder.h"
#include "engine/ResultLines.h"

namespace tallyrook {
namespace {

// Each layout is turned into stored segments and a plain list of the same lines. The gather's runs
// are then checked against that list for three orders and three run sizes. The list is built apart
// from the stored result, so it serves as the reference for both the text and the line starts.
struct LayoutCase {
    const char* Name;
    std::vector<size_t> SegmentLines;  // lines in each segment, in order
    size_t LongLine = 0;               // the bytes of one line in the middle, if not 0
};

// Lines of 0 to 40 bytes (some empty), one segment per entry of the layout.
std::vector<std::string> Fill(const LayoutCase& c, ResultLines& result) {
    std::mt19937 rng(7);
    std::vector<std::string> lines;
    // Summed before any line is made, because the middle line is found by total / 2: for {300, 40}
    // that is the 170th of 340 lines, inside the first segment.
    size_t total = 0;
    for (size_t count : c.SegmentLines)
        total += count;
    for (size_t count : c.SegmentLines) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            const size_t length = rng() % 41;
            // The line's index stands in front of the x's, on top of length, so no two nonempty
            // lines are equal and a line given out of place shows.
            lines.push_back(length == 0 ? std::string()
                                        : std::to_string(lines.size()) + std::string(length, 'x'));
            if (c.LongLine && lines.size() == total / 2)
                lines.back() = std::string(c.LongLine, 'L');
            text += lines.back() + "\n";
        }
        result.AppendText(text);
    }
    return lines;
}

std::vector<std::vector<uint32_t>> Orders(size_t n) {
    std::vector<uint32_t> identity(n);
    std::iota(identity.begin(), identity.end(), 0u);
    std::vector<uint32_t> reversed(identity.rbegin(), identity.rend());
    std::vector<uint32_t> shuffled = identity;
    // Seeded with n, so a layout of a given size is shuffled alike on each run of the same build.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(n));
    return {identity, reversed, shuffled};
}

TEST(MemoryLinesInOrderTest, GivesTheStoredLinesInEveryOrderAsRunsOfWholeLines) {
    // In the fifth layout the segment sizes and their running ends both fall near multiples of
    // 1024: the first four segments end after 1023, 1024, 2048 and 3073 lines.
    const std::vector<LayoutCase> cases = {
        {"one line", {1}},
        {"fewer lines than the look-ahead", {5}},
        {"one segment of many lines", {5000}},
        {"segments of one line each", std::vector<size_t>(2500, 1)},
        {"segment ends at and around the 1024-line marks", {1023, 1, 1024, 1025, 7, 2047, 2, 1}},
        {"a line longer than a run", {300, 40}, 100000},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResultLines result;
        const std::vector<std::string> stored = Fill(c, result);
        for (const std::vector<uint32_t>& order : Orders(stored.size())) {
            std::string want;
            for (uint32_t line : order)
                want += stored[line] + "\n";
            // With 1 byte each line is a run of its own, since even an empty one takes a byte for
            // its line end. With 1 MiB each of these layouts would fit in one run.
            for (size_t runBytes : {size_t{1}, size_t{100}, size_t{1} << 20}) {
                SCOPED_TRACE("run of " + std::to_string(runBytes) + ", first of order " +
                             std::to_string(order[0]));
                std::string got;
                size_t lines = 0;
                const bool done = GatherMemoryLinesInOrder(
                    result, order.data(), order.size(), runBytes,
                    [&](const char* text, size_t size, const uint32_t* starts, size_t count) {
                        EXPECT_GT(count, 0u);
                        // Only a line that is too long by itself may exceed runBytes, and then it
                        // stands alone in its run.
                        EXPECT_TRUE(size <= runBytes || count == 1) << size;
                        for (size_t k = 0; k < count; ++k) {
                            // lines counts what earlier runs gave, so the run's line k is at lines
                            // + k in the order.
                            const std::string& line = stored[order[lines + k]];
                            EXPECT_EQ(std::string_view(text + starts[k], line.size() + 1),
                                      line + "\n");
                        }
                        // The run is appended whole, so stray bytes between its lines would show
                        // against want.
                        got.append(text, size);
                        lines += count;
                        return true;
                    });
                EXPECT_TRUE(done);
                EXPECT_EQ(lines, stored.size());
                EXPECT_EQ(got, want);
            }
        }
    }
}

TEST(MemoryLinesInOrderTest, StopsWhenToldAndGivesNothingForNoLines) {
    ResultLines result;
    result.AppendText("a\nb\nc\n");
    const std::vector<uint32_t> order = {2, 0, 1};
    int runs = 0;
    // The count is shared by the three calls below. A limit of 1 byte would give three runs, so a
    // count of 1 shows that the first false ended the gather.
    const auto visit = [&](const char*, size_t, const uint32_t*, size_t) {
        ++runs;
        return false;
    };
    EXPECT_FALSE(GatherMemoryLinesInOrder(result, order.data(), order.size(), 1, visit));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(GatherMemoryLinesInOrder(result, order.data(), 0, 1, visit));
    // With no lines to give, a null order is accepted and the answer is true, as nothing was
    // stopped.
    EXPECT_TRUE(GatherMemoryLinesInOrder(ResultLines(), nullptr, 0, 1, visit));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tallyrook
