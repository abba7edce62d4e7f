// The real tallyrook-search binary, end to end on small fixtures.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliRunner.h"
#include "TestSupport.h"

namespace tallyrook {
namespace {

// `count` numbered lines of one kind.
std::string ItemLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "2026-01-01\tITEM\tline " + std::to_string(i) + "\n";
    return lines;
}

using test::CliRun;
using test::RunCli;
using test::TempFolder;

const char kLog[] =
    "2026-01-01 10:00:00\tITEM\tname:Ann\tdrop\r\n"
    "2026-01-01 10:00:01\tCOIN\tname:Bob\t5\r\n"
    "2026-01-01 10:00:02\tITEM\tname:ann\tpick\r\n";

TEST(CliTest, PrintsVisibleTextsAndTellsTheRequestOnStandardError) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", kLog);
    for (const char* cache : {"memory", "disk"}) {
        const CliRun run = RunCli({"ITEM!pick", log, "--columns", "0,2", "--cache", cache});
        EXPECT_EQ(run.status, 0) << cache;
        EXPECT_EQ(run.out, "2026-01-01 10:00:00\tname:Ann\n") << cache;
        EXPECT_EQ(run.err,
                  "Searching records where may bee: \"ITEM\" exclude: \"pick\"\n"
                  "1 Lines in a.log found | using preset 1 (0) and search string\n");
    }
    EXPECT_EQ(dir.Names().size(), 1u) << "a temporary file was left behind";
}

TEST(CliTest, SortCaseAndCount) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", kLog);
    CliRun run = RunCli({"-i", "ann", log, "--sort", "3:desc", "--columns", "3"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\tpick\n\tdrop\n");
    EXPECT_NE(run.err.find("| sorted Descending by column 3 (drop)"), std::string::npos) << run.err;
    // A name taken from a field shorter than a name's width is shown without
    // the separator after the field.
    run = RunCli({"", log, "--sort", "1", "--columns", "1"});
    EXPECT_NE(run.err.find("| sorted Ascending by column 1 (ITEM)"), std::string::npos) << run.err;

    run = RunCli({"--count", "&name", log});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "3 Lines in a.log found | using preset 1 (0) and search string\n");
    EXPECT_EQ(run.err, "");
}

TEST(CliTest, ExitStatusOneWhenNothingIsKept) {
    TempFolder dir;
    const CliRun run = RunCli({"nothing", dir.Write("a.log", kLog)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
}

TEST(CliTest, FoldersAndTrees) {
    TempFolder dir;
    dir.Write("b.log", "two\n");
    dir.Write("a.log", "one\n");
    dir.Write("sub/c.log", "three\n");
    CliRun run = RunCli({"", dir.Path()});
    EXPECT_EQ(run.out, "one\ntwo\n");
    EXPECT_NE(run.err.find("2 Lines in " + dir.Path() + " (2files) found"), std::string::npos);
    run = RunCli({"", dir.Path(), "-r"});
    EXPECT_EQ(run.out, "one\ntwo\nthree\n");
}

TEST(CliTest, SeparatorOption) {
    TempFolder dir;
    const std::string log = dir.Write("a.csv", "a,b,c\n");
    EXPECT_EQ(RunCli({"", log, "--separator", ",", "--columns", "2"}).out, ",c\n");
    EXPECT_EQ(RunCli({"", log, "--separator", "none", "--columns", "0"}).out, "a,b,c\n");
    EXPECT_EQ(RunCli({"", log, "--separator", "none", "--columns", "1"}).out, "");
    EXPECT_EQ(RunCli({"", log, "--separator=,", "--columns=2"}).out, ",c\n");
}

// Usage errors end to end: the message and the hint on standard error, status
// 2, nothing printed. Every message of the parser is checked in-process
// (test_cli_options.cpp); a source that is not there is no usage error
// (test_cli_faults.cpp).
TEST(CliTest, UsageErrorsExitWithTwo) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", kLog);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "missing SEARCH-STRING and SOURCE"},
        // An on/off option never takes a value: `--recursive=no` must not recurse.
        {{"x", dir.Path(), "--recursive=no"}, "option '--recursive' takes no value"},
        {{"x", log, "--count-by", "2", "--sort", "1"},
         "--count-by cannot go with --sort: it prints values and their counts, not lines"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, "tallyrook-search: " + c.message +
                               "\ntallyrook-search: try 'tallyrook-search --help'\n");
        EXPECT_EQ(run.out, "");
    }
}

