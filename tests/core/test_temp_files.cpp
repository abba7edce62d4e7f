// Temporary result files: the folder they go to, and their removal when the
// program is interrupted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/TempFiles.h"

namespace tallyrook {
namespace {

using test::TempFolder;

std::string Describe(int status) {
    if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

bool DiedBy(int status, int sig) {
    return WIFSIGNALED(status) && WTERMSIG(status) == sig;
}

std::vector<std::string> TempNames(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const std::string& name : folder.Names())
        if (name.rfind("Temp", 0) == 0) names.push_back(name);
    return names;
}

// The child's wait status. A child still running after a minute (stuck in its
// signal handler, say) is killed, so that the test fails instead of hanging.
int WaitForChild(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 12000; ++i) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
}

// Gives the child the default action for sig, unblocked: the test itself may
// have been started with it ignored (as a background job is) or blocked.
void DefaultActionFor(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// ---- Where the files go ----

enum class Where { Executable, CacheHome, Home, Runtime, Private };

// The folders that the environment may name, each empty, under a folder of the
// test's own; "tmp" is where private folders are made.
class Places {
  public:
    Places() {
        for (const char* name : {"exe", "cache", "home", "runtime", "tmp"})
            ::mkdir(Sub(name).c_str(), 0700);
    }

    std::string Sub(const std::string& name) const { return root_.Path() + "/" + name; }

    TempDirPlaces Set(bool exeWritable, bool cache, bool home, bool runtime) const {
        TempDirPlaces p;
        // A folder that does not exist is not writable even for root.
        p.ExecutableDir = exeWritable ? Sub("exe") : Sub("no-such-exe");
        p.XdgCacheHome = cache ? Sub("cache") : "";
        p.Home = home ? Sub("home") : "";
        p.XdgRuntimeDir = runtime ? Sub("runtime") : "";
        p.TmpDir = Sub("tmp");
        return p;
    }

    std::string PathOf(Where where) const {
        switch (where) {
            case Where::Executable:
                return Sub("exe");
            case Where::CacheHome:
                return Sub("cache/tallyrook");
            case Where::Home:
                return Sub("home/.cache/tallyrook");
            case Where::Runtime:
                return Sub("runtime/tallyrook");
            case Where::Private:
                break;
        }
        return "";
    }

    // Sets the environment so that the choice falls on where.
    TempDirChoice ChooseWithFirst(Where where) const {
        return ChooseTempDir(Set(false, where == Where::CacheHome, where != Where::Runtime, true));
    }

    void ExpectMadeWithMkdtemp(const TempDirChoice& choice) const {
        EXPECT_TRUE(choice.Private);
        const std::string prefix = Sub("tmp") + "/tallyrook-";
        EXPECT_EQ(choice.Dir.rfind(prefix, 0), 0u) << choice.Dir;
        EXPECT_EQ(choice.Dir.find('/', prefix.size()), std::string::npos) << choice.Dir;
        ExpectPrivateToUser(choice.Dir);
    }

    // A folder of this user alone: owned by it, mode 0700.
    static void ExpectPrivateToUser(const std::string& dir) {
        struct stat st;
        ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir << ": " << std::strerror(errno);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
        EXPECT_EQ(st.st_uid, ::geteuid()) << dir;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
    }

  private:
    TempFolder root_;
};

TEST(TempDirTest, FollowsTheEnvironmentAndNeverASharedFolder) {
    struct Case {
        const char* name;
        bool exeWritable, cache, home, runtime;
        Where expected;
    } cases[] = {
        {"writable executable folder", true, true, true, true, Where::Executable},
        {"cache home first", false, true, true, true, Where::CacheHome},
        {"cache home alone", false, true, false, false, Where::CacheHome},
        {"home without cache home", false, false, true, true, Where::Home},
        {"home alone", false, false, true, false, Where::Home},
        {"runtime folder without home", false, false, false, true, Where::Runtime},
        {"nothing set", false, false, false, false, Where::Private},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Places places;
        const TempDirChoice choice =
            ChooseTempDir(places.Set(c.exeWritable, c.cache, c.home, c.runtime));
        if (c.expected == Where::Private) {
            places.ExpectMadeWithMkdtemp(choice);
            continue;
        }
        EXPECT_EQ(choice.Dir, places.PathOf(c.expected));
        EXPECT_FALSE(choice.Private);
        if (c.expected != Where::Executable) Places::ExpectPrivateToUser(choice.Dir);
    }
}

TEST(TempDirTest, PrivateFolderIsNewOnEveryChoice) {
    const Places places;
    const TempDirChoice a = ChooseTempDir(places.Set(false, false, false, false));
    const TempDirChoice b = ChooseTempDir(places.Set(false, false, false, false));
    places.ExpectMadeWithMkdtemp(a);
    places.ExpectMadeWithMkdtemp(b);
    EXPECT_NE(a.Dir, b.Dir);
}

// A folder already there at the chosen place is used only when it is this
// user's and nobody else may write to it; otherwise whoever may write to it
// could swap the result file under the run.
TEST(TempDirTest, FolderOthersMayWriteToIsNotUsed) {
    struct Case {
        const char* name;
        mode_t mode;
        bool used;
    } cases[] = {
        {"mode 0700", 0700, true},
        {"writable by all", 0777, false},
        {"writable by all, sticky", 01777, false},
        {"writable by the group", 0770, false},
    };
    for (Where where : {Where::CacheHome, Where::Home, Where::Runtime}) {
        for (const Case& c : cases) {
            const Places places;
            const std::string found = places.PathOf(where);
            SCOPED_TRACE(std::string(c.name) + " at " + found);
            std::filesystem::create_directories(found);
            ASSERT_EQ(::chmod(found.c_str(), c.mode), 0);

            const TempDirChoice choice = places.ChooseWithFirst(where);
            if (c.used) {
                EXPECT_EQ(choice.Dir, found);
                EXPECT_FALSE(choice.Private);
                continue;
            }
            places.ExpectMadeWithMkdtemp(choice);
            struct stat st;
            ASSERT_EQ(::stat(found.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode) << "the folder found there was changed";
        }
    }
}

TEST(TempDirTest, FolderOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    for (Where where : {Where::CacheHome, Where::Home, Where::Runtime}) {
        const Places places;
        const std::string found = places.PathOf(where);
        SCOPED_TRACE(found);
        std::filesystem::create_directories(found);
        ASSERT_EQ(::chown(found.c_str(), 65534, 65534), 0);
        places.ExpectMadeWithMkdtemp(places.ChooseWithFirst(where));
    }
}

// ---- Removal on an interrupt ----

// Polls for a Temp file in folder, for at most a minute.
bool WaitForTempFile(const TempFolder& folder) {
    for (int i = 0; i < 12000; ++i) {
        if (!TempNames(folder).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// tallyrook-search writes its result into a pipe that the test does not read:
// the result is far larger than a pipe holds, so the run waits in a write,
// with its temporary file made, until the signal comes.
TEST(TempFileSignalTest, InterruptedRunRemovesItsFileAndEndsByTheSignal) {
    TempFolder logs;
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "2026-01-01 10:00:00\tITEM\tname:" + std::to_string(i) + "\tdrop\n";
    const std::string log = logs.Write("a.log", text);

    struct Mode {
        const char* name;
        std::vector<const char*> args;
    };
    const Mode modes[] = {
        // Lines printed as they are found go through no temporary file.
        {"printed at the end", {"--cache", "disk", "--no-stream"}},
        {"sorted, printed at the end", {"--cache", "disk", "--no-stream", "--sort", "2:desc"}},
    };
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(::strsignal(sig)) + ", " + mode.name);
            TempFolder temp;
            int out[2];
            ASSERT_EQ(::pipe(out), 0);
            std::vector<const char*> argv{TALLYROOK_SEARCH_BIN};
            argv.insert(argv.end(), mode.args.begin(), mode.args.end());
            argv.insert(argv.end(), {"ITEM", log.c_str(), nullptr});
            const std::string tempDir = "TALLYROOK_TEMP_DIR=" + temp.Path();
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(out[1], STDOUT_FILENO);
                ::close(out[0]);
                ::close(out[1]);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDERR_FILENO);
                DefaultActionFor(sig);
                ::putenv(const_cast<char*>(tempDir.c_str()));
                ::execv(TALLYROOK_SEARCH_BIN, const_cast<char**>(argv.data()));
                ::_exit(127);
            }
            ASSERT_GT(pid, 0);
            ::close(out[1]);
            const bool appeared = WaitForTempFile(temp);
            ::kill(pid, sig);
            const int status = WaitForChild(pid);
            ::close(out[0]);
            ASSERT_TRUE(appeared) << "no temporary file appeared; the run ended with "
                                  << Describe(status);
            EXPECT_TRUE(DiedBy(status, sig)) << Describe(status);
            EXPECT_EQ(TempNames(temp), std::vector<std::string>{});
        }
    }
}

// In a child process: files made, then removed or kept, then a signal. The
// child ends with a code telling which step went wrong.
TEST(TempFileSignalTest, OnlyFilesStillOwnedAreRemoved) {
    TempFolder temp;
    const std::string dir = temp.Path();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        DefaultActionFor(SIGTERM);
        InstallTempFileCleanupOnSignals();
        TempFile removed, kept, owned;
        Problem error;
        if (!CreateTempResultFile(dir, removed, error) || !CreateTempResultFile(dir, kept, error) ||
            !CreateTempResultFile(dir, owned, error))
            ::_exit(10);
        RemoveTempFile(removed);
        // The freed name is taken by someone else, as another run would take it.
        if (::open((dir + "/Temp0.txt").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600) < 0)
            ::_exit(11);
        KeepTempFile(kept);
        ::raise(SIGTERM);
        ::_exit(12);
    }
    ASSERT_GT(pid, 0);
    const int status = WaitForChild(pid);
    EXPECT_TRUE(DiedBy(status, SIGTERM)) << Describe(status);
    // Temp0: the other owner's file; Temp1: kept; Temp2: removed by the signal.
    std::vector<std::string> names = TempNames(temp);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Temp0.txt", "Temp1.txt"}));
}

// Started with SIGHUP ignored (as under nohup), the program goes on when it
// comes and keeps its files.
TEST(TempFileSignalTest, IgnoredSignalStaysIgnored) {
    TempFolder temp;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGHUP, SIG_IGN);
        InstallTempFileCleanupOnSignals();
        TempFile file;
        Problem error;
        if (!CreateTempResultFile(temp.Path(), file, error)) ::_exit(10);
        ::raise(SIGHUP);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    const int status = WaitForChild(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
    EXPECT_EQ(TempNames(temp), std::vector<std::string>{"Temp0.txt"});
}

}  // namespace
}  // namespace tallyrook
