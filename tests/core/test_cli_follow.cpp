// tallyrook-search --follow, run as a child process on a folder that the test
// changes: what is printed after each change, read with a deadline.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "CliRunner.h"
#include "Compress.h"
#include "TestSupport.h"
#include "base/CodePages.h"

namespace tallyrook {
namespace {

using Clock = std::chrono::steady_clock;
using test::TempFolder;

// Time allowed for a change to show; far more than the one-second poll.
constexpr auto kDeadline = std::chrono::seconds(5);

class FollowingChild {
  public:
    // outputPipe: standard output is a pipe that the test reads (ReadOutput)
    // and may close; else a file (OutputWhen).
    explicit FollowingChild(const std::vector<std::string>& args, bool outputPipe = false) {
        outPath_ = io_.Path() + "/out";
        errPath_ = io_.Path() + "/err";
        int fds[2] = {-1, -1};
        if (outputPipe && ::pipe(fds) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (outputPipe) {
                ::dup2(fds[1], STDOUT_FILENO);
                ::close(fds[0]);
                ::close(fds[1]);
            } else if (!std::freopen(outPath_.c_str(), "w", stdout)) {
                ::_exit(127);
            }
            if (!std::freopen(errPath_.c_str(), "w", stderr)) ::_exit(127);
            test::ExecSearch(args);
        }
        if (outputPipe) {
            ::close(fds[1]);
            pipe_ = fds[0];
        }
    }
    ~FollowingChild() {
        ClosePipe();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until the output is `expected`; the output as it stands when
    // the deadline passes, or as soon as it has gone past `expected`.
    std::string OutputWhen(const std::string& expected) const {
        const auto end = Clock::now() + kDeadline;
        std::string out;
        while (Clock::now() < end) {
            out = test::ReadFile(outPath_);
            if (out.size() >= expected.size()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A line more than expected shows as soon as it comes.
        return out;
    }
    // With outputPipe: reads until `size` bytes came, the pipe ended or the
    // deadline passed.
    std::string ReadOutput(size_t size) {
        std::string out;
        const auto end = Clock::now() + kDeadline;
        while (out.size() < size && Clock::now() < end) {
            pollfd p{pipe_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(pipe_, buffer, std::min(sizeof buffer, size - out.size()));
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    // The reader goes away, as head does when it has its lines.
    void ClosePipe() {
        if (pipe_ >= 0) ::close(pipe_);
        pipe_ = -1;
    }
    std::string Errors() const { return test::ReadFile(errPath_); }

    // The exit status once the child ends (-1: it did not end in time).
    int Exit() {
        const auto end = Clock::now() + kDeadline;
        while (Clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // Sends the signal and returns the exit status.
    int Stop(int sig) {
        ::kill(pid_, sig);
        return Exit();
    }

  private:
    TempFolder io_;
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    int pipe_ = -1;
};

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(CliFollowTest, PrintsKeptLinesAsTheLogsChange) {
    TempFolder dir;
    const std::string a = dir.Write("a.log", "ITEM 1\nCOIN 2\n");
    const std::string m = dir.Write("m.log", "");
    FollowingChild child({"--follow", "ITEM", dir.Path()});
    std::string expected = "ITEM 1\n";
    ASSERT_EQ(child.OutputWhen(expected), expected) << child.Errors();

    const struct {
        const char* what;
        std::function<void()> change;
        std::string printed;
    } steps[] = {
        {"append", [&] { Append(a, "COIN 3\nITEM 4\n"); }, "ITEM 4\n"},
        // The half line is not printed before its end comes: the marker,
        // written after it, is printed alone.
        {"half a line", [&] { Append(a, "ITEM 5 ha"), Append(m, "ITEM m\n"); }, "ITEM m\n"},
        {"its end", [&] { Append(a, "lf\nITEM 6\n"); }, "ITEM 5 half\nITEM 6\n"},
        {"renamed, a line more in it",
         [&] {
             ASSERT_EQ(::rename(a.c_str(), (a + ".1").c_str()), 0);
             Append(a + ".1", "ITEM 7 into the old file\n");
         },
         "ITEM 7 into the old file\n"},
        {"made anew under the name", [&] { dir.Write("a.log", "ITEM 8 new file\n"); },
         "ITEM 8 new file\n"},
        {"truncated",
         [&] {
             dir.Write("a.log", "");
             Append(a, "ITEM 9\n");
         },
         "ITEM 9\n"},
        {"new file", [&] { dir.Write("b.log", "COIN 10\nITEM 11\n"); }, "ITEM 11\n"},
        {"a line in the rotated file", [&] { Append(a + ".1", "ITEM 12\n"); }, "ITEM 12\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        expected += step.printed;
        ASSERT_EQ(child.OutputWhen(expected), expected) << child.Errors();
    }
    EXPECT_EQ(child.Stop(SIGINT), 0);
    // One summary line, printed at the end: it counts what was found while
    // following as well as the search's line.
    const std::string errors = child.Errors();
    EXPECT_NE(errors.find("\n10 Lines in"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Lines in"), errors.rfind("Lines in")) << errors;
}

// The reader of the output goes away (`| head -2`) while the logs are quiet:
// the follow ends without waiting for a line to fail to print, with the
// status of a search whose reader left.
TEST(CliFollowTest, EndsWhenTheReaderLeavesWhileNothingComes) {
    TempFolder dir;
    const std::string log = dir.Write("g.log", "Frost 1\nx\nFrost 2\n");
    FollowingChild child({"-f", "Frost", log}, true);
    ASSERT_EQ(child.ReadOutput(16), "Frost 1\nFrost 2\n") << child.Errors();
    child.ClosePipe();
    EXPECT_EQ(child.Exit(), 0) << child.Errors();
    // No summary: the run was stopped by its reader, as a search is.
    EXPECT_EQ(child.Errors().find("Lines in"), std::string::npos) << child.Errors();
}

// -E with --follow: appended lines of a Windows-1251 log print as UTF-8, and
// SIGTERM ends the run as Ctrl-C does.
TEST(CliFollowTest, AppendedLinesInTheFilesCodePage) {
    TempFolder dir;
    const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
    std::string cp;
    ASSERT_TRUE(EncodeUtf32(CodePageId::Windows1251, DecodeUtf32(CodePageId::Utf8, hello), cp));
    const std::string log = dir.Write("a.log", "1\t" + cp + "\n");
    FollowingChild child({"-E", "auto", "-f", hello, log});
    std::string expected = "1\t" + hello + "\n";
    ASSERT_EQ(child.OutputWhen(expected), expected) << child.Errors();
    Append(log, "2\tnone\n3\t" + cp + "!\n");
    expected += "3\t" + hello + "!\n";
    ASSERT_EQ(child.OutputWhen(expected), expected) << child.Errors();
    EXPECT_EQ(child.Stop(SIGTERM), 0);
}

// A compressed file is searched, never followed: a rotation that compresses
// a log adds an archive whose bytes are not lines, and appending to one
// prints nothing either.
TEST(CliFollowTest, CompressedFilesAreSearchedNotFollowed) {
    TempFolder dir;
    const std::string archive = dir.Write("a.log.1.gz", test::Gzip("ITEM old\n"));
    FollowingChild child({"--follow", "", dir.Path()});
    std::string expected = "ITEM old\n";
    ASSERT_EQ(child.OutputWhen(expected), expected) << child.Errors();
    // Read as lines, each of these would print one.
    dir.Write("a.log.2.gz", test::Gzip("ITEM rotated\n") + "\n");
    Append(archive, "appended line\n");
    // A plain line written after both shows that they were looked at.
    dir.Write("m.log", "marker\n");
    expected += "marker\n";
    EXPECT_EQ(child.OutputWhen(expected), expected) << child.Errors();
    EXPECT_EQ(child.Stop(SIGINT), 0);
}

TEST(CliFollowTest, CannotGoWithSortOrCounts) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", "ITEM\n");
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--sort", "0"}, {"--count"}, {"--count-by", "1"}}) {
        std::vector<std::string> args{"-f", "ITEM", log};
        args.insert(args.end(), extra.begin(), extra.end());
        const test::CliRun run = test::RunCli(args);
        EXPECT_EQ(run.status, 2) << extra[0];
        EXPECT_NE(run.err.find("--follow cannot go with " + extra[0]), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(test::RunCli({"--follow=yes", "ITEM", log}).status, 2);
}

}  // namespace
}  // namespace tallyrook
