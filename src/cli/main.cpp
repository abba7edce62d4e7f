// tallyrook-search: the search engine without a window, for scripts and benchmarks.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "base/FileIO.h"
#include "cli/CliOptions.h"
#include "cli/Follow.h"
#include "cli/IndexCommand.h"
#include "cli/RunSetup.h"
#include "cli/StreamSources.h"
#include "cli/TerminalSink.h"
#include "config/Settings.h"
#include "engine/SearchRun.h"
#include "engine/TempFiles.h"
#include "sources/FilePage.h"
#include "sources/NamedStreams.h"

using namespace tallyrook;
using namespace tallyrook::cli;

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNone = 1;
constexpr int kExitError = 2;

// A standard stream closed by the caller would hand its number to the first
// file this run opens, and what is printed would land in that file: the
// summary inside the temporary result file, then printed as a result line.
// Each closed one is held by /dev/null instead: the input and the output
// opened for reading only, so that writing the result fails as it should; the
// error output for writing, which nobody reads. True when standard input
// was closed: naming it as a SOURCE is then an error, not an empty source.
bool HoldClosedStandardStreams() {
    const int modes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
    bool inputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        inputClosed = inputClosed || fd == STDIN_FILENO;
        const int held = ::open("/dev/null", modes[fd]);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
    return inputClosed;
}

// --follow runs until one of these comes; the lines found are printed first.
std::atomic<bool> followStop{false};
std::atomic<bool> followCancel{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
void OnFollowSignal(int) {
    followStop.store(true);
    followCancel.store(true);
    StopStreamReads();  // a pipe that waits for its writer must not hold the run
}

void CatchFollowSignals() {
    PrepareStreamStop();
    struct sigaction action {};
    action.sa_handler = OnFollowSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM})
        ::sigaction(sig, &action, nullptr);  // no SA_RESTART: a wait ends at once
}

int UsageError(const std::string& message) {
    PrintError(message);
    PrintError("try 'tallyrook-search --help'");
    return kExitError;
}

int Search(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    // Running out of memory ends the run with a message; the unwinding removes
    // the run's temporary files on its way out.
    try {
        return Search(argc, argv);
    } catch (const std::bad_alloc&) {
        PrintError("out of memory: the run was stopped");
        return kExitError;
    }
}

