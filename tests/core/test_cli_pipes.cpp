// Pipes as sources of the command line: a FIFO, /dev/fd/N of a pipe (what
// <(command) gives) and /dev/stdin are read as streams, like "-": once,
// decompressed when compressed, the first line naming the columns. A closed
// standard input is an error. --follow reads a pipe to its end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "CliRunner.h"
#include "Compress.h"
#include "TestSupport.h"

namespace tallyrook {
namespace {

using test::ChildSetup;
using test::CliRun;
using test::RunCli;
using test::RunningCli;
using test::TempFolder;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Opens the FIFO for writing once a reader has it open; -1 when no reader
// came within a generous limit (a reader that never opens it).
int OpenForWriting(const std::string& fifo) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, 0);  // the writes may wait for the reader
            return fd;
        }
        if (errno != ENXIO) return -1;  // ENXIO: no reader yet
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

void WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0) << std::strerror(errno);
        done += static_cast<size_t>(n);
    }
}

struct Fifo {
    explicit Fifo(const std::string& path) : Path(path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    }
    ~Fifo() { ::unlink(Path.c_str()); }
    const std::string Path;
};

const std::string kLog = "time\tkind\tname\n1\tITEM\tAnn\n2\tCOIN\tBob\n3\tITEM\tCid\n";

// The program opens the FIFO before a writer comes and waits for it, reads
// it once however often it is named, and takes its first line for the
// column names; the writer is never left waiting.
TEST(PipeSourceTest, FifoIsReadAsAStream) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain", kLog},
        {"gzip", test::Gzip(kLog)},
        {"pzstd", test::ZstdSkippable(std::string(4, '\0')) + test::Zstd(kLog)},
    };
    TempFolder dir;
    const std::string file = dir.Write("z.log", "4\tITEM\tDan\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fifo fifo(dir.Path() + "/pipe");
        RunningCli child({"ITEM", fifo.Path, file, fifo.Path, "--sort", "2"});
        const int writer = OpenForWriting(fifo.Path);
        ASSERT_GE(writer, 0) << "the FIFO was never opened: " << child.Err();
        // Its bytes come in two writes, the second after the program waited.
        WriteAll(writer, c.bytes.substr(0, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteAll(writer, c.bytes.substr(5));
        ::close(writer);
        ASSERT_EQ(child.Wait(), 0) << child.Err();
        EXPECT_EQ(child.Out(), "1\tITEM\tAnn\n3\tITEM\tCid\n4\tITEM\tDan\n");
        EXPECT_TRUE(Has(child.Err(),
                        "3 Lines in pipe; z.log found | using preset 1 (0) and "
                        "search string | sorted Ascending by column 2 (name)"))
            << child.Err();
    }
}

TEST(PipeSourceTest, PipeByDescriptorAndStandardInputByName) {
    TempFolder dir;
    const std::string file = dir.Write("a.log", "file line\n");
    // /dev/fd/N of a pipe the program inherits, as <(command) gives it.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    WriteAll(p[1], test::Gzip("piped line\nother\n"));
    ::close(p[1]);
    CliRun run = RunCli({"line", "/dev/fd/" + std::to_string(p[0]), file});
    ::close(p[0]);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "piped line\nfile line\n");

    // /dev/stdin and /dev/fd/0 are standard input: read once with "-".
    ChildSetup setup;
    setup.input = "input line\n";
    for (const char* name : {"/dev/stdin", "/dev/fd/0"}) {
        run = RunCli({"line", name, file, "-", name, "--label", "game"}, setup);
        EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
        EXPECT_EQ(run.out, "input line\nfile line\n") << name;
        EXPECT_TRUE(Has(run.err, "2 Lines in game; a.log found")) << run.err;
    }
}

TEST(PipeSourceTest, ClosedStandardInputIsAnError) {
    TempFolder dir;
    const std::string file = dir.Write("a.log", "file line\n");
    ChildSetup closed;
    closed.closed = STDIN_FILENO;
    const CliRun run = RunCli({"line", "-", file}, closed);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "tallyrook-search: Cannot read -: Bad file descriptor\n")) << run.err;
    EXPECT_EQ(run.out, "file line\n");
}

// A pipe cannot be followed: it is read until its writers close it, and a
// run with nothing else to follow then ends with the status of its search.
TEST(PipeSourceTest, FollowReadsAPipeToItsEnd) {
    TempFolder dir;
    for (const char* term : {"ITEM", "none"}) {
        const Fifo fifo(dir.Path() + "/pipe");
        RunningCli child({"--follow", term, fifo.Path});
        const int writer = OpenForWriting(fifo.Path);
        ASSERT_GE(writer, 0) << child.Err();
        WriteAll(writer, kLog);
        ::close(writer);
        EXPECT_EQ(child.Wait(), term == std::string("ITEM") ? 0 : 1) << child.Err();
        EXPECT_EQ(child.Out(), term == std::string("ITEM") ? "1\tITEM\tAnn\n3\tITEM\tCid\n" : "");
        EXPECT_TRUE(Has(child.Err(), "tallyrook-search: " + fifo.Path +
                                         " is read as a stream until its writers close it: it "
                                         "is not followed\n"))
            << child.Err();
    }
    ChildSetup setup;
    setup.input = kLog;
    const CliRun run = RunCli({"--follow", "ITEM", "-"}, setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\tITEM\tAnn\n3\tITEM\tCid\n");
}

// Beside a followed file, a pipe that waits for its writer, or for the
// bytes of a silent one, does not hold the run when a signal ends it.
TEST(PipeSourceTest, SignalEndsAFollowWhileAPipeWaits) {
    TempFolder dir;
    const std::string file = dir.Write("a.log", "ITEM in the file\n");
    const Fifo fifo(dir.Path() + "/pipe");
    for (bool withWriter : {false, true}) {
        SCOPED_TRACE(withWriter ? "a silent writer" : "no writer");
        RunningCli child({"--follow", "ITEM", file, fifo.Path});
        int writer = -1;
        if (withWriter) {
            writer = OpenForWriting(fifo.Path);  // once the scan has opened it
            ASSERT_GE(writer, 0) << child.Err();
        } else {
            // The file comes first: once its line is out, the scan is at the pipe.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (child.Out().empty() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(child.Out(), "ITEM in the file\n") << child.Err();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        child.Signal(SIGINT);
        EXPECT_EQ(child.Wait(), 0) << child.Err();
        if (writer >= 0) ::close(writer);
    }
}

}  // namespace
}  // namespace tallyrook
