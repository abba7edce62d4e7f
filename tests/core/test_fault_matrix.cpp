// The command-line search and the run under bad input and faults: files that
// cannot be read or change during the scan, odd contents, special entries,
// deep and wide trees, a temporary folder that takes no file or runs full,
// huge search strings and bad option values. Every case must end without a
// crash or a hang, print exactly the lines the files hold, name the file and
// the reason of every problem, and exit with 0 (found), 1 (none) or 2 (error).
// The cases too big for a unit test are in scripts/fault_matrix.sh.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <utility>

#include "CliRunner.h"
#include "LineRules.h"
#include "TestSupport.h"
#include "engine/SearchRun.h"

namespace tallyrook {
namespace {

using test::ChildSetup;
using test::CliRun;
using test::ReadFile;
using test::RecordingHost;
using test::RunCli;
using test::TempFolder;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What the search prints for a file with every column shown and no
// separator: the non-empty texts of the reading rules, each ended by LF.
std::string ExpectedOutput(const std::string& bytes) {
    std::string out;
    for (const std::string& text : test::NaiveLines(bytes))
        if (!text.empty()) out += text + "\n";
    return out;
}

// Lines of the form "<prefix> <n>", each ended by LF.
std::string NumberedLines(const std::string& prefix, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += prefix + " " + std::to_string(i) + "\n";
    return s;
}

// ---- Files that cannot be read ----

TEST(FaultMatrixTest, FileWithoutReadRightIsNamedAndSkipped) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files of any mode; ReadErrorIsNamedAndTheRunGoesOn covers it";
    TempFolder dir;
    dir.Write("good.log", "good line\n");
    const std::string locked = dir.Write("locked.log", "secret line\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

    CliRun run = RunCli({"line", locked});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "Cannot open " + locked + ": Permission denied")) << run.err;
    EXPECT_EQ(run.out, "");

    run = RunCli({"line", dir.Path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "Cannot open " + locked + ": Permission denied")) << run.err;
    EXPECT_EQ(run.out, "good line\n");
}

TEST(FaultMatrixTest, ReadErrorIsNamedAndTheRunGoesOn) {
    // /proc/self/mem is a regular file whose first page cannot be read: the
    // read fails with an input/output error, for root too.
    TempFolder dir;
    dir.Write("a.log", "first line\n");
    dir.Write("c.log", "last line\n");
    const std::string bad = dir.Path() + "/b.log";
    ASSERT_EQ(::symlink("/proc/self/mem", bad.c_str()), 0);
    for (const char* cache : {"memory", "disk"}) {
        CliRun run =
            RunCli({"line", dir.Path(), "--cache", cache}, {{"TALLYROOK_TEMP_DIR=" + dir.Path()}});
        EXPECT_EQ(run.status, 2) << cache;
        EXPECT_TRUE(Has(run.err, "Cannot read " + bad + ": Input/output error")) << run.err;
        EXPECT_EQ(run.out, "first line\nlast line\n") << cache;
    }
    const CliRun run = RunCli({"line", bad});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "Cannot read " + bad + ": Input/output error")) << run.err;
    EXPECT_EQ(dir.Names().size(), 3u) << "a temporary file was left behind";
}

TEST(FaultMatrixTest, FolderThatCannotBeListedInsideATree) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists folders of any mode; PathsTooLongToOpenAreNamed covers it";
    TempFolder dir;
    dir.Write("a.log", "top line\n");
    dir.Write("closed/b.log", "hidden line\n");
    dir.Write("open/c.log", "open line\n");
    const std::string closed = dir.Path() + "/closed";
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    const CliRun run = RunCli({"line", dir.Path(), "-r"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "Cannot list " + closed + ": Permission denied")) << run.err;
    EXPECT_EQ(run.out, "top line\nopen line\n");
}

// ---- Files that change between the listing and the scan ----
// (Files that change while they are read: scripts/fault_matrix.sh.)

