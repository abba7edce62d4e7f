#pragma once
// Runs the real tallyrook-search binary in a child process with its standard
// output and error caught in files: to its end (RunCli), or while the test
// goes on (RunningCli).

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace tallyrook::test {

struct CliRun {
    int status = -1;
    std::string out, err;
    long maxRssKb = 0;  // the child's peak resident memory
};

// What the child sets up before it becomes tallyrook-search.
struct ChildSetup {
    std::vector<std::string> env;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool ignoreFileSizeSignal = false;
    const char* output = nullptr;              // standard output goes here instead
    bool appendOutput = false;                 // ... added at its end, as `>>` does
    int closed = -1;                           // a standard stream closed before the start
    std::optional<std::string> input{};        // standard input: these bytes through a pipe
    const char* inputFile = nullptr;           // ... or this file's bytes through a pipe
    rlim_t addressSpaceLimit = RLIM_INFINITY;  // as `ulimit -v` sets
};

// In a child: becomes tallyrook-search with these arguments (127 if it cannot).
[[noreturn]] inline void ExecSearch(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(TALLYROOK_SEARCH_BIN)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TALLYROOK_SEARCH_BIN, argv.data());
    ::_exit(127);
}

inline CliRun RunCli(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
    TempFolder io;
    const std::string outPath = io.Path() + "/out", errPath = io.Path() + "/err";
    std::fflush(nullptr);
    int pipeFds[2] = {-1, -1};
    const bool piped = setup.input || setup.inputFile;
    if (piped && ::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (piped) {
            ::dup2(pipeFds[0], STDIN_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        }
        FILE* o = std::freopen(setup.output ? setup.output : outPath.c_str(),
                               setup.appendOutput ? "a" : "w", stdout);
        FILE* e = std::freopen(errPath.c_str(), "w", stderr);
        (void)o;
        (void)e;
        // A temporary folder of its own unless the test names one: the
        // default place depends on who runs the tests and where.
        const std::string tempDir = "TALLYROOK_TEMP_DIR=" + io.Path();
        ::putenv(const_cast<char*>(tempDir.c_str()));
        for (const std::string& kv : setup.env)
            ::putenv(const_cast<char*>(kv.c_str()));
        if (setup.closed >= 0) ::close(setup.closed);
        if (setup.ignoreFileSizeSignal) ::signal(SIGXFSZ, SIG_IGN);
        if (setup.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setup.addressSpaceLimit != RLIM_INFINITY) {
            const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ExecSearch(args);
    }
    if (piped) {
        // A child that stops reading early must not end the test with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        ::close(pipeFds[0]);
        auto send = [&](const char* data, size_t size) {
            for (size_t done = 0; done < size;) {
                const ssize_t n = ::write(pipeFds[1], data + done, size - done);
                if (n <= 0) return false;
                done += static_cast<size_t>(n);
            }
            return true;
        };
        if (setup.input) {
            send(setup.input->data(), setup.input->size());
        } else if (FILE* f = std::fopen(setup.inputFile, "rb")) {
            char buf[1 << 16];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0 && send(buf, n);) {
            }
            std::fclose(f);
        }
        ::close(pipeFds[1]);
    }
    int wstatus = 0;
    rusage usage{};
    ::wait4(pid, &wstatus, 0, &usage);
    CliRun run;
    run.maxRssKb = usage.ru_maxrss;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = test::ReadFile(outPath);
    run.err = test::ReadFile(errPath);
    return run;
}

// tallyrook-search running while the test feeds its sources. Its standard
// input is the test's.
class RunningCli {
  public:
    explicit RunningCli(const std::vector<std::string>& args) {
        outPath_ = io_.Path() + "/out";
        errPath_ = io_.Path() + "/err";
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!std::freopen(outPath_.c_str(), "w", stdout) ||
                !std::freopen(errPath_.c_str(), "w", stderr))
                ::_exit(127);
            const std::string tempDir = "TALLYROOK_TEMP_DIR=" + io_.Path();
            ::putenv(const_cast<char*>(tempDir.c_str()));
            ExecSearch(args);
        }
    }
    ~RunningCli() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    void Signal(int sig) const { ::kill(pid_, sig); }

    // Its exit status once it ends; -1 when it has not ended after `limit`
    // (a hang: it is then killed).
    int Wait(std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string Out() const { return ReadFile(outPath_); }
    std::string Err() const { return ReadFile(errPath_); }

  private:
    TempFolder io_;
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
};

}  // namespace tallyrook::test
