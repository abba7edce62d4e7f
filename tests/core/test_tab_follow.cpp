// A tab following its logs, without the window: the kept lines of what is
// appended come in the page the tab's lines are kept in (UTF-8 when its logs
// differ in page), from a thread of their own, until the stop flag is set by
// another thread or the receiver says stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "TestSupport.h"
#include "engine/FollowLogs.h"
#include "state/TabFollow.h"

namespace tallyrook {
namespace {

using test::TempFolder;

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

struct Received {
    std::mutex lock;
    std::vector<std::string> lines;

    size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return lines.size();
    }
    // Waits (at most 20 s) until n lines came.
    bool WaitFor(size_t n) {
        for (int i = 0; i < 2000 && Count() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Count() >= n;
    }
};

RunInput InputOf(const std::vector<std::string>& files, const std::string& search) {
    RunInput in;
    in.Files = files;
    in.LastFileIndex = static_cast<int32_t>(files.size()) - 1;
    in.SearchString = search;
    return in;
}

TEST(TabFollowTest, AppendedLinesComeInTheTabsPageUntilStopped) {
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // Иван
    const std::string ivanCp = "\xC8\xE2\xE0\xED";
    TempFolder dir;
    const std::string a = dir.Write("a.log", "1\tITEM\t" + ivan + "\n");
    const std::string b = dir.Write("b.log", "2\tITEM\t" + ivanCp + "\n");
    // A file listed past LastFileIndex was not searched: it is not followed.
    const std::string unlisted = dir.Write("sub/z.log", "0\tITEM\n");
    RunInput in = InputOf({a, "", b, unlisted}, "ITEM");
    in.LastFileIndex = 2;
    TabFollowPlan plan;
    plan.StartSizes = FileSizesNow(in.Files);
    plan.Folder = dir.Path();

    Received got;
    std::atomic<bool> stop{false};
    int64_t kept = -1;
    std::thread follower([&] {
        kept = FollowOnTab(
            in, plan, CodePageId::Windows1251,
            [&](std::shared_ptr<const ResultLines> lines) {
                std::lock_guard<std::mutex> hold(got.lock);
                for (size_t i = 0; i < lines->LineCount(); ++i)
                    got.lines.emplace_back(lines->Line(i));
                return true;
            },
            stop);
    });
    Append(b, "3\tITEM\t" + ivanCp + "\n4\tCOIN\t" + ivanCp + "\n");
    Append(a, "5\tITEM\tBob\n");
    Append(unlisted, "7\tITEM\n");
    dir.Write("c.log", "6\tITEM\t" + ivanCp + "\n");  // new in the folder: its page is told too
    const bool came = got.WaitFor(3);
    stop.store(true);
    follower.join();
    ASSERT_TRUE(came);
    std::sort(got.lines.begin(), got.lines.end());
    const std::vector<std::string> want = {"3\tITEM\t" + ivan, "5\tITEM\tBob", "6\tITEM\t" + ivan};
    EXPECT_EQ(got.lines, want);
    EXPECT_EQ(kept, 3);
}

// A receiver that says stop ends the following with the batch it was given.
TEST(TabFollowTest, EndsWhenTheReceiverSaysStop) {
    TempFolder dir;
    const std::string a = dir.Write("a.log", "1\tITEM\n");
    const RunInput in = InputOf({a}, "ITEM");
    TabFollowPlan plan;
    plan.StartSizes = FileSizesNow(in.Files);
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread follower([&] {
        FollowOnTab(
            in, plan, CodePageId::Windows1251,
            [&](std::shared_ptr<const ResultLines>) {
                ++batches;
                return false;
            },
            stop);
    });
    Append(a, "2\tITEM\n");
    for (int i = 0; i < 2000 && batches.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int seen = batches.load();
    if (seen == 0) stop.store(true);  // nothing came: end it, and fail below
    follower.join();                  // else it ended without the flag
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(batches.load(), 1);
}

}  // namespace
}  // namespace tallyrook