// A settings file whose selected preset shows columns 0 and 2, with a comma
// separator and case-insensitive search.
std::string CommaConfig() {
    std::string cfg =
        "//hand-made\r\nSelectedSet=4\r\nSeparator=,\r\nCaseSensitivity=0\r\n"
        "CacheType=0\r\nName4=CSV\r\nTab4_0=-1\r\nTab4_2=-1\r\n";
    return cfg;
}

TEST(CliTest, ConfigFileGivesPresetSeparatorAndCase) {
    TempFolder dir;
    const std::string cfg = dir.Write("my.cfg", CommaConfig());
    const std::string log = dir.Write("a.csv", "Ann,x,1\nbob,ANN,2\ncarl,y,3\n");
    CliRun run = RunCli({"--config", cfg, "ann", log});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Ann,1\nbob,2\n");
    EXPECT_NE(run.err.find("using preset 5 (CSV)"), std::string::npos) << run.err;
    // Options override the file.
    run = RunCli({"--config", cfg, "ann", log, "--case-sensitive", "--columns", "1"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 1);
    run = RunCli({"--config", cfg, "ANN", log, "--case-sensitive", "--columns", "1"});
    EXPECT_EQ(run.out, ",ANN\n");

    run = RunCli({"--config", dir.Path() + "/none.cfg", "x", log});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("none.cfg"), std::string::npos);
    const std::string bad = dir.Write("bad.cfg", "CacheType=disk\r\n");
    run = RunCli({"--config", bad, "x", log});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("CacheType"), std::string::npos);
}