TEST(FaultMatrixTest, FilesChangedBetweenListingAndScan) {
    const std::string first = NumberedLines("first", 400);
    const std::string second = NumberedLines("second", 50);
    const std::string added = NumberedLines("added", 30);
    const size_t half = first.find('\n', first.size() / 2) + 1;
    struct Case {
        const char* name;
        std::function<void(const std::string& a, const std::string& b)> change;
        std::string printed;
        const char* error;  // a part of the one message expected, or none
    };
    const Case cases[] = {
        // A file that no longer exists is passed over without a word.
        {"second removed", [](auto&, auto& b) { ::unlink(b.c_str()); }, first, nullptr},
        {"second emptied", [](auto&, auto& b) { ::truncate(b.c_str(), 0); }, first, nullptr},
        {"first cut in half", [&](auto& a, auto&) { ::truncate(a.c_str(), half); },
         first.substr(0, half) + second, nullptr},
        {"first grown",
         [&](auto& a, auto&) { std::ofstream(a, std::ios::app | std::ios::binary) << added; },
         first + added + second, nullptr},
        {"second replaced by a FIFO",
         [](auto&, auto& b) {
             ::unlink(b.c_str());
             ::mkfifo(b.c_str(), 0600);
         },
         first, ": not a regular file"},
        {"second replaced by a folder",
         [](auto&, auto& b) {
             ::unlink(b.c_str());
             ::mkdir(b.c_str(), 0700);
         },
         first, ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // The listing, as the command line makes it before the run.
        RunInput in;
        in.Files = {dir.Write("a.log", first), dir.Write("b.log", second)};
        in.LastFileIndex = 1;
        in.TempDir = dir.Path();
        in.ChunkSize = 64;
        in.BlockSize = 32;
        c.change(in.Files[0], in.Files[1]);
        for (uint8_t cache : {0, 1}) {
            in.Cache = static_cast<CacheType>(cache);
            RecordingHost host;
            const RunOutcome out = RunOnTab(in, false, host);
            EXPECT_TRUE(out.Completed);
            EXPECT_EQ(host.ViewText, c.printed) << int(cache);
            EXPECT_EQ(out.LinesCounter, std::count(c.printed.begin(), c.printed.end(), '\n'));
            if (c.error) {
                ASSERT_EQ(host.Errors.size(), 1u);
                EXPECT_EQ(host.Errors[0], "Cannot read " + in.Files[1] + c.error);
            } else {
                EXPECT_TRUE(host.Errors.empty()) << host.Errors[0];
            }
        }
    }
}

// Changes the file at the moment the first printed lines arrive. The first
// chunk is merged by then, and with one thread at most three more were taken
// (the merge window of 2 threads + 2), so the chunks from the fifth on are
// sure to be opened after the change.
class ChangingHost : public RunSink {
  public:
    std::function<void()> Change;
    std::string Streamed;
    std::vector<std::string> Errors;
    SinkAnswer Lines(const LineBatch& batch) override {
        if (Change) std::exchange(Change, nullptr)();
        Streamed.append(batch.Text, batch.Size);
        return true;
    }
    void Report(const Problem& problem) override { Errors.push_back(Describe(problem)); }
};

TEST(FaultMatrixTest, FilesChangedDuringTheScan) {
    // 4 MB of lines in eight chunks of 512 KiB (large enough for the small
    // merge window), read 64 KiB at a time.
    const std::string lines = NumberedLines("2026-03-14 02:46:24\tS01\tITEM\tline", 100000);
    const size_t kChunk = 512 << 10;
    ASSERT_GT(lines.size(), 7 * kChunk);
    const size_t lateCut = lines.find('\n', 7 * kChunk + kChunk / 2) + 1;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        const char* error;  // the end of the one message expected, or none
        size_t exactly;     // 0: some whole lines of the file's first ones are printed
    };
    const Case cases[] = {
        // The file once opened is read to its end, whatever its name now.
        {"removed", [](auto& p) { ::unlink(p.c_str()); }, nullptr, lines.size()},
        {"cut inside the printed lines", [](auto& p) { ::truncate(p.c_str(), 1000); },
         " to its end: it became shorter during the search", 0},
        {"rotated away and made anew",
         [](auto& p) {
             ::rename(p.c_str(), (p + ".1").c_str());
             std::ofstream(p, std::ios::binary) << NumberedLines("new", 100000);
         },
         nullptr, lines.size()},
        // The part not read yet is cut off at a line end: what is printed is
        // the file as it is now, and nothing needs saying.
        {"cut past the printed lines", [&](auto& p) { ::truncate(p.c_str(), lateCut); }, nullptr,
         lateCut},
        {"appended to",
         [](auto& p) {
             std::ofstream(p, std::ios::app | std::ios::binary) << NumberedLines("added", 20000);
         },
         nullptr, SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t cache : {0, 1}) {
            SCOPED_TRACE(int(cache));
            TempFolder dir;
            RunInput in;
            in.Files = {dir.Write("a.log", lines)};
            in.LastFileIndex = 0;
            in.TempDir = dir.Path();
            in.Threads = 1;
            in.ChunkSize = kChunk;
            in.BlockSize = 64 << 10;
            in.Cache = static_cast<CacheType>(cache);
            ChangingHost host;
            host.Change = [&] { c.change(in.Files[0]); };
            const RunOutcome out = ExecuteSearch(in, host);
            EXPECT_TRUE(out.Completed);
            if (c.exactly == SIZE_MAX) {
                const std::string now = ReadFile(in.Files[0]);
                EXPECT_EQ(now.compare(0, host.Streamed.size(), host.Streamed), 0);
                EXPECT_GE(host.Streamed.size(), lines.size());
            } else if (c.exactly) {
                // Compared as a whole: a diff of megabytes of lines would take gigabytes.
                EXPECT_EQ(host.Streamed.size(), c.exactly);
                EXPECT_TRUE(host.Streamed == lines.substr(0, c.exactly));
            } else {
                // Whole lines, the file's first ones, in order, and not all of them.
                EXPECT_LT(host.Streamed.size(), lines.size());
                EXPECT_GE(host.Streamed.size(), kChunk);
                EXPECT_EQ(lines.compare(0, host.Streamed.size(), host.Streamed), 0);
                EXPECT_EQ(host.Streamed.back(), '\n');
            }
            if (c.error) {
                ASSERT_EQ(host.Errors.size(), 1u);
                EXPECT_EQ(host.Errors[0], "Cannot read " + in.Files[0] + c.error);
                EXPECT_TRUE(out.HadErrors);
            } else {
                EXPECT_TRUE(host.Errors.empty()) << host.Errors[0];
            }
        }
    }
}

