#include "engine/TempFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/FileIO.h"
#include "base/ProgramFolder.h"

namespace tallyrook {
namespace {

constexpr int kMaxTempNumber = 100000;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// ---- Files removed on an interrupt ----
//
// The signal handler may only use what is set up before the signal comes, so
// the paths live in a fixed table, each entry guarded by an atomic state:
//   Free  - nothing;
//   Busy  - a thread is filling or emptying the entry (or creating or removing
//           its file); it holds the interrupt signals blocked meanwhile, so the
//           handler never runs on that thread and, on another thread, waits
//           for the entry to settle;
//   Owned - the path names a file this process made and still owns;
//   Taken - the handler has removed the file; the process is ending.
// A file made when every entry is in use is still removed by RemoveTempFile,
// only not on an interrupt.

enum EntryState : int { kFree, kBusy, kOwned, kTaken };
constexpr int kEntries = 64;

std::atomic<int> g_entryState[kEntries];
char g_entryPath[kEntries][PATH_MAX];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

// The private folder made by DefaultTempDir, removed when empty at the end.
std::atomic<bool> g_privateDirSet{false};
char g_privateDir[PATH_MAX];

// Holds SIGINT, SIGTERM and SIGHUP blocked on this thread while it exists.
class InterruptsHeld {
  public:
    InterruptsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kCleanupSignals)
            sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  private:
    sigset_t saved_;
};

// A free entry made Busy and holding path; -1 when none is free or the path
// does not fit. The caller holds the interrupts blocked.
int ClaimFreeEntry(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int e = 0; e < kEntries; ++e) {
        int expected = kFree;
        if (g_entryState[e].compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
            std::memcpy(g_entryPath[e], path.c_str(), path.size() + 1);
            return e;
        }
    }
    return -1;
}

// The file's Owned entry made Busy; -1 when it has none: never registered,
// already removed or kept (a stale copy), or taken by the handler.
int ClaimEntryOf(const TempFile& file) {
    const int e = file.Entry;
    if (e < 0 || e >= kEntries) return -1;
    int expected = kOwned;
    if (!g_entryState[e].compare_exchange_strong(expected, kBusy, std::memory_order_acquire))
        return -1;
    if (file.Path != g_entryPath[e]) {
        g_entryState[e].store(kOwned, std::memory_order_release);
        return -1;
    }
    return e;
}

// Async-signal-safe: atomics, nanosleep, unlink and rmdir only.
void RemoveOwnedFiles() {
    for (int e = 0; e < kEntries; ++e) {
        for (;;) {
            int state = g_entryState[e].load(std::memory_order_acquire);
            if (state == kBusy) {
                const timespec pause{0, 100000};
                ::nanosleep(&pause, nullptr);
                continue;
            }
            if (state != kOwned) break;
            if (g_entryState[e].compare_exchange_strong(state, kTaken, std::memory_order_acquire)) {
                ::unlink(g_entryPath[e]);
                break;
            }
        }
    }
    if (g_privateDirSet.load(std::memory_order_acquire)) ::rmdir(g_privateDir);
}

void OnInterrupt(int sig) {
    const int savedErrno = errno;
    RemoveOwnedFiles();
    // End by the same signal, so the parent sees how the program ended. The
    // signal is blocked while this handler runs: it is delivered, with its
    // default action, as the handler returns.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
    errno = savedErrno;
}

void RemovePrivateDirAtExit() {
    if (g_privateDirSet.load(std::memory_order_acquire)) ::rmdir(g_privateDir);
}

void RemoveWhenEmptyAtExit(const std::string& dir) {
    if (dir.size() >= PATH_MAX) return;
    std::memcpy(g_privateDir, dir.c_str(), dir.size() + 1);
    g_privateDirSet.store(true, std::memory_order_release);
    std::atexit(RemovePrivateDirAtExit);
}

// ---- The folder ----

