// The index on the command line: --index makes it, a search reads it and
// says so with --index-stats, --no-index leaves it alone, and the options
// that cannot go with --index are usage errors.

#include <gtest/gtest.h>

#include <string>

#include "CliRunner.h"

namespace tallyrook {
namespace {

using test::CliRun;
using test::RunCli;
using test::TempFolder;

// 5 MiB of lines, a name only in the last of them.
std::string BigLog() {
    std::string log;
    for (int i = 0; log.size() < (size_t{5} << 20); ++i)
        log += "2026-03-14 10:00:00\tITEM\tpick\tfiller line " + std::to_string(i) + "\n";
    return log + "2026-03-14 11:00:00\tCHAT\tZebulon says hi\n";
}

TEST(CliIndexTest, IndexThenSearchThroughIt) {
    TempFolder dir;
    const std::string log = dir.Write("big.log", BigLog());
    dir.Write("small.log", "2026-03-14 10:00:00\tCHAT\tZebulon too\n");

    const CliRun made = RunCli({"--index", dir.Path()});
    EXPECT_EQ(made.status, 0) << made.err;
    // The build tree's index folder serves every test: a log of these same
    // bytes that another test left under this inode is found up to date.
    EXPECT_TRUE(made.err.find("Indexed 1 file") != std::string::npos ||
                made.err.find("; 1 up to date") != std::string::npos)
        << made.err;
    EXPECT_NE(made.err.find("1 too small to index"), std::string::npos) << made.err;
    EXPECT_TRUE(made.out.empty());

    const CliRun again = RunCli({"--index", log});
    EXPECT_NE(again.err.find("1 up to date"), std::string::npos) << again.err;

    const CliRun found = RunCli({"--index-stats", "Zebulon", dir.Path()});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(
        found.out,
        "2026-03-14 11:00:00\tCHAT\tZebulon says hi\n2026-03-14 10:00:00\tCHAT\tZebulon too\n");
    EXPECT_NE(found.err.find("Index: 1 file read through an index, 5 of 6 spans skipped"),
              std::string::npos)
        << found.err;

    const CliRun plain = RunCli({"--no-index", "--index-stats", "Zebulon", dir.Path()});
    EXPECT_EQ(plain.out, found.out);
    EXPECT_NE(plain.err.find("Index: 0 files read through an index"), std::string::npos)
        << plain.err;
}

// Sequences that once ended --index with an abort: each runs to its end, and
// a search through the index prints what one reading every byte prints.
TEST(CliIndexTest, IndexingAgainNeverAbortsAndNeverChangesAnAnswer) {
    const struct {
        const char* Name;
        std::string Log;
        std::string Appended;  // after the first --index
    } cases[] = {
        {"appended to after --index", BigLog(), "2026-03-14 12:00:00\tCHAT\tZebulon again\n"},
        {"a byte 1A, --index twice", BigLog() + "\x1A" + "2026-03-14 12:00:00\tZebulon hid\n", ""},
        {"a last line without a LF", BigLog() + "2026-03-14 12:00:00\tZebulon", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder dir;
        const std::string log = dir.Write("big.log", c.Log);
        const CliRun first = RunCli({"--index", log});
        EXPECT_EQ(first.status, 0) << first.err;
        if (!c.Appended.empty()) dir.Write("big.log", c.Log + c.Appended);
        const CliRun second = RunCli({"--index", log});
        EXPECT_EQ(second.status, 0) << second.err;
        const CliRun indexed = RunCli({"--index-stats", "Zebulon", log});
        const CliRun plain = RunCli({"--no-index", "Zebulon", log});
        EXPECT_EQ(indexed.out, plain.out);
        EXPECT_EQ(indexed.status, plain.status);
        EXPECT_NE(indexed.err.find("Index: 1 file read through an index"), std::string::npos)
            << c.Name << "\n"
            << first.err << second.err << indexed.err;
    }
}

TEST(CliIndexTest, UsageErrors) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", "x\n");
    const struct {
        std::vector<std::string> Args;
        const char* Message;
    } cases[] = {
        {{"--index"}, "missing SOURCE"},
        {{"--index", "--no-index", log}, "--index cannot go with --no-index"},
        {{"--index", "-f", log}, "--index cannot go with --follow"},
        {{"--index", dir.Path() + "/none"}, "none"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.Args);
        EXPECT_EQ(run.status, 2) << c.Message;
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace tallyrook