// ---- Odd contents ----

TEST(FaultMatrixTest, OddContentsPrintExactlyTheirLines) {
    std::mt19937 rng(7);
    std::string binary(1 << 20, '\0');
    for (char& c : binary) {
        const unsigned r = rng() % 16;
        c = r < 4 ? '\0' : static_cast<char>(rng() % 256);
        if (c == '\x1A') c = '\x1B';  // the first 1A would end the file at once
    }
    std::string withEnd = binary.substr(0, 5000);
    withEnd[3000] = '\x1A';
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"3 MB line without a line end", std::string(3 << 20, 'x')},
        {"long lines across the 4096-byte cap",
         std::string(4095, 'a') + "\n" + std::string(4096, 'b') + "\r\n" + std::string(4097, 'c') +
             "\r\n" + std::string(9000, 'd') + "\n" + std::string(4096, 'e') + '\0' + "tail\n"},
        {"binary with many zero bytes", binary},
        {"binary with a byte 1A", withEnd},
        {"invalid UTF-8",
         "\xC3\x28\tA\n\xA0\xA1\r\n\xF0\x28\x8C\xBC\xED\xA0\x80\n\xFF\xFE\n\xC0\xAF\n"},
        {"empty file", ""},
        {"only CR LF",
         [] {
             std::string s;
             for (int i = 0; i < 5000; ++i)
                 s += "\r\n";
             return s;
         }()},
        {"lone CRs and a CR at the end", "a\rb\r\n\r\rc\r"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = dir.Write("case.log", c.bytes);
        const std::string want = ExpectedOutput(c.bytes);
        for (const char* cache : {"memory", "disk"}) {
            const CliRun run = RunCli({"", log, "--separator", "none", "--cache", cache},
                                      {{"TALLYROOK_TEMP_DIR=" + dir.Path()}});
            EXPECT_EQ(run.status, want.empty() ? 1 : 0) << cache;
            EXPECT_TRUE(run.out == want) << cache << ": " << run.out.size() << " bytes printed, "
                                         << want.size() << " expected";
            EXPECT_FALSE(Has(run.err, "tallyrook-search:")) << run.err;
        }
    }
    EXPECT_EQ(dir.Names().size(), 1u) << "a temporary file was left behind";
}