// A folder of this user that nobody else may write to. Result files are opened
// again by name, so whoever may rename entries in the folder could swap them.
bool IsPrivateToUser(const std::string& dir) {
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A new folder of mode 0700 in tmpDir, or in /tmp when that fails; empty when
// neither takes one.
std::string MakePrivateDir(std::string tmpDir) {
    tmpDir = WithoutTrailingSlashes(tmpDir);
    for (const std::string& base :
         {IsSetPlace(tmpDir) ? tmpDir : std::string(), std::string("/tmp")}) {
        if (base.empty()) continue;
        std::string pattern = (base == "/" ? "" : base) + "/tallyrook-XXXXXX";
        if (::mkdtemp(pattern.data())) return pattern;
    }
    return {};
}

}  // namespace

TempDirChoice ChooseTempDir(const TempDirPlaces& places) {
    if (KeepsFilesBeside(places.ExecutableDir)) return {places.ExecutableDir, false};
    std::string dir = UserCacheDir(places.XdgCacheHome, places.Home);
    if (dir.empty() && IsSetPlace(places.XdgRuntimeDir)) dir = places.XdgRuntimeDir + "/tallyrook";
    if (!dir.empty() && MakeFolders(dir) && IsPrivateToUser(dir)) return {dir, false};
    dir = MakePrivateDir(places.TmpDir);
    return {dir, !dir.empty()};
}

std::string DefaultTempDir() {
    static const std::string dir = [] {
        const TempDirChoice choice =
            ChooseTempDir({ExecutableDir(), EnvValue("XDG_CACHE_HOME"), EnvValue("HOME"),
                           EnvValue("XDG_RUNTIME_DIR"), EnvValue("TMPDIR")});
        if (choice.Private) RemoveWhenEmptyAtExit(choice.Dir);
        return choice.Dir;
    }();
    return dir;
}

bool CreateTempResultFile(const std::string& folder, TempFile& out, Problem& problem) {
    // The default folder is chosen (and made) only now, when a file goes into it.
    const std::string dir = folder.empty() ? DefaultTempDir() : folder;
    if (dir.empty()) {
        problem = {ProblemKind::TempNoFolder, std::string(), 0};
        return false;
    }
    for (int n = 0; n < kMaxTempNumber; ++n) {
        std::string path = dir + "/Temp" + std::to_string(n) + ".txt";
        int fd, openErrno, entry;
        {
            // Registered in the same step as it is made: an interrupt on any
            // thread either finds it or waits for it.
            InterruptsHeld held;
            entry = ClaimFreeEntry(path);
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            openErrno = errno;
            if (entry >= 0)
                g_entryState[entry].store(fd >= 0 ? kOwned : kFree, std::memory_order_release);
        }
        if (fd >= 0) {
            out.Fd = fd;
            out.Path = std::move(path);
            out.Entry = entry;
            return true;
        }
        if (openErrno != EEXIST) {
            problem = {ProblemKind::TempCreate, path, openErrno};
            return false;
        }
    }
    problem = {ProblemKind::TempNamesTaken, dir, 0};
    return false;
}

void RemoveTempFile(TempFile& file) {
    if (file.Path.empty()) return;
    {
        InterruptsHeld held;
        const int entry = ClaimEntryOf(file);
        // Without an entry of its own the file is deleted only when it never had
        // one: a copy whose file was already removed or kept leaves the name alone.
        if (entry >= 0 || file.Entry < 0) ::unlink(file.Path.c_str());
        if (entry >= 0) g_entryState[entry].store(kFree, std::memory_order_release);
    }
    file.Path.clear();
    file.Entry = -1;
}

void KeepTempFile(TempFile& file) {
    {
        InterruptsHeld held;
        const int entry = ClaimEntryOf(file);
        if (entry >= 0) g_entryState[entry].store(kFree, std::memory_order_release);
    }
    file.Entry = -1;
}

void InstallTempFileCleanupOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : kCleanupSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : kCleanupSignals) {
        struct sigaction current {};
        // Ignored at the start (as under nohup): the caller wants it so.
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace tallyrook
