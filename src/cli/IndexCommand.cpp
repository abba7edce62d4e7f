/*
 * Indexes files one after another, each with several threads, and sums the outcomes into one
 * closing line on standard error. On a terminal the work on a file runs in a background task while
 * this thread redraws a progress line from a shared byte counter; otherwise IndexFile is called
 * directly. A file that fails is reported at once and does not stop the ones after it. The
 * sentence about a search's index figures is built here too, with the same size format.
 */
#include "cli/IndexCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "base/FileIO.h"
#include "base/Problem.h"
#include "engine/SpanBuild.h"
#include "engine/SpanIndex.h"

namespace tallyrook::cli {
namespace {

// Steps up a unit at each power of 1024: 1023 gives "1023 B" and 1536 gives "1.5 KiB".
std::string Bytes(uint64_t n) {
    char text[32];
    if (n < 1024)
        std::snprintf(text, sizeof text, "%u B", static_cast<unsigned>(n));
    else if (n < (uint64_t{1} << 20))
        std::snprintf(text, sizeof text, "%.1f KiB", n / 1024.0);
    else if (n < (uint64_t{1} << 30))
        std::snprintf(text, sizeof text, "%.1f MiB", n / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%.2f GiB", n / 1073741824.0);
    return text;
}

void Say(const std::string& line) {
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

// A changed file is told apart first, as its cause is no system error. OfIndex then decides
// whether the error is laid to the index's path or to the log's.
std::string WhyNotIndexed(const std::string& path, const FileIndexing& r) {
    if (r.Result == FileIndexing::Outcome::Changed)
        return "it was written to while it was read (a log still being written is read whole; "
               "index it once it is rotated)";
    if (r.OfIndex) return Describe(Problem{ProblemKind::IndexWrite, r.IndexPath, r.Error});
    return Describe(Problem{ProblemKind::Read, path, r.Error});
}

}  // namespace

int IndexFiles(const std::vector<std::string>& files, unsigned threads, bool listingProblems) {
    const std::string dir = DefaultIndexDir();
    if (dir.empty()) {
        Say("tallyrook-search: no folder for the indexes: neither XDG_CACHE_HOME nor HOME is "
            "set\n");
        return 2;
    }
    // hardware_concurrency may return 0 when the number is not known, hence the floor of one.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    size_t indexed = 0, upToDate = 0, small = 0, compressed = 0, changed = 0, failed = 0,
           setAside = 0;
    uint64_t signedBytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        std::atomic<uint64_t> done{0};
        FileIndexing r;
        struct stat st;
        // The shift counts the whole spans in the file. When stat fails or the path is no regular
        // file, the test is false and IndexFile is left to give the outcome.
        if (::stat(files[i].c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            (static_cast<uint64_t>(st.st_size) >> kDefaultSpanShift) < kMinSpansToIndex) {
            // Too small to index: told without opening it or starting a thread.
            r.Result = FileIndexing::Outcome::TooSmall;
        } else if (!terminal) {
            r = IndexFile(files[i], dir, kDefaultSpanShift, threads, done);
        } else {
            // launch::async is needed: a deferred task never becomes ready under wait_for, and the
            // loop below would not end. The lambda refers to `done` and `i`, which stay alive
            // because get() waits within the same turn of the loop.
            auto job = std::async(std::launch::async, [&] {
                return IndexFile(files[i], dir, kDefaultSpanShift, threads, done);
            });
            // A file done within 200 ms draws no progress. "\r" goes back to the start of the
            // line, and "\x1b[K" wipes what a longer earlier text left behind it.
            while (job.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
                Say("\rindexing " + std::to_string(i + 1) + " of " + std::to_string(files.size()) +
                    ": " + files[i] + ", " + Bytes(done.load()) + "\x1b[K");
            r = job.get();
        }
        // Counted apart from the outcome, so one file can add to this figure and to one of those
        // below.
        setAside += r.SetAside;
        using Outcome = FileIndexing::Outcome;
        switch (r.Result) {
            case Outcome::Indexed:
                ++indexed;
                signedBytes += r.BytesSigned;
                break;
            case Outcome::UpToDate:
                ++upToDate;
                break;
            case Outcome::TooSmall:
                ++small;
                break;
            case Outcome::Compressed:
                ++compressed;
                break;
            case Outcome::Changed:
            case Outcome::Failed:
                // Both outcomes print a reason but are summed apart. The progress line is cleared
                // first so that the message starts on a clean line.
                r.Result == Outcome::Changed ? ++changed : ++failed;
                if (terminal) Say("\r\x1b[K");
                Say("tallyrook-search: " + files[i] +
                    ": not indexed: " + WhyNotIndexed(files[i], r) + "\n");
                break;
        }
    }
    if (terminal) Say("\r\x1b[K");
    PruneIndexes(dir);
    std::string line = "Indexed " + std::to_string(indexed) + " file" + (indexed == 1 ? "" : "s") +
                       " (" + Bytes(signedBytes) + " newly)";
    if (upToDate) line += "; " + std::to_string(upToDate) + " up to date";
    // The size is fixed text: it has to be changed along with kDefaultSpanShift or
    // kMinSpansToIndex.
    if (small) line += "; " + std::to_string(small) + " too small to index (under 4 MiB)";
    if (compressed) line += "; " + std::to_string(compressed) + " compressed, not indexed";
    if (setAside)
        line += "; " + std::to_string(setAside) + " damaged index" + (setAside == 1 ? "" : "es") +
                " set aside";
    if (changed) line += "; " + std::to_string(changed) + " written to while read";
    if (failed) line += "; " + std::to_string(failed) + " failed";
    Say(line + ". Indexes: " + dir + "\n");
    // Small and compressed files leave the status at 0. A problem met by the caller while listing
    // gives 2 even if every file found was indexed.
    return failed || changed || listingProblems ? 2 : 0;
}

// The span total is the sum of both counts: 90 skipped and 10 read print as "90 of 100 spans
// skipped". The later parts appear only when their count is not zero.
std::string DescribeIndexFigures(const IndexFigures& f) {
    std::string line = "Index: " + std::to_string(f.FilesIndexed) + " file" +
                       (f.FilesIndexed == 1 ? "" : "s") + " read through an index, " +
                       std::to_string(f.SpansSkipped) + " of " +
                       std::to_string(f.SpansSkipped + f.SpansRead) + " spans skipped (" +
                       Bytes(f.BytesSkipped) + " of " + Bytes(f.BytesIndexed) + " indexed)";
    if (f.FilesSigned)
        line += "; indexed now: " + std::to_string(f.FilesSigned) + " file" +
                (f.FilesSigned == 1 ? "" : "s") + ", " + Bytes(f.BytesSigned);
    if (f.FilesStale)
        line += "; " + std::to_string(f.FilesStale) + " changed since indexed, read whole";
    if (f.FilesSetAside)
        line += "; " + std::to_string(f.FilesSetAside) + " with a damaged index, set aside (" +
                "--index makes it again), read whole";
    if (f.FilesCompressed)
        line += "; " + std::to_string(f.FilesCompressed) + " compressed, never indexed";
    return line + "\n";
}

}  // namespace tallyrook::cli