// ---- Entries that are not regular files; links; deep and wide trees ----

void MakeSpecialEntries(const std::string& folder) {
    ASSERT_EQ(::mkfifo((folder + "/fifo.log").c_str(), 0600), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = folder + "/socket.log";
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "/zero.log").c_str()), 0);
    // A device node of its own (the one of /dev/zero) where the system lets
    // this process make one.
    ::mknod((folder + "/device.log").c_str(), S_IFCHR | 0600, makedev(1, 5));
}

TEST(FaultMatrixTest, SpecialEntriesOfFoldersAndNamedDevicesAreNeverRead) {
    TempFolder dir;
    dir.Write("a.log", "top line\n");
    dir.Write("sub/b.log", "sub line\n");
    MakeSpecialEntries(dir.Path());
    MakeSpecialEntries(dir.Path() + "/sub");

    CliRun run = RunCli({"line", dir.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "top line\n");
    EXPECT_FALSE(Has(run.err, "tallyrook-search:")) << run.err;
    run = RunCli({"line", dir.Path(), "-r"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "top line\nsub line\n");
    EXPECT_FALSE(Has(run.err, "tallyrook-search:")) << run.err;

    // Named as a source, each is refused with its name and the reason; but a
    // FIFO, which is read as a stream then (test_cli_pipes.cpp).
    std::vector<std::string> special{"fifo.log", "socket.log", "zero.log"};
    if (::access((dir.Path() + "/device.log").c_str(), F_OK) == 0) special.push_back("device.log");
    for (const std::string& name : special) {
        const std::string path = dir.Path() + "/" + name;
        if (name != "fifo.log") {
            run = RunCli({"line", path, dir.Path() + "/a.log"});
            EXPECT_EQ(run.status, 2) << name;
            EXPECT_TRUE(Has(run.err, "Cannot read " + path + ": not a regular file")) << run.err;
            EXPECT_EQ(run.out, "top line\n") << name;
        }

        // Nor as a settings file: nothing is searched then.
        run = RunCli({"--config", path, "line", dir.Path() + "/a.log"});
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_TRUE(Has(run.err, path)) << run.err;
        EXPECT_EQ(run.out, "") << name;
    }
}

TEST(FaultMatrixTest, LinkCyclesEndAndBrokenLinksAreNamed) {
    TempFolder dir;
    dir.Write("a.log", "top line\n");
    dir.Write("m/b.log", "inner line\n");
    const std::string m = dir.Path() + "/m";
    ASSERT_EQ(::symlink("..", (m + "/up").c_str()), 0);
    ASSERT_EQ(::symlink(m.c_str(), (m + "/here").c_str()), 0);
    CliRun run = RunCli({"line", dir.Path(), "-r"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "top line\ninner line\n");
    EXPECT_FALSE(Has(run.err, "tallyrook-search:")) << run.err;

    // A link that points to itself can be neither listed nor read.
    const std::string self = m + "/self.log";
    ASSERT_EQ(::symlink("self.log", self.c_str()), 0);
    // A link to nothing is a file that does not exist: passed over.
    ASSERT_EQ(::symlink("nowhere", (m + "/dangling.log").c_str()), 0);
    struct Listing {
        std::vector<std::string> args;
        const char* out;
    };
    const Listing listings[] = {
        {{"line", dir.Path(), "-r"}, "top line\ninner line\n"},
        {{"line", m}, "inner line\n"},
    };
    for (const Listing& l : listings) {
        run = RunCli(l.args);
        EXPECT_EQ(run.status, 2) << l.args.size();
        EXPECT_TRUE(Has(run.err, self + ": Too many levels of symbolic links")) << run.err;
        EXPECT_FALSE(Has(run.err, "dangling")) << run.err;
        EXPECT_EQ(run.out, l.out);
    }
}

TEST(FaultMatrixTest, TreeAThousandLevelsDeep) {
    TempFolder dir;
    std::string rel;
    for (int level = 1; level <= 1000; ++level) {
        rel += "d/";
        if (level == 500) dir.Write(rel + "middle.log", "middle line\n");
    }
    dir.Write(rel + "bottom.log", "bottom line\n");
    const CliRun run = RunCli({"line", dir.Path(), "-r"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "bottom line\nmiddle line\n");
}

// A chain of folders made relative to each other, deeper than any path may be
// long; removed the same way, since no path reaches its bottom.
class DeepChain {
  public:
    DeepChain(const std::string& top, const std::string& name, int levels)
        : top_(top), name_(name) {
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < levels && fd >= 0; ++i) {
            ::mkdirat(fd, name.c_str(), 0700);
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            if (i == 100) WriteAt(next, "shallow.log", "shallow line\n");
            ::close(fd);
            fd = next;
            ++levels_;
        }
        WriteAt(fd, "deep.log", "deep line\n");
        ::close(fd);
    }
    ~DeepChain() {
        // Walk down keeping every folder open, then remove from the bottom up.
        std::vector<int> fds{::open(top_.c_str(), O_RDONLY | O_DIRECTORY)};
        for (int i = 0; i < levels_; ++i)
            fds.push_back(::openat(fds.back(), name_.c_str(), O_RDONLY | O_DIRECTORY));
        for (int i = levels_; i >= 0; --i) {
            ::unlinkat(fds[i], "deep.log", 0);
            ::unlinkat(fds[i], "shallow.log", 0);
            if (i < levels_) ::unlinkat(fds[i], name_.c_str(), AT_REMOVEDIR);
            ::close(fds[i]);
        }
    }

  private:
    static void WriteAt(int dirFd, const char* name, const std::string& text) {
        const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0 && ::write(fd, text.data(), text.size()) >= 0) ::close(fd);
    }
    std::string top_, name_;
    int levels_ = 0;
};

TEST(FaultMatrixTest, PathsTooLongToOpenAreNamed) {
    TempFolder dir;
    dir.Write("a.log", "top line\n");
    const std::string name(30, 'n');
    const DeepChain chain(dir.Path(), name, 1000);
    const CliRun run = RunCli({"line", dir.Path(), "-r"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "File name too long")) << run.err.substr(0, 300);
    EXPECT_EQ(run.out, "top line\nshallow line\n");
}

TEST(FaultMatrixTest, FolderOfTenThousandFiles) {
    TempFolder dir;
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.log", i);
        dir.Write(name, "line of " + std::string(name) + "\n");
    }
    const CliRun run = RunCli({"--count", "line", dir.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "10000 Lines in " + dir.Path() +
                           " (10000files) found | using preset 1 (0) and search string\n");
    const CliRun last = RunCli({"f09999", dir.Path()});
    EXPECT_EQ(last.out, "line of f09999.log\n");
}

// ---- The temporary file ----

TEST(FaultMatrixTest, TemporaryFolderThatTakesNoFile) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", "some line\n");
    std::string folder = dir.Path() + "/readonly";
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    if (::geteuid() == 0) {
        // Root writes into any folder; sysfs lets nobody create a file.
        folder = "/sys";
        if (::access(folder.c_str(), F_OK) != 0) GTEST_SKIP() << "no folder that refuses root";
    }
    const CliRun run =
        RunCli({"line", log, "--cache", "disk", "--no-stream"}, {{"TALLYROOK_TEMP_DIR=" + folder}});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, "Error 4294967295")) << run.err;
    EXPECT_TRUE(Has(run.err,
                    "Cannot create the temporary file " + folder + "/Temp0.txt: Permission denied"))
        << run.err;
    EXPECT_EQ(run.out, "");
    // The memory cache needs no temporary file.
    const CliRun memory =
        RunCli({"line", log, "--cache", "memory"}, {{"TALLYROOK_TEMP_DIR=" + folder}});
    EXPECT_EQ(memory.status, 0);
    EXPECT_EQ(memory.out, "some line\n");
}

