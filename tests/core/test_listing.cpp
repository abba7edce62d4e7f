// Folder listings of the log sources and the titles they give.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TestSupport.h"
#include "sources/FolderListing.h"
#include "sources/SampleLine.h"

namespace tallyrook {
namespace {

using test::TempFolder;

std::vector<std::string> Relative(const TempFolder& dir, const std::vector<std::string>& paths) {
    std::vector<std::string> out;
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

    const auto files = FileSearch(dir.Path() + "/");
    EXPECT_EQ(Relative(dir, files),
              (std::vector<std::string>{".log", "a.log", "b.log", "link.log"}));

    const SourceInfo info = FolderSource(dir.Path(), false);
    EXPECT_EQ(info.LastFileIndex, 3);
    EXPECT_EQ(info.SourceTitle, dir.Path() + " (4files)");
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
    SubDirSearch(dir.Path(), list);
    EXPECT_EQ(Relative(dir, list),
              (std::vector<std::string>{"a.log", "m/deep/two.log", "m/one.log", "z.log"}));
}

TEST(ListingTest, TopFolderWithOnlySubFolders) {
    TempFolder dir;
    dir.Write("x/1.log", "first line\n");
    dir.Write("y/2.log", "x");
    const SourceInfo info = FolderSource(dir.Path(), true);
    ASSERT_EQ(info.Files.size(), 2u);
    EXPECT_EQ(info.Files[0], dir.Path() + "/x/1.log");
    EXPECT_EQ(info.SourceTitle, dir.Path() + " (2files)");
}

TEST(ListingTest, EmptyAndUnlistableFolders) {
    TempFolder dir;
    const SourceInfo empty = FolderSource(dir.Path(), false);
    EXPECT_TRUE(empty.Files.empty());
    EXPECT_EQ(empty.LastFileIndex, -1);
    EXPECT_EQ(empty.SourceTitle, dir.Path() + " (0files)");

    std::vector<ListingProblem> problems;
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

    std::vector<ListingProblem> problems;
    EXPECT_EQ(Relative(dir, FileSearch(dir.Path() + "/", &problems)),
              (std::vector<std::string>{"a.log"}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Path, dir.Path() + "/self.log");
    EXPECT_EQ(problems[0].Reason, std::strerror(ELOOP));

    problems.clear();
    std::vector<std::string> list;
    SubDirSearch(dir.Path(), list, &problems);
    EXPECT_EQ(Relative(dir, list), (std::vector<std::string>{"a.log", "sub/b.log"}));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Path, dir.Path() + "/self.log");
    EXPECT_EQ(problems[1].Path, dir.Path() + "/sub/loop.log");
}

TEST(ListingTest, VeryDeepTree) {
    TempFolder dir;
    std::string rel;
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
    EXPECT_EQ(FolderSource("/", false).TabCaption, "");
}

TEST(SampleLineTest, FirstLineOrNthNonEmptyLine) {
    TempFolder dir;
    using namespace std::string_literals;
    const std::string path = dir.Write("s.log",
                                       "\r\nfirst\tx\r\n\nsec\0ond\nthird\x1A"
                                       "fourth\n"s);
    std::string line;
    Problem error;
    ASSERT_EQ(ReadSampleLine(path, 0, line, error), SampleStatus::Read);
    EXPECT_EQ(line, "");
    ASSERT_EQ(ReadSampleLine(path, 1, line, error), SampleStatus::Read);
    EXPECT_EQ(line, "sec");
    ASSERT_EQ(ReadSampleLine(path, 2, line, error), SampleStatus::Read);
    EXPECT_EQ(line, "third");
    // The file ends first: the last line read.
    ASSERT_EQ(ReadSampleLine(path, 9, line, error), SampleStatus::Read);
    EXPECT_EQ(line, "third");
    EXPECT_EQ(ReadSampleLine(dir.Path() + "/none", 0, line, error), SampleStatus::Missing);
}

}  // namespace
}  // namespace tallyrook