// A search string typed in UTF-8 is turned into the code page of logs that
// are not UTF-8: Windows-1251 unless the settings file names another.
TEST(CliTest, SearchStringTakesTheCodePageOfTheLogs) {
    TempFolder dir;
    // "Привет" in each form, and a line of the log that holds it.
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";
    const struct {
        const char* what;
        std::string logText;
        std::string config;  // empty: no --config; preset 0 shows the whole line
        int status;
    } cases[] = {
        {"1251 log, first start", "1\t" + cp1251 + "\n", "", 0},
        {"1251 log, 1251 named", "1\t" + cp1251 + "\n", "CodePage=Windows-1251\r\nTab0_0=-1\r\n",
         0},
        {"KOI8-R log, KOI8-R named", "1\t" + koi8 + "\n", "CodePage=KOI8-R\r\nTab0_0=-1\r\n", 0},
        {"KOI8-R log, first start", "1\t" + koi8 + "\n", "", 1},
        {"1251 log, UTF-8 only", "1\t" + cp1251 + "\n", "CodePage=UTF-8\r\nTab0_0=-1\r\n", 1},
        {"UTF-8 log, KOI8-R named", "1\t" + utf8 + "\n", "CodePage=KOI8-R\r\nTab0_0=-1\r\n", 0},
        {"unknown code page", "1\t" + cp1251 + "\n", "CodePage=Latin-9\r\nTab0_0=-1\r\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = dir.Write("chat.log", c.logText);
        std::vector<std::string> args{utf8, log};
        if (!c.config.empty())
            args.insert(args.begin(), {"--config", dir.Write("my.cfg", c.config)});
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Lines are printed as the log holds them.
        EXPECT_EQ(run.out, c.status == 0 ? c.logText : "");
        if (c.status == 2) {
            EXPECT_NE(run.err.find("'Latin-9' is not a known code page"), std::string::npos)
                << run.err;
        }
    }
}

// TALLYROOK_THREADS is checked like --threads. An explicit --threads wins,
// and the environment is then not looked at.
TEST(CliTest, ThreadCountFromTheEnvironment) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", "ITEM one\nCOIN\nITEM two\n");
    for (const std::string bad : {"0", "-1", "257", "abc", "4x", "99999999999"}) {
        const std::string env = "TALLYROOK_THREADS=" + bad;
        CliRun run = RunCli({"ITEM", log}, {.env = {env}});
        EXPECT_EQ(run.status, 2) << env;
        EXPECT_NE(run.err.find("bad thread count '" + bad + "' in TALLYROOK_THREADS: use 1 to 256"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "") << env;

        run = RunCli({"ITEM", log, "--threads", "2"}, {.env = {env}});
        EXPECT_EQ(run.status, 0) << env << ": " << run.err;
        EXPECT_EQ(run.out, "ITEM one\nITEM two\n") << env;
    }
    // Empty means not set; the ends of the range are allowed.
    for (const std::string good : {"", "1", "256"}) {
        const CliRun run = RunCli({"ITEM", log}, {.env = {"TALLYROOK_THREADS=" + good}});
        EXPECT_EQ(run.status, 0) << "'" << good << "': " << run.err;
        EXPECT_EQ(run.out, "ITEM one\nITEM two\n") << "'" << good << "'";
    }
}

// `tallyrook-search '' f >> f` would read back its own output and make f grow
// as it is read. A source file that is standard output itself (the same file,
// by any name) is skipped with a message; the other files are still searched
// and the exit status is 2, as for a file that cannot be read.
TEST(CliTest, InputFileThatIsTheOutputIsSkipped) {
    TempFolder dir;
    const std::string other = dir.Write("other.log", "from other\n");
    const std::string out = dir.Path() + "/out.log";
    const std::string link = dir.Path() + "/link.log";
    test::ChildSetup appendToOut;
    appendToOut.output = out.c_str();
    appendToOut.appendOutput = true;
    for (const std::string& source : {out, link}) {
        dir.Write("out.log", "old\n");
        ::unlink(link.c_str());
        ASSERT_EQ(::link(out.c_str(), link.c_str()), 0);
        const CliRun run = RunCli({"", other, source}, appendToOut);
        EXPECT_EQ(run.status, 2) << source;
        EXPECT_NE(run.err.find("tallyrook-search: " + source + ": input file is also the output"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(test::ReadFile(out), "old\nfrom other\n") << source;
    }

    // In a folder: the listed file that is the output is skipped, the rest kept.
    TempFolder tree;
    tree.Write("a.log", "one\n");
    tree.Write("b.log", "two\n");
    const std::string listed = tree.Write("c.log", "old\n");
    tree.Write("d.log", "three\n");
    test::ChildSetup appendToListed;
    appendToListed.output = listed.c_str();
    appendToListed.appendOutput = true;
    const CliRun run = RunCli({"", tree.Path()}, appendToListed);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(listed + ": input file is also the output"), std::string::npos)
        << run.err;
    EXPECT_EQ(test::ReadFile(listed), "old\none\ntwo\nthree\n");
}

TEST(CliTest, HelpAndVersionGoToStandardOutput) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tallyrook-search", 0), 0u);
    // Alone, or with a search that would otherwise run.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"x", "no-such.log", "--version"}}) {
        const CliRun version = RunCli(args);
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, "tallyrook-search " TALLYROOK_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(CliTest, UnwritableTempFolderIsAnErrorWhenTheResultIsHeld) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", kLog);
    // Held until the scan ends, or kept for sorting: the lines go through a
    // temporary file, and a folder that takes none stops the run.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ITEM", log, "--no-stream"},
          std::vector<std::string>{"ITEM", log, "--sort", "1"}}) {
        const CliRun run = RunCli(args, {.env = {"TALLYROOK_TEMP_DIR=" + dir.Path() + "/missing"}});
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.err.find("Error 4294967295"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("missing/Temp0.txt"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(CliTest, StreamedResultNeedsNoTemporaryFile) {
    // Lines printed as they are found are not kept anywhere: a temporary
    // folder that takes no file does not fail the run.
    TempFolder dir;
    const std::string big = ItemLines(20000);
    const std::string log = dir.Write("big.log", big);
    const CliRun missing = RunCli({"ITEM", log, "--cache", "disk"},
                                  {.env = {"TALLYROOK_TEMP_DIR=" + dir.Path() + "/missing"}});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_TRUE(missing.out == big);
}

TEST(CliTest, ClosedOutputEndsTheRunQuietly) {
    TempFolder dir;
    const std::string big = ItemLines(200000);
    const std::string log = dir.Write("big.log", big);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string tempEnv = "TALLYROOK_TEMP_DIR=" + dir.Path();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        if (FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
        ::close(fds[0]);
        ::close(fds[1]);
        ::putenv(const_cast<char*>(tempEnv.c_str()));
        ::execl(TALLYROOK_SEARCH_BIN, TALLYROOK_SEARCH_BIN, "ITEM", log.c_str(), "--threads", "1",
                nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    // Read the first line, then go away, like `| head -1`.
    char c = 0;
    std::string first;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        first += c;
    ::close(fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    EXPECT_EQ(first, "2026-01-01\tITEM\tline 0");
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(dir.Names().size(), 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace tallyrook