namespace {

// Set up before anything is opened or written: closed standard streams held,
// temporary files removed on a signal, a closed output or a full file size
// seen as an error instead of a signal. True when standard input was closed.
bool PrepareProcess() {
    InstallTempFileCleanupOnSignals();
    const bool inputClosed = HoldClosedStandardStreams();
    if (inputClosed) MarkStandardInputClosed();
    ::signal(SIGPIPE, SIG_IGN);  // a closed output shows up as EPIPE and ends the run
    // A file size limit shows up as EFBIG, like a full disk: the run stops with
    // a message and removes its temporary file instead of being killed.
    ::signal(SIGXFSZ, SIG_IGN);
    return inputClosed;
}

// Where --follow picks up after the search, and how the files met then are read.
void PrepareFollow(const CliOptions& options, const SearchSettings& settings,
                   const StreamSources& streams, RunInput& input, FollowPlan& follow) {
    for (const std::string& name : streams.Named())
        PrintError(name + " is read as a stream until its writers close it: it is not followed");
    CatchFollowSignals();
    input.Cancel = &followCancel;
    // Where each file is followed from: what the search is sure to read.
    follow.StartSizes = FileSizesNow(input.Files);
    for (const std::string& file : input.Files)
        follow.Streams.push_back(IsNamedStream(file));
    follow.Recursive = options.Recursive;
    if (options.Encoding) {
        const CodePageId legacy = settings.CodePage;
        const CodePageId fixed = options.EncodingAuto ? CodePageId::Utf8 : options.EncodingPage;
        const bool automatic = options.EncodingAuto;
        follow.PageOf = [=](const std::string& path) {
            return automatic ? CodePageOfFile(path, legacy) : fixed;
        };
    }
}

// --follow after the search, until a signal or the reader of the output goes;
// then the summary of both. The exit status when following decides it.
std::optional<int> FollowAfterSearch(const RunInput& input, const SummaryNames& names,
                                     const FollowPlan& follow, TerminalSink& sink,
                                     const RunOutcome& outcome) {
    FollowEnd followed;
    // With only streams among the sources, the run ends with them.
    if (follow.AnythingToFollow() && !followStop && !sink.OutputClosed() && !sink.OutputFailed())
        followed = FollowLogs(input, follow, sink, followStop);
    const int64_t kept = outcome.LinesCounter + followed.Kept;
    // The summary counts the lines of the search and of what followed; a
    // run that stopped early, or whose output went, has none.
    if (outcome.Completed && !followed.OutputClosed && !sink.OutputClosed() &&
        !sink.OutputFailed()) {
        const std::string line = RunSummary(input, outcome, kept, names) + "\n";
        WriteAll(STDERR_FILENO, line.data(), line.size());
    }
    if (followed.OutputClosed) return kept > 0 ? kExitFound : kExitNone;
    if (followStop) return sink.OutputFailed() ? kExitError : kExitFound;
    return std::nullopt;
}

// 0 when a line was kept, 1 when none was, 2 when anything went wrong; a
// reader of the output that went away is no error.
int ExitStatus(const RunOutcome& outcome, const TerminalSink& sink, bool listingProblems) {
    if (sink.OutputClosed()) return outcome.LinesCounter > 0 ? kExitFound : kExitNone;
    if (!outcome.Completed || outcome.HadErrors || sink.HadErrors() || sink.OutputFailed() ||
        listingProblems)
        return kExitError;
    return outcome.LinesCounter > 0 ? kExitFound : kExitNone;
}

int Search(int argc, char** argv) {
    const bool inputClosed = PrepareProcess();

    CliOptions options;
    std::string error;
    if (!ParseCliOptions(argc, argv, options, error)) return UsageError(error);
    if (options.Help) {
        const std::string usage = UsageText();
        WriteAll(STDOUT_FILENO, usage.data(), usage.size());
        return kExitFound;
    }
    if (options.Version) {
        WriteAll(STDOUT_FILENO, kVersionLine, std::strlen(kVersionLine));
        return kExitFound;
    }
    SearchSettings settings;
    if (!LoadSettings(options, settings, error)) {
        PrintError(error);
        return kExitError;
    }

    if (options.IndexOnly) {
        StreamSources streams(inputClosed);
        ListedSources listed = ListSources(options, streams);
        std::vector<std::string> files;
        for (std::string& f : listed.Files)
            if (IsNamedStream(f))
                PrintError(f + ": a stream is read once: it has no index");
            else
                files.push_back(std::move(f));
        return IndexFiles(files, options.Threads,
                          listed.Problems || files.size() != listed.Files.size());
    }

    RunInput input = RunInputOf(options, settings);
    TerminalSink sink(input, !options.NoStream && !input.Sorting());
    if (options.CountBy && options.NewSince)
        sink.CountNewValues(*options.CountBy, input.Separator, options.Top.value_or(SIZE_MAX),
                            *options.NewSince);
    else if (options.CountBy)
        sink.CountValues(*options.CountBy, input.Separator, options.Top.value_or(SIZE_MAX));
    if (options.Timeline) sink.CountTimeline(*options.Timeline);
    if (options.Follow) sink.SummaryLater();

    StreamSources streams(inputClosed);
    ListedSources listed = ListSources(options, streams);
    input.Files = std::move(listed.Files);
    input.LastFileIndex = static_cast<int32_t>(input.Files.size()) - 1;
    const SummaryNames names = SummaryNamesOf(options, settings, std::move(listed.Title));
    sink.NameSummary(names);
    if (!SetSearchString(options, settings, input, sink, error)) return UsageError(error);

    FollowPlan follow;
    if (options.Follow) {
        follow.Folders = std::move(listed.Folders);
        PrepareFollow(options, settings, streams, input, follow);
    }
    const RunOutcome outcome = ExecuteSearch(input, sink);
    if (options.IndexStats) {
        const std::string stats = DescribeIndexFigures(outcome.Index);
        WriteAll(STDERR_FILENO, stats.data(), stats.size());
    }
    if (options.Follow) {
        if (const std::optional<int> status =
                FollowAfterSearch(input, names, follow, sink, outcome))
            return *status;
    }
    return ExitStatus(outcome, sink, listed.Problems);
}

}  // namespace