TEST(FaultMatrixTest, FullTemporaryFileStopsTheRunAndIsRemoved) {
    TempFolder dir, temp;
    const std::string log = dir.Write("a.log", NumberedLines("2026-01-01\tITEM\tline", 20000));
    // A file size limit stands for a full disk: a write past it fails with
    // EFBIG, as one on a full disk fails with ENOSPC.
    const ChildSetup full{{"TALLYROOK_TEMP_DIR=" + temp.Path()}, 64 * 1024, true};
    // Printed only at the end, so that the temporary file is the first to fill.
    const std::vector<std::string> args[] = {
        {"ITEM", log, "--cache", "disk", "--no-stream"},
        {"ITEM", log, "--cache", "disk", "--sort", "2:desc", "--threads", "1"},
    };
    // Without SIGXFSZ ignored, as a shell's file size limit leaves it: the
    // write must fail all the same, not kill the run and leave the file behind.
    const ChildSetup fullWithSignal{{"TALLYROOK_TEMP_DIR=" + temp.Path()}, 64 * 1024, false};
    for (const auto& [a, setup] :
         {std::pair(args[0], full), std::pair(args[1], full), std::pair(args[0], fullWithSignal)}) {
        const CliRun run = RunCli(a, setup);
        EXPECT_EQ(run.status, 2) << a.back();
        EXPECT_TRUE(Has(run.err, "Cannot write the temporary file " + temp.Path() +
                                     "/Temp0.txt: File too large"))
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(temp.Names().empty()) << "the temporary file was left behind";
    }
}

