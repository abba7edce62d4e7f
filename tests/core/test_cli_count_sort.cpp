// tallyrook-search --count-by and --sort COL:num, end to end on small fixtures.

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "TestSupport.h"

namespace tallyrook {
namespace {

using test::CliRun;
using test::RunCli;
using test::TempFolder;

// Column 2 holds Ann twice, Bob twice, nothing twice (once empty, once
// missing) and ann once.
const char kLog[] =
    "2026-01-01\tITEM\tAnn\tdrop\r\n"
    "2026-01-01\tCOIN\tBob\r\n"
    "2026-01-02\tITEM\t\tpick\r\n"
    "2026-01-02\tKILL\r\n"
    "2026-01-03\tITEM\tBob\tdrop\n"
    "2026-01-03\tCOIN\tAnn\n"
    "2026-01-04\tITEM\tann\n";

struct CountCase {
    std::vector<std::string> args;  // after the search string and the file
    const char* search;
    const char* out;
    const char* summaryEnd;
};

TEST(CliCountByTest, PrintsValuesMostFrequentFirstTiesInFirstOrder) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", kLog);
    const CountCase cases[] = {
        {{"--count-by", "2"},
         "",
         "2\tAnn\n2\tBob\n2\t\n1\tann\n",
         "(Ann): 4 values, counts adding up to 7 Lines\n"},
        {{"--count-by=2", "--top", "2"},
         "",
         "2\tAnn\n2\tBob\n",
         ": 4 values, the first 2 shown, counts adding up to 7 Lines\n"},
        {{"--count-by", "2", "--top", "9"},
         "",
         "2\tAnn\n2\tBob\n2\t\n1\tann\n",
         ": 4 values, counts adding up to 7 Lines\n"},
        {{"--count-by", "2", "-i"},
         "ann",
         "2\tAnn\n1\tann\n",
         ": 2 values, counts adding up to 3 Lines\n"},
        {{"--count-by", "3", "--threads", "2", "--no-stream"},
         "&ITEM",
         "2\tdrop\n1\tpick\n1\t\n",
         "(drop): 3 values, counts adding up to 4 Lines\n"},
        {{"--count-by", "1", "--cache", "disk", "--threads", "1"},
         "!KILL",
         "4\tITEM\n2\tCOIN\n",
         "(ITEM): 2 values, counts adding up to 6 Lines\n"},
        {{"--count-by", "31"}, "COIN", "2\t\n", ": 1 value, counts adding up to 2 Lines\n"},
        // Without a separator the whole line is column 0.
        {{"--count-by", "0", "--separator", "none"},
         "KILL",
         "1\t2026-01-02\tKILL\n",
         "(): 1 value, counts adding up to 1 Lines\n"},
    };
    for (const CountCase& c : cases) {
        std::vector<std::string> args{c.search, log};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunCli(args);
        const std::string what = args.back() + " " + c.search;
        EXPECT_EQ(run.status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << what;
        const std::string end = c.summaryEnd;
        EXPECT_TRUE(run.err.size() >= end.size() &&
                    run.err.compare(run.err.size() - end.size(), end.size(), end) == 0)
            << what << ": " << run.err;
    }

    // The summary goes on from the search's own, naming the column as a sort does.
    const CliRun run = RunCli({"", log, "--count-by", "2"});
    EXPECT_EQ(
        run.err.rfind("Getting all records:\n"
                      "7 Lines in a.log found | using preset 1 (0) | counted by column 2 (Ann",
                      0),
        0u)
        << run.err;

    const CliRun none = RunCli({"nothing", log, "--count-by", "2"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("0 Lines in a.log found"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find(": 0 values, counts adding up to 0 Lines"), std::string::npos);

    const std::string csv = dir.Write("b.csv", "a,b\nc\nd,b,x\n");
    const CliRun comma = RunCli({"", csv, "--separator", ",", "--count-by", "1"});
    EXPECT_EQ(comma.out, "2\tb\n1\t\n");
    // The name of a short first column leaves out the separator after it.
    const CliRun first = RunCli({"", csv, "--separator", ",", "--count-by", "0"});
    EXPECT_NE(first.err.find("counted by column 0 (a): 3 values"), std::string::npos) << first.err;
}

// Column 1: numbers with signs, decimals, a label and equal values, keys
// that are not numbers in two letter cases, and a line without the column.
const char kNumbers[] =
    "a\t10\nb\t9\nc\t-2.5\nd\tabc\ne\tamount:3\nf\ng\t9.0\nh\tABC\ni\t+1\nj\t-0\nk\t0\n";

TEST(CliNumericSortTest, OrdersByValueWithOtherKeysLastAndStable) {
    TempFolder dir;
    const std::string log = dir.Write("n.log", kNumbers);
    struct Case {
        const char* sort;
        const char* out;
    };
    const Case cases[] = {
        {"1:num", "c\nj\nk\ni\ne\nb\ng\na\nf\nh\nd\n"},
        {"1:num:asc", "c\nj\nk\ni\ne\nb\ng\na\nf\nh\nd\n"},
        {"1:asc:num", "c\nj\nk\ni\ne\nb\ng\na\nf\nh\nd\n"},
        {"1:num:desc", "a\nb\ng\ne\ni\nj\nk\nc\nd\nh\nf\n"},
        {"1:desc:num", "a\nb\ng\ne\ni\nj\nk\nc\nd\nh\nf\n"},
        // The plain sort: text with a..z as A..Z, as before.
        {"1", "f\ni\nj\nc\nk\na\nb\ng\nd\nh\ne\n"},
    };
    for (const Case& c : cases) {
        for (const char* cache : {"memory", "disk"}) {
            const CliRun run =
                RunCli({"", log, "--sort", c.sort, "--columns", "0", "--cache", cache});
            EXPECT_EQ(run.status, 0) << c.sort << " " << cache << ": " << run.err;
            EXPECT_EQ(run.out, c.out) << c.sort << " " << cache;
            const bool numeric = std::string(c.sort).find("num") != std::string::npos;
            EXPECT_EQ(run.err.find("(10) as numbers\n") != std::string::npos, numeric) << run.err;
        }
    }
}

}  // namespace
}  // namespace tallyrook
