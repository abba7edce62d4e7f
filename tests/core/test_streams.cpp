// Streams (standard input, compressed files) hand their kept lines on as they
// are found: a live pipe's lines are printed while it stays open, and a long
// stream takes bounded memory.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "CliRunner.h"
#include "Compress.h"
#include "TestSupport.h"

namespace tallyrook {
namespace {

using test::CliRun;
using test::RunCli;
using test::TempFolder;

#if defined(__SANITIZE_ADDRESS__)
// Shadow memory and quarantine make a peak meaningless, and an address-space
// limit stops the sanitizer's own start.
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

// Reads what the child printed until `want` is among it or `seconds` pass.
std::string ReadUntil(int fd, const std::string& want, int seconds) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (got.find(want) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST(StreamOutputTest, ALivePipesLinesArePrintedWhileItStaysOpen) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        std::freopen("/dev/null", "w", stderr);
        test::ExecSearch({"Frost", "-"});
    }
    ::close(in[0]);
    ::close(out[1]);
    const std::string first = "Frost 1\nother line\n";
    ASSERT_EQ(::write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The input stays open: the line must come anyway.
    EXPECT_EQ(ReadUntil(out[0], "Frost 1\n", 5), "Frost 1\n");
    const std::string second = "Frost 2\n";
    ASSERT_EQ(::write(in[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
    EXPECT_EQ(ReadUntil(out[0], "Frost 2\n", 5), "Frost 2\n");
    ::close(in[1]);
    EXPECT_EQ(ReadUntil(out[0], "never", 5), "");
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Every line kept: the run's memory must not grow with what it prints. The
// fixtures are written to files and dropped before the runs: a child counts
// the memory it was forked with.
TEST(StreamOutputTest, AStreamPrintedWholeTakesBoundedMemory) {
    TempFolder dir;
    std::string gz, zst, plain;
    {
        std::string text;
        const size_t kBytes = size_t{128} << 20;
        text.reserve(kBytes + 100);
        for (unsigned i = 0; text.size() < kBytes; ++i)
            text += "2026-01-01 10:00:00\tITEM\tname:Player" + std::to_string(i % 5000) +
                    "\titem:Frost Belt " + std::to_string(i) + "\n";
        plain = dir.Write("big.txt", text);
        gz = dir.Write("big.log.gz", test::Gzip(text, 1));
        zst = dir.Write("big.log.zst", test::Zstd(text, 1));
    }
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool input;
    } cases[] = {
        {"gzip file", {"", gz}, false},
        {"zstd file", {"", zst}, false},
        {"gzip file, lines kept to print after the summary", {"", gz, "--no-stream"}, false},
        {"standard input", {"", "-"}, true},
        {"gzip file then standard input, two threads", {"", gz, "-", "--threads", "2"}, true},
    };
    for (const auto& c : cases) {
        test::ChildSetup setup;
        setup.output = "/dev/null";
        if (c.input) setup.inputFile = plain.c_str();
        const CliRun run = RunCli(c.args, setup);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
        // Half the 128 MiB printed (it took all of it before).
        if (kMemoryMeasured) {
            EXPECT_LT(run.maxRssKb, 64 * 1024) << c.what;
        }
    }
    // And every line is printed, in order.
    const std::string copy = dir.Write("copy.txt", "");
    test::ChildSetup setup;
    setup.output = copy.c_str();
    setup.inputFile = plain.c_str();
    EXPECT_EQ(RunCli({"", gz, "-", "--threads", "2"}, setup).status, 0);
    const std::string text = test::ReadFile(plain);
    EXPECT_TRUE(test::ReadFile(copy) == text + text);
}

// Memory that runs out anyway (a sort's keys under a tight `ulimit -v`) ends
// the run with a message and exit 2, its temporary file removed; it used to
// abort and leave the file behind.
TEST(StreamOutputTest, RunningOutOfMemoryEndsTheRunCleanly) {
    if (!kMemoryMeasured) GTEST_SKIP() << "an address-space limit stops the sanitizer's start";
    std::string text;
    for (unsigned i = 0; text.size() < (size_t{96} << 20); ++i)
        text += "2026-01-01\tCOIN\tname:Player" + std::to_string(i) + "\tgave 5\n";
    TempFolder temp;
    test::ChildSetup setup;
    setup.output = "/dev/null";
    setup.input = text;
    setup.env = {"TALLYROOK_TEMP_DIR=" + temp.Path()};
    setup.addressSpaceLimit = rlim_t{48} << 20;
    const CliRun run = RunCli({"", "-", "--cache", "disk", "--sort", "2"}, setup);
    // A leaner sort may fit; it must never crash or leave a file.
    if (run.status != 0) {
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(temp.Names().empty());
}

}  // namespace
}  // namespace tallyrook
