// Folder listings of the log sources and the titles they give.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "TestSupport.h"
#include "sources/FolderListing.h"
#include "sources/SampleLine.h"

namespace tallyrook {
namespace {

using test::TempFolder;

// Builds small folder trees in a temporary folder and checks which paths a flat listing and a
// recursive walk return, in which order, and what is reported as a problem. Links, pipes and hard
// links are made with system calls, since they are what tells a plain walk from a correct one.
// Expected paths are written relative to the temporary folder, whose name changes. The last tests
// cover titles and the reading of one sample line from a file.
std::vector<std::string> Relative(const TempFolder& dir, const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    // Drops the folder and the slash after it, so every path must lie below the folder; a shorter
    // one would make substr throw.
    for (const std::string& p : paths)
        out.push_back(p.substr(dir.Path().size() + 1));
    return out;
}

TEST(ListingTest, OneFolderListsRegularFilesInNameOrderWithDotNames) {
    TempFolder dir;
    dir.Write("b.log", "x");
    dir.Write("a.log", "x");
    dir.Write(".log", "x");
    dir.Write("sub/inner.log", "x");
    ::mkfifo((dir.Path() + "/pipe").c_str(), 0600);
    ::symlink((dir.Path() + "/a.log").c_str(), (dir.Path() + "/link.log").c_str());
    ::symlink((dir.Path() + "/nowhere").c_str(), (dir.Path() + "/dangling").c_str());

    // The flat listing keeps .log, which the recursive walk skips. The pipe and the dangling link
    // are left out, while a link to a regular file counts as a file.
    const auto files = FileSearch(dir.Path() + "/");
    EXPECT_EQ(Relative(dir, files),
              (std::vector<std::string>{".log", "a.log", "b.log", "link.log"}));

    const SourceInfo info = FolderSource(dir.Path(), false);
    EXPECT_EQ(info.LastFileIndex, 3);
    EXPECT_EQ(info.SourceTitle, dir.Path() + " (4files)");
    // The caption is the first four characters of the folder's own name, not of its path.
    const std::string own = dir.Path().substr(dir.Path().rfind('/') + 1);
    EXPECT_EQ(info.TabCaption, own.substr(0, 4));
}

TEST(ListingTest, TreeIsDepthFirstSkipsDotNamesAndEndsOnLinkCycles) {
    TempFolder dir;
    dir.Write("a.log", "x");
    dir.Write("m/one.log", "x");
    dir.Write("m/deep/two.log", "x");
    dir.Write("z.log", "x");
    dir.Write(".hidden/three.log", "x");
    dir.Write(".log", "x");
    ::symlink(dir.Path().c_str(), (dir.Path() + "/m/deep/loop").c_str());
    ::mkfifo((dir.Path() + "/m/fifo").c_str(), 0600);

    std::vector<std::string> list;
    // The link m/deep/loop leads back to the top folder, which is already being walked, so it adds
    // nothing and the walk ends. Folders and files share one name order: m is walked between a.log
    // and z.log, and m/deep comes before m/one.log.
    SubDirSearch(dir.Path(), list);
    EXPECT_EQ(Relative(dir, list),
              (std::vector<std::string>{"a.log", "m/deep/two.log", "m/one.log", "z.log"}));
}

TEST(ListingTest, TopFolderWithOnlySubFolders) {
    TempFolder dir;
    dir.Write("x/1.log", "first line\n");
    dir.Write("y/2.log", "x");
    const SourceInfo info = FolderSource(dir.Path(), true);
    // An assertion rather than an expectation, because Files[0] is read next.
    ASSERT_EQ(info.Files.size(), 2u);
    EXPECT_EQ(info.Files[0], dir.Path() + "/x/1.log");
    EXPECT_EQ(info.SourceTitle, dir.Path() + " (2files)");
}

TEST(ListingTest, EmptyAndUnlistableFolders) {
    TempFolder dir;
    const SourceInfo empty = FolderSource(dir.Path(), false);
    EXPECT_TRUE(empty.Files.empty());
    // The last index is one less than the file count, so an empty folder gives -1.
    EXPECT_EQ(empty.LastFileIndex, -1);
    EXPECT_EQ(empty.SourceTitle, dir.Path() + " (0files)");

    std::vector<Problem> problems;
    // A folder that cannot be listed still returns a SourceInfo, with no files; the failure shows
    // only in the problems.
    const SourceInfo missing = FolderSource(dir.Path() + "/nope", true, &problems);
    EXPECT_TRUE(missing.Files.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Path, dir.Path() + "/nope");
}

TEST(ListingTest, EntriesWhoseKindCannotBeToldAreProblems) {
    // A link that points to itself used to vanish from the listing without a word.
    TempFolder dir;
    dir.Write("a.log", "x");
    dir.Write("sub/b.log", "x");
    ::symlink("self.log", (dir.Path() + "/self.log").c_str());
    ::symlink("loop.log", (dir.Path() + "/sub/loop.log").c_str());
    ::symlink("nowhere", (dir.Path() + "/dangling.log").c_str());
    ::symlink("nothing", (dir.Path() + "/.hidden.log").c_str());

    std::vector<Problem> problems;
    EXPECT_EQ(Relative(dir, FileSearch(dir.Path() + "/", &problems)),
              (std::vector<std::string>{"a.log"}));
    // Only the self-link is a problem, as resolving it fails with ELOOP. A link whose target does
    // not exist is passed over silently.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Path, dir.Path() + "/self.log");
    EXPECT_EQ(problems[0].Error, ELOOP);

    // Emptied so that the two problems counted below come from the recursive walk alone.
    problems.clear();
    std::vector<std::string> list;
    SubDirSearch(dir.Path(), list, &problems);
    EXPECT_EQ(Relative(dir, list), (std::vector<std::string>{"a.log", "sub/b.log"}));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Path, dir.Path() + "/self.log");
    EXPECT_EQ(problems[1].Path, dir.Path() + "/sub/loop.log");
}

TEST(ListingTest, FoldersJoinedByTwoLinksPerLevelAreWalkedOnce) {
    // Every level holds two links to the next level's folder, so the walk
    // meets the bottom by 2^12 paths. The folders themselves sit under a dot
    // name, reached only through the links.
    TempFolder dir;
    const int levels = 12;
    for (int i = 0; i < levels; ++i) {
        const std::string level = ".store/" + std::to_string(i);
        dir.Write(level + "/level" + std::to_string(i) + ".log", "x");
        if (i + 1 < levels) {
            // A relative target is resolved from the folder holding the link: .store/0/a points to
            // ../1, which is .store/1.
            const std::string next = "../" + std::to_string(i + 1);
            ASSERT_EQ(::symlink(next.c_str(), (dir.Path() + "/" + level + "/a").c_str()), 0);
            ASSERT_EQ(::symlink(next.c_str(), (dir.Path() + "/" + level + "/b").c_str()), 0);
        }
    }
    ASSERT_EQ(::symlink(".store/0", (dir.Path() + "/chain").c_str()), 0);

    // Depth first through the first link of each level; the level's own file
    // comes after its links in name order.
    std::vector<std::string> expected;
    // The deepest file comes first: level11.log below chain/ and eleven a/ steps, and last
    // chain/level0.log. No path goes through b, because a has already led to the same folder.
    for (int i = levels - 1; i >= 0; --i) {
        std::string rel = "chain/";
        for (int k = 0; k < i; ++k)
            rel += "a/";
        expected.push_back(rel + "level" + std::to_string(i) + ".log");
    }
    std::vector<Problem> problems;
    const SourceInfo info = FolderSource(dir.Path(), true, &problems);
    EXPECT_EQ(Relative(dir, info.Files), expected);
    // Without remembering visited folders the walk would list 1 + 2 + 4 + ... + 2048 = 4095 files.
    EXPECT_EQ(info.SourceTitle, dir.Path() + " (12files)");
    EXPECT_TRUE(problems.empty());
}

// The name kept is the one met first in name order, whether it is the link or the real one:
// 2026-03-14 sorts before current and wins, but all sorts before logs, so there the link's path is
// listed.
TEST(ListingTest, FolderOrFileReachedByTwoNamesIsListedOnceWhereFirstMet) {
    struct Case {
        const char* What;
        std::vector<std::string> Files;                              // created with content
        // Targets are stored in the link as written, so they are relative to the link's own
        // folder; the existing file of a hard link is given from the temporary folder.
        std::vector<std::pair<std::string, std::string>> Symlinks;   // name, target
        std::vector<std::pair<std::string, std::string>> HardLinks;  // new name, existing file
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"a current link beside the dated folder",
         {"2026-03-13/chat.log", "2026-03-14/chat.log", "2026-03-14/trade.log"},
         {{"current", "2026-03-14"}},
         {},
         {"2026-03-13/chat.log", "2026-03-14/chat.log", "2026-03-14/trade.log"}},
        {"a link to a folder met before the folder itself",
         {"logs/day/chat.log"},
         {{"all", "logs"}},
         {},
         {"all/day/chat.log"}},
        {"two links to a folder outside the tree",
         {".outside/chat.log"},
         {{"first", ".outside"}, {"second", ".outside"}},
         {},
         {"first/chat.log"}},
        {"a link to a file in another listed folder",
         {"a/chat.log", "b/own.log"},
         {{"b/chat.log", "../a/chat.log"}},
         {},
         {"a/chat.log", "b/own.log"}},
        {"a hard link in another listed folder",
         {"a/chat.log", "b/own.log"},
         {},
         {{"b/copy.log", "a/chat.log"}},
         {"a/chat.log", "b/own.log"}},
        {"a link to a file met before the file itself",
         {"z/chat.log"},
         {{"a/chat.log", "../z/chat.log"}},
         {},
         {"a/chat.log"}},
        {"a skipped dot name does not hide the file's other name",
         {"b/chat.log"},
         {},
         {{"a/.chat.log", "b/chat.log"}},
         {"b/chat.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder dir;
        // Files come before links because a hard link can only be made to a file that exists.
        for (const std::string& f : c.Files)
            dir.Write(f, "x");
        for (const auto& [name, target] : c.Symlinks) {
            // A link may be the only entry of its folder, as with a/chat.log pointing to
            // ../z/chat.log, so the folder has to be made here.
            std::filesystem::create_directories(
                std::filesystem::path(dir.Path() + "/" + name).parent_path());
            ASSERT_EQ(::symlink(target.c_str(), (dir.Path() + "/" + name).c_str()), 0);
        }
        for (const auto& [name, existing] : c.HardLinks) {
            std::filesystem::create_directories(
                std::filesystem::path(dir.Path() + "/" + name).parent_path());
            ASSERT_EQ(
                ::link((dir.Path() + "/" + existing).c_str(), (dir.Path() + "/" + name).c_str()),
                0);
        }
        std::vector<std::string> list;
        std::vector<Problem> problems;
        SubDirSearch(dir.Path(), list, &problems);
        EXPECT_EQ(Relative(dir, list), c.Expected);
        // Leaving out a second name is normal and must not be reported.
        EXPECT_TRUE(problems.empty());
    }
}

TEST(ListingTest, VeryDeepTree) {
    TempFolder dir;
    std::string rel;
    // Three hundred levels make a relative path of 600 characters before the file name.
    for (int i = 0; i < 300; ++i)
        rel += "d/";
    dir.Write(rel + "bottom.log", "x");
    std::vector<std::string> list;
    SubDirSearch(dir.Path(), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], dir.Path() + "/" + rel + "bottom.log");
}

TEST(ListingTest, SingleFileTitles) {
    EXPECT_EQ(SingleFileSource("/var/log/chat.log").SourceTitle, "chat.log");
    EXPECT_EQ(SingleFileSource("/var/log/chat.log").TabCaption, "chat");
    EXPECT_EQ(SingleFileSource("/var/log/ab").TabCaption, "ab");
    // The root has no name after its last slash, so its caption is empty.
    EXPECT_EQ(FolderSource("/", false).TabCaption, "");
}

TEST(SampleLineTest, FirstLineOrNthNonEmptyLine) {
    TempFolder dir;
    using namespace std::string_literals;
    // The s suffix keeps the text whole past the \0 inside it. The literal is split after \x1A
    // because the f of fourth would otherwise be read as another hex digit.
    const std::string path = dir.Write("s.log",
                                       "\r\nfirst\tx\r\n\nsec\0ond\nthird\x1A"
                                       "fourth\n"s);
    std::string line;
    Problem error;
    // Number 0 means the very first line, even when it is empty once its line end is removed.
    ASSERT_EQ(ReadSampleLine(path, 0, line, error), FileStatus::Found);
    EXPECT_EQ(line, "");
    // From 1 on, empty lines do not count: first is number 0, sec 1 and third 2. The line is cut
    // at the zero byte, so ond is lost.
    ASSERT_EQ(ReadSampleLine(path, 1, line, error), FileStatus::Found);
    EXPECT_EQ(line, "sec");
    // The \x1A ends the text, so fourth is never returned, not even for number 9 below.
    ASSERT_EQ(ReadSampleLine(path, 2, line, error), FileStatus::Found);
    EXPECT_EQ(line, "third");
    // The file ends first: the last line read.
    ASSERT_EQ(ReadSampleLine(path, 9, line, error), FileStatus::Found);
    EXPECT_EQ(line, "third");
    EXPECT_EQ(ReadSampleLine(dir.Path() + "/none", 0, line, error), FileStatus::Missing);
}

}  // namespace
}  // namespace tallyrook
