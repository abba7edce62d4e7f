// tallyrook-search: the search engine without a window, for scripts and benchmarks.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/FileIO.h"
#include "cli/CliOptions.h"
#include "cli/FilePages.h"
#include "cli/Follow.h"
#include "cli/OutputGuard.h"
#include "cli/SearchText.h"
#include "cli/StreamSources.h"
#include "cli/TerminalSink.h"
#include "config/Settings.h"
#include "engine/ColumnNames.h"
#include "engine/SearchRun.h"
#include "engine/TempFiles.h"
#include "sources/FilePage.h"
#include "sources/FolderListing.h"
#include "sources/NamedStreams.h"
#include "sources/SampleLine.h"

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
volatile std::sig_atomic_t followStop = 0;
std::atomic<bool> followCancel{false};
void OnFollowSignal(int) {
    followStop = 1;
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

int Search(int argc, char** argv) {
    InstallTempFileCleanupOnSignals();
    const bool inputClosed = HoldClosedStandardStreams();
    if (inputClosed) MarkStandardInputClosed();
    ::signal(SIGPIPE, SIG_IGN);  // a closed output shows up as EPIPE and ends the run
    // A file size limit shows up as EFBIG, like a full disk: the run stops with
    // a message and removes its temporary file instead of being killed.
    ::signal(SIGXFSZ, SIG_IGN);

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

    // Without --config: the values of a first start.
    SearchSettings settings = FirstStartSearchSettings();
    if (options.ConfigFile) {
        const SearchSettingsRead read = ReadSearchSettings(*options.ConfigFile);
        if (!read.Ok) {
            PrintError(read.Message);
            return kExitError;
        }
        settings = read.Settings;
    }

    RunInput input;
    const uint8_t preset =
        static_cast<uint8_t>(options.Preset.value_or(settings.SelectedSet) % kPresetCount);
    input.SelectedSet = preset;
    input.PresetName = settings.PresetNames[preset];
    input.Columns = options.Columns.value_or(MaskOfRow(settings.PresetColumns[preset]));
    input.Separator = options.Separator.value_or(settings.Separator);
    input.CaseSensitive = options.CaseSensitive.value_or(settings.CaseSensitive);
    // Settings files may hold any number here: anything but 0 is the hard drive.
    input.Cache =
        options.Cache.value_or(settings.CacheType == 0 ? CacheType::Memory : CacheType::Disk);
    if (options.SortColumn) {
        input.SortColumn = *options.SortColumn;
        input.Order = options.Order;
        input.NumericSort = options.NumericSort;
    }
    if (options.CountBy) input.CountColumn = *options.CountBy;
    input.Times = {options.Since, options.Until, options.TimeColumn.value_or(0)};
    if (options.Timeline) input.CountColumn = input.Times.Column;
    input.Threads = options.Threads;
    input.CountOnly = options.Count;
    const char* tempDir = std::getenv("TALLYROOK_TEMP_DIR");
    // Unset: the default folder, made only when a run writes a file into it.
    if (tempDir && *tempDir) input.TempDir = tempDir;

    TerminalSink sink(options.Count, !options.NoStream && !input.Sorting(), input.Cache,
                      input.TempDir);
    if (options.CountBy)
        sink.CountValues(*options.CountBy, input.Separator, options.Top.value_or(SIZE_MAX));
    if (options.Timeline) sink.CountTimeline(*options.Timeline);
    if (options.Follow) sink.SummaryLater();
    FollowPlan follow;
    bool listingProblems = false;
    std::string title;
    StreamSources streams(inputClosed);
    for (const std::string& source : options.Sources) {
        const StreamSources::Kind stream = streams.Add(source);
        if (stream != StreamSources::Kind::NotAStream) {
            // Read once, where it is first named, as grep does.
            if (stream == StreamSources::Kind::Again) continue;
            input.Files.push_back(source);
            const std::string name = stream == StreamSources::Kind::StandardInput
                                         ? options.Label.value_or(source)
                                         : SingleFileSource(source).SourceTitle;
            title += (title.empty() ? "" : "; ") + name;
            continue;
        }
        struct stat st;
        if (::stat(source.c_str(), &st) != 0)
            return UsageError(source + ": " + std::strerror(errno));
        SourceInfo info;
        if (S_ISDIR(st.st_mode)) {
            follow.Folders.push_back(source);
            std::vector<Problem> problems;
            info = FolderSource(source, options.Recursive, &problems);
            for (const Problem& p : problems) {
                PrintError(Describe(p));
                listingProblems = true;
            }
        } else {
            info = SingleFileSource(source);
        }
        input.Files.insert(input.Files.end(), info.Files.begin(), info.Files.end());
        title += (title.empty() ? "" : "; ") + info.SourceTitle;
    }
    // A file that is also standard output is left out; like a file that
    // cannot be read, it makes the exit status 2.
    for (const std::string& problem : TakeOutOutputFiles(STDOUT_FILENO, input.Files)) {
        PrintError(problem);
        listingProblems = true;
    }
    input.LastFileIndex = static_cast<int32_t>(input.Files.size()) - 1;
    input.SourceTitle = title;

    // The first line of the first file names the columns and tells the code
    // page of the logs, as opening a source in the window does.
    std::string sample;
    bool sampleRead = false;
    if (!input.Files.empty()) {
        Problem problem;
        sampleRead = ReadSampleLine(input.Files[0], 0, sample, problem) == SampleStatus::Read;
        if (!sampleRead) sample.clear();
    }
    if (options.Encoding) {
        std::vector<CodePageId> pages;
        if (!PagesOfFiles(options, input.Files, settings.CodePage, input.CaseSensitive, pages,
                          error))
            return UsageError(error);
        input.SearchString = options.SearchString;
        if (!pages.empty()) {
            ByteBuffer names;
            Utf8Output(pages).Append(pages[0], sample, names);
            sample.assign(names.data(), names.size());
        }
        // With auto, a file taken as UTF-8 from its first bytes may hold
        // lines in the legacy page further on: they are printed as such.
        sink.PrintUtf8(pages, options.EncodingAuto ? settings.CodePage : CodePageId::Utf8);
        input.FilePages = std::move(pages);
    } else {
        input.SearchString =
            SearchBytes(options.SearchString, CodePageForSample(sample, settings.CodePage));
    }
    if (sampleRead && input.Separator != 0) {
        input.ColumnNames = ColumnNamesFromLine(sample, input.Separator).Names;
        if (options.Encoding) DropCutCharacters(input.ColumnNames);
    }

    if (options.Follow) {
        for (const std::string& name : streams.Named())
            PrintError(name +
                       " is read as a stream until its writers close it: it is not followed");
        CatchFollowSignals();
        input.Cancel = &followCancel;
        // Where each file is followed from: what the search is sure to read.
        for (const std::string& file : input.Files) {
            struct stat st;
            follow.StartSizes.push_back(::stat(file.c_str(), &st) == 0 ? st.st_size : 0);
            follow.Streams.push_back(IsNamedStream(file));
        }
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

    const RunOutcome outcome = ExecuteSearch(input, sink);
    if (options.Follow) {
        FollowEnd followed;
        // With only streams among the sources, the run ends with them.
        if (follow.AnythingToFollow() && !followStop && !sink.OutputClosed() &&
            !sink.OutputFailed())
            followed = FollowLogs(input, follow, sink, followStop);
        const int64_t kept = outcome.LinesCounter + followed.Kept;
        // The summary counts the lines of the search and of what followed; a
        // run that stopped early, or whose output went, has none.
        if (outcome.Completed && !followed.OutputClosed && !sink.OutputClosed() &&
            !sink.OutputFailed()) {
            const std::string line = RunSummary(input, outcome, kept) + "\n";
            WriteAll(STDERR_FILENO, line.data(), line.size());
        }
        if (followed.OutputClosed) return kept > 0 ? kExitFound : kExitNone;
        if (followStop) return sink.OutputFailed() ? kExitError : kExitFound;
    }
    if (sink.OutputClosed()) return outcome.LinesCounter > 0 ? kExitFound : kExitNone;
    if (!outcome.Completed || outcome.HadErrors || sink.HadErrors() || sink.OutputFailed() ||
        listingProblems)
        return kExitError;
    return outcome.LinesCounter > 0 ? kExitFound : kExitNone;
}

}  // namespace