// ---- Standard output and error ----

TEST(FaultMatrixTest, OutputThatCannotBeWritten) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TempFolder dir;
    const std::string log = dir.Write("a.log", "a line\nanother line\n");
    // With --count the summary is the output: a full disk there was ignored.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"line", log},
                                                 {"--count", "line", log},
                                                 {"--sort", "0", "line", log}}) {
        ChildSetup full;
        full.output = "/dev/full";
        const CliRun run = RunCli(args, full);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_TRUE(Has(run.err, "cannot write the output: No space left on device")) << run.err;
    }
}

TEST(FaultMatrixTest, ClosedStandardStreams) {
    // A closed stream's number went to the first file opened: the summary was
    // written into the temporary result file and printed as a result line,
    // and with the output closed the result vanished into that file, exit 0.
    TempFolder dir, temp;
    const std::string log = dir.Write("a.log", "a line\nanother line\n");
    const std::vector<std::string> env{"TALLYROOK_TEMP_DIR=" + temp.Path()};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"line", log, "--no-stream"},
          {"line", log, "--sort", "0"},
          {"line", log}}) {
        ChildSetup noErrors{env};
        noErrors.closed = STDERR_FILENO;
        CliRun run = RunCli(args, noErrors);
        EXPECT_EQ(run.status, 0) << args.back();
        EXPECT_EQ(run.out, "a line\nanother line\n") << args.back();

        ChildSetup noOutput{env};
        noOutput.closed = STDOUT_FILENO;
        run = RunCli(args, noOutput);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_TRUE(Has(run.err, "cannot write the output: Bad file descriptor")) << run.err;
        EXPECT_TRUE(temp.Names().empty()) << "a temporary file was left behind";
    }
}

// ---- Search strings and option values ----

