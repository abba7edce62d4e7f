// A tab's log source and the column names taken from it, as the open commands
// and the run's renaming leave the tab record.

#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "state/TabSource.h"

namespace tallyrook {
namespace {

using test::TempFolder;

std::string Name(const TProgramSettings& tab, int c) {
    return std::string(tab.ColumnNames[c].data(),
                       strnlen(tab.ColumnNames[c].data(), kColumnNameSize));
}

TEST(TabSourceTest, OpenedFolderAndFileFillTheRecord) {
    TempFolder dir;
    dir.Write("logs/a.log", "x\n");
    dir.Write("logs/b.log", "y\n");
    TProgramSettings tab;
    SetTabSource(tab, FolderSource(dir.Path() + "/logs", false));
    EXPECT_EQ(tab.Files.size(), 2u);
    EXPECT_EQ(tab.LastFileIndex, 1);
    EXPECT_EQ(tab.SourceTitle, dir.Path() + "/logs (2files)");
    EXPECT_EQ(tab.TabCaption, "logs");
    SetTabSource(tab, SingleFileSource(dir.Path() + "/logs/a.log"));
    EXPECT_EQ(tab.Files, std::vector<std::string>{dir.Path() + "/logs/a.log"});
    EXPECT_EQ(tab.LastFileIndex, 0);
    EXPECT_EQ(tab.SourceTitle, "a.log");
    EXPECT_EQ(tab.TabCaption, "a.lo");
}

TEST(TabSourceTest, ColumnNamesFromTheSampleLine) {
    TempFolder dir;
    const std::string path =
        dir.Write("a.log", "2020-01-31 10:00:00\tname:Ann\tcount:5\n\nx\ty\tz\tabcdefgh\n");
    TProgramSettings tab;
    Problem problem;
    ASSERT_EQ(GetColNames(tab, path, 0, '\t', problem), ColNamesResult::Named);
    EXPECT_EQ(Name(tab, 0), "2020-0");
    EXPECT_EQ(Name(tab, 1), "name");
    EXPECT_EQ(Name(tab, 2), "count");
    EXPECT_EQ(tab.MaxColumn, 2);
    // Line n > 0: the (n+1)-th non-empty line.
    ASSERT_EQ(GetColNames(tab, path, 1, '\t', problem), ColNamesResult::Named);
    EXPECT_EQ(Name(tab, 3), "abcde");
    EXPECT_EQ(tab.MaxColumn, 3);
}

TEST(TabSourceTest, NoSeparatorOrNoFileLeavesWhatTheRulesSay) {
    TempFolder dir;
    const std::string path = dir.Write("a.log", "a\tb\n");
    TProgramSettings tab;
    Problem problem;
    ASSERT_EQ(GetColNames(tab, path, 0, '\t', problem), ColNamesResult::Named);
    // No separator: names and MaxColumn stay.
    EXPECT_EQ(GetColNames(tab, path, 0, 0, problem), ColNamesResult::Unchanged);
    EXPECT_EQ(Name(tab, 0), "a\t");
    EXPECT_EQ(tab.MaxColumn, 1);
    // A missing file clears the names and keeps MaxColumn.
    EXPECT_EQ(GetColNames(tab, dir.Path() + "/gone.log", 0, '\t', problem),
              ColNamesResult::Cleared);
    EXPECT_EQ(Name(tab, 0), "");
    EXPECT_EQ(tab.MaxColumn, 1);
    // A folder is no log file: a problem, the names stay cleared.
    ASSERT_EQ(GetColNames(tab, path, 0, '\t', problem), ColNamesResult::Named);
    EXPECT_EQ(GetColNames(tab, dir.Path(), 0, '\t', problem), ColNamesResult::Failed);
    EXPECT_EQ(problem.Kind, ProblemKind::NotRegular);
    EXPECT_EQ(Name(tab, 0), "");
}

}  // namespace
}  // namespace tallyrook
