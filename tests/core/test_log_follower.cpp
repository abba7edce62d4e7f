// LogFollower looked at step by step: a file is changed between two looks
// and what the next look reports is compared, with no timing involved.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestSupport.h"
#include "sources/LogFollower.h"

namespace tallyrook {
namespace {

using test::TempFolder;

// What one look reports: the lines, and "<again>\n" where the file is read
// again from its start.
std::string Look(LogFollower& follower) {
    std::string seen;
    follower.Check([&](const FollowEvent& event) {
        if (event.What == FollowEvent::Kind::Lines)
            seen.append(event.Lines);
        else
            seen += "<again>\n";
    });
    return seen;
}

struct RewriteCase {
    const char* what;
    std::string before;    // the file at the first look
    std::string after;     // written in its place (same file, cut) before the next look
    std::string reported;  // by the next look
};

// The file is cut and written again in place (same inode) between two looks.
// When its first bytes are not those read before, it is read from its start,
// whatever its size: reading on from the old offset would begin inside a line.
TEST(LogFollowerTest, FileWrittenAgainBetweenTwoLooks) {
    const std::string longer(300, 'x');
    const RewriteCase cases[] = {
        {"cut and written longer", "ITEM 1\nITEM 2\n", longer + "\n", "<again>\n" + longer + "\n"},
        {"cut and written as long", "ITEM 1\n", "COIN 2\n", "<again>\nCOIN 2\n"},
        {"cut and written shorter", "ITEM 1\nITEM 2\n", "C 3\n", "<again>\nC 3\n"},
        {"a half line held, then cut and written longer", "ITEM 1\nITEM 2 ha",
         "COIN 3 and more\nCOIN 4\n", "<again>\nCOIN 3 and more\nCOIN 4\n"},
        {"appended to, its first line longer than the bytes compared", std::string(300, 'a') + "\n",
         std::string(300, 'a') + "\nITEM 2\n", "ITEM 2\n"},
        {"only appended to", "ITEM 1\n", "ITEM 1\nITEM 2\n", "ITEM 2\n"},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string log = dir.Write("a.log", c.before);
        LogFollower follower({}, false);
        follower.AddFile(log, 0);
        const size_t end = c.before.rfind('\n') + 1;
        EXPECT_EQ(Look(follower), c.before.substr(0, end));
        dir.Write("a.log", c.after);  // opened with truncation: the same file
        EXPECT_EQ(Look(follower), c.reported);
        EXPECT_EQ(Look(follower), "");
    }
}

// Followed from where a search stopped: the bytes before that offset are the
// first bytes to compare, though the follower never read them itself.
TEST(LogFollowerTest, FollowedFromAnOffsetAndWrittenAgain) {
    TempFolder dir;
    const std::string before = "ITEM 1\nITEM 2\n";
    const std::string log = dir.Write("a.log", before);
    LogFollower follower({}, false);
    follower.AddFile(log, before.size());
    EXPECT_EQ(Look(follower), "");
    dir.Write("a.log", "COIN 3 longer than before\n");
    EXPECT_EQ(Look(follower), "<again>\nCOIN 3 longer than before\n");
}

}  // namespace
}  // namespace tallyrook