TEST(FaultMatrixTest, HugeSearchStrings) {
    TempFolder dir;
    std::string log;
    for (int i = 0; i < 40; ++i)
        log += "2026\tcoin " + std::to_string(i * 2500) + "\tname:p" + std::to_string(i) + "\n";
    RunInput in;
    in.Files = {dir.Write("a.log", log)};
    in.LastFileIndex = 0;
    in.TempDir = dir.Path();
    in.Cache = CacheType::Memory;
    struct Case {
        const char* name;
        std::string search;
        int64_t kept;
    };
    std::string mayTerms, mustTerms, excludeTerms;
    const char* const everywhere[] = {"coin", "2026", "name:p"};
    for (int i = 0; i < 100000; ++i) {
        mayTerms += "+coin " + std::to_string(i);
        mustTerms += std::string("&") + everywhere[i % 3];
        excludeTerms += "!name:q" + std::to_string(i);
    }
    const Case cases[] = {
        // Every line's number stands among the may terms, some only as a beginning.
        {"100,000 may terms", mayTerms, 40},
        {"100,000 must terms", mustTerms, 40},
        {"100,000 exclude terms", excludeTerms, 40},
        {"one term of 1 MB", std::string(1 << 20, 'c'), 0},
        {"1 MB exclude term", "coin!" + std::string(1 << 20, 'z'), 40},
        {"1 MB of markers", std::string(1 << 20, '&'), 40},
        // Pairs of quotes enclose empty terms; the last quote is left open.
        {"1 MB of double quotes", "name:p1+" + std::string((1 << 20) + 1, '"'), 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.SearchString = c.search;
        RecordingHost host;
        const RunOutcome out = RunOnTab(in, false, host);
        EXPECT_TRUE(out.Completed);
        EXPECT_EQ(out.LinesCounter, c.kept);
        EXPECT_TRUE(host.Errors.empty());
    }
    // The command line takes what the system passes: one argument of 100 KB.
    std::string arg;
    for (int i = 0; arg.size() < 100000; ++i)
        arg += "+name:p" + std::to_string(i % 1000) + "x";
    arg += "+p39";
    const CliRun run = RunCli({"--count", arg, in.Files[0]});
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 200);
    EXPECT_EQ(run.out.rfind("1 Lines", 0), 0u) << run.out;
}

TEST(FaultMatrixTest, BadColumnAndSortValuesAreUsageErrors) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", "a\tb\n");
    const std::vector<std::string> bad[] = {
        {"--columns", "-3"},
        {"--columns", "0,-1"},
        {"--columns", "31-32"},
        {"--columns", "32"},
        {"--columns", "99999999999"},
        {"--columns", "1,,2"},
        {"--columns", "1,"},
        {"--columns", "5-"},
        {"--columns", "-"},
        {"--columns", "0x5"},
        {"--columns", " 5"},
        {"--columns", "five"},
        {"--columns=2-1"},
        {"--sort", "-1"},
        {"--sort", "32"},
        {"--sort", "4294967296"},
        {"--sort", "abc"},
        {"--sort", ":desc"},
        {"--sort", "1:"},
        {"--sort", "1:down"},
        {"--sort="},
        {"--sort", "1:desc:asc"},
        {"--sort", "255"},
        {"--sort", "1.5"},
    };
    for (const auto& options : bad) {
        std::vector<std::string> args{"a", log};
        args.insert(args.end(), options.begin(), options.end());
        const CliRun run = RunCli(args);
        const std::string shown = options.back();
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_TRUE(Has(run.err, "tallyrook-search: bad ")) << shown << ": " << run.err;
        EXPECT_TRUE(Has(run.err, "try 'tallyrook-search --help'")) << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
}

TEST(FaultMatrixTest, FilesThatShowNoSizeAreReadToTheirEnd) {
    // The files of /proc show a size of 0 whatever they hold; read as a
    // stream, what they hold is searched.
    if (::access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc";
    const CliRun run = RunCli({"&Name:", "/proc/self/status"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Name:\ttallyrook-searc\n") << run.err;
    EXPECT_FALSE(Has(run.err, "shorter")) << run.err;
    const CliRun count = RunCli({"--count", "", "/proc/self/status", "/proc/cpuinfo"});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_FALSE(Has(count.out, "0 Lines")) << count.out;
}

TEST(FaultMatrixTest, ManyThreadsDoNotMultiplyTheMemoryOfARun) {
    // Chunk results waiting to be merged are capped by bytes: asking for 64
    // threads on a 128 MB log must not hold most of it in memory at once.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make the peak meaningless";
#endif
    TempFolder dir;
    const std::string line = "2026-03-14 02:46:24\tS01\tITEM\tAnn\tdropped a sword of the north\n";
    std::string block;
    while (block.size() < (8 << 20))
        block += line;
    const std::string path = dir.Path() + "/big.log";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 16; ++i)
            out << block;
    }
    const CliRun run = RunCli({"Ann", path, "--threads", "64"}, {.env = {}, .output = "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LT(run.maxRssKb, 96 * 1024) << "peak " << run.maxRssKb / 1024 << " MB";
}

}  // namespace
}  // namespace tallyrook
