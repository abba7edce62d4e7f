// A result file's lines read in a given order a window at a time, and loaded
// whole, against its bytes split into lines the plain way.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/FileLinesInOrder.h"
#include "engine/ResultLines.h"

namespace tallyrook {
namespace {

// Lines of 0 to maxLength bytes of text, each followed by end.
std::string MakeLines(size_t count, size_t maxLength, const std::string& end, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += std::to_string(i) + std::string(rng() % (maxLength + 1), 'a' + i % 26) + end;
    return text;
}

struct GatherCase {
    const char* Name;
    std::string Bytes;
    std::vector<size_t> Windows;
};

std::vector<GatherCase> Cases() {
    const std::vector<size_t> all = {0, 1, 9, 100, 4096, size_t{1} << 30};
    // More than one read of the file and many line marks; windows of single
    // lines would read it thousands of times, so they are left to the small cases.
    const std::vector<size_t> big = {3000, 100000, size_t{1} << 20, size_t{1} << 30};
    const std::string longLine(1500000, 'L');  // longer than one read
    return {
        {"crlf", MakeLines(300, 40, "\r\n", 1), all},
        {"lf", MakeLines(300, 40, "\n", 2), all},
        {"crlf last line without end", MakeLines(50, 30, "\r\n", 3) + "last", all},
        {"crlf last line ends in CR only", MakeLines(50, 30, "\r\n", 4) + "last\r", all},
        {"empty lines", "\r\n\r\nx\r\n\r\n\r\n", all},
        {"only empty lf lines", "\n\n\n\n", all},
        {"one line without end", "alone", all},
        {"only CRs make no line", "\r\r", all},
        {"empty file", "", all},
        {"mixed ends and CRs inside lines",
         "a\rb\r\n\r\r\nplain\n\rlead\r\n" + MakeLines(40, 20, "\n", 5) +
             MakeLines(40, 20, "\r\n", 6) + "tail\rx\r\n\r",
         all},
        {"big crlf", MakeLines(40000, 110, "\r\n", 7), big},
        {"big lf without last end", MakeLines(30000, 110, "\n", 8) + "end", big},
        {"line longer than a read",
         MakeLines(2000, 50, "\r\n", 9) + longLine + "\r\n" + MakeLines(2000, 50, "\r\n", 10),
         {5000, size_t{1} << 20, size_t{1} << 30}},
        {"mixed with a line longer than a read",
         MakeLines(2000, 50, "\n", 11) + longLine + "\r\n" + MakeLines(2000, 50, "\r\n", 12),
         {5000, size_t{1} << 30}},
    };
}

std::vector<std::vector<uint32_t>> Orders(size_t n) {
    std::vector<uint32_t> identity(n);
    std::iota(identity.begin(), identity.end(), 0u);
    std::vector<uint32_t> reversed(identity.rbegin(), identity.rend());
    std::vector<uint32_t> shuffled = identity;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(n));
    // Lines mostly near their place: windows that read only part of the file.
    std::vector<uint32_t> local = identity;
    for (size_t i = 0; i + 1 < n; i += 3)
        std::swap(local[i], local[i + 1]);
    return {identity, reversed, shuffled, local};
}

// The file's lines the plain way: its bytes read whole, every CR dropped, a
// line end added to a last line without one.
ResultLines PlainLines(int fd) {
    struct stat st;
    EXPECT_EQ(::fstat(fd, &st), 0);
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
    ResultLines lines;
    lines.AppendText(bytes);
    return lines;
}

std::string TextOf(const ResultLines& lines) {
    std::string text;
    lines.ForEachRun([&](const char* bytes, size_t size, const uint32_t*, size_t) {
        text.append(bytes, size);
        return true;
    });
    return text;
}

// The lines read the plain way, through the order.
std::string Reference(int fd, const std::vector<uint32_t>& order) {
    ResultLines lines = PlainLines(fd);
    if (!order.empty()) {
        HugeArray<uint32_t> held(order.size());
        std::copy(order.begin(), order.end(), held.data());
        lines.SetOrder(std::move(held));
    }
    return TextOf(lines);
}

// Appends each run to `got`, checking it holds whole lines within `window`
// bytes (or one longer line), each start just after the line before.
LineRunVisit Collect(std::string& got, size_t& lines, size_t window) {
    return [&got, &lines, window](const char* text, size_t size, const uint32_t* starts,
                                  size_t count) {
        EXPECT_GT(count, 0u);
        EXPECT_TRUE(size <= window || count == 1) << size;
        EXPECT_EQ(text[size - 1], '\n');
        for (size_t k = 0; k < count; ++k)
            EXPECT_TRUE(k == 0 ? starts[k] == 0 : text[starts[k] - 1] == '\n');
        EXPECT_EQ(std::count(text, text + size, '\n'), static_cast<ptrdiff_t>(count));
        got.append(text, size);
        lines += count;
        return true;
    };
}

TEST(FileLinesInOrderTest, GivesTheLinesOfTheLoadedFileInEveryOrderAndWindow) {
    test::TempFolder folder;
    for (const GatherCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const int fd = ::open(folder.Write("result", c.Bytes).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // The descriptor's own offset is neither used nor moved.
        const size_t n = PlainLines(fd).LineCount();
        ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
        for (const std::vector<uint32_t>& order : Orders(n)) {
            const std::string want = Reference(fd, order);
            for (size_t window : c.Windows) {
                SCOPED_TRACE("window " + std::to_string(window) + ", first of order " +
                             (n ? std::to_string(order[0]) : "-"));
                std::string got;
                size_t lines = 0;
                int err = 0;
                const GatherResult result = GatherFileLinesInOrder(
                    fd, order.data(), n, window, Collect(got, lines, window), err);
                ASSERT_EQ(result, GatherResult::Done) << err;
                EXPECT_EQ(lines, n);
                ASSERT_EQ(got, want);
            }
        }
        // In file order, with no order to follow.
        const std::string inFileOrder = Reference(fd, {});
        for (size_t window : c.Windows) {
            SCOPED_TRACE("in file order, window " + std::to_string(window));
            std::string got;
            size_t lines = 0;
            int err = 0;
            const size_t runs = std::max<size_t>(window, 2);  // a run holds two bytes at least
            ASSERT_EQ(ReadFileLines(fd, window, Collect(got, lines, runs), err), GatherResult::Done)
                << err;
            EXPECT_EQ(lines, n);
            ASSERT_EQ(got, inFileOrder);
        }
        // Loaded whole, as the view's fallback loads it.
        ResultLines loaded;
        int err = 0;
        ASSERT_TRUE(ResultLines::LoadFd(fd, loaded, err)) << err;
        EXPECT_EQ(loaded.LineCount(), n);
        EXPECT_EQ(TextOf(loaded), inFileOrder);
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
        ::close(fd);
    }
}

TEST(FileLinesInOrderTest, RefusesWhatDoesNotFitAndStopsWhenAsked) {
    test::TempFolder folder;
    const std::string bytes = MakeLines(5000, 60, "\r\n", 20);
    const std::string path = folder.Write("result", bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<uint32_t> order(5000);
    std::iota(order.rbegin(), order.rend(), 0u);
    std::vector<uint32_t> more(5001);
    std::iota(more.begin(), more.end(), 0u);
    std::vector<uint32_t> twice = order;
    twice[7] = twice[8];
    int visits = 0;
    auto count = [&](const char*, size_t, const uint32_t*, size_t) { return ++visits < 2; };

    struct Refusal {
        const char* Name;
        int Fd;
        const uint32_t* Order;
        size_t N;
        GatherResult Result;
        int Err;
    };
    const int dir = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
    const Refusal refusals[] = {
        {"an order over a line more", fd, more.data(), 5001, GatherResult::LineCountDiffers, 0},
        {"an order over a line less", fd, order.data() + 1, 4999, GatherResult::LineCountDiffers,
         0},
        {"a line twice in the order", fd, twice.data(), 5000, GatherResult::LineCountDiffers, 0},
        {"no descriptor", -1, order.data(), 5000, GatherResult::ReadError, EBADF},
        {"a folder", dir, order.data(), 5000, GatherResult::ReadError, EISDIR},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        int err = 0;
        visits = 0;
        EXPECT_EQ(GatherFileLinesInOrder(r.Fd, r.Order, r.N, 1000, count, err), r.Result);
        EXPECT_EQ(err, r.Err);
        EXPECT_EQ(visits, 0);
    }
    ::close(dir);

    // visit returning false ends the reading there.
    int err = 0;
    visits = 0;
    EXPECT_EQ(GatherFileLinesInOrder(fd, order.data(), 5000, 1000, count, err),
              GatherResult::Stopped);
    EXPECT_EQ(visits, 2);
    visits = 0;
    EXPECT_EQ(ReadFileLines(fd, 1000, count, err), GatherResult::Stopped);
    EXPECT_EQ(visits, 2);
    visits = 0;
    EXPECT_EQ(ReadFileLines(-1, 1000, count, err), GatherResult::ReadError);
    EXPECT_EQ(err, EBADF);
    EXPECT_EQ(visits, 0);

    // A file cut short or rewritten after the first window was read: the
    // lines no longer are where they were found.
    for (const bool shorten : {true, false}) {
        SCOPED_TRACE(shorten ? "cut short" : "rewritten");
        folder.Write("result", bytes);
        visits = 0;
        err = 0;
        const GatherResult result = GatherFileLinesInOrder(
            fd, order.data(), 5000, 1000,
            [&](const char*, size_t, const uint32_t*, size_t) {
                if (visits++ == 0) {
                    if (shorten)
                        EXPECT_EQ(::truncate(path.c_str(), 100), 0);
                    else
                        folder.Write("result", std::string(bytes.size(), 'x'));
                }
                return true;
            },
            err);
        EXPECT_EQ(result, GatherResult::ReadError);
        EXPECT_EQ(err, EIO);
    }
    ::close(fd);
}

}  // namespace
}  // namespace tallyrook
