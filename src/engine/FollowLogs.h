#pragma once
// Following a run's logs after the run: the kept lines of what is appended to
// its files (and of new files in its folders) are handed on as they come,
// read by LogFollower and tested by AppendedLines with the run's request.

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/CodePages.h"
#include "engine/RunSink.h"
#include "engine/SearchRun.h"

namespace tallyrook {

struct FollowPlan {
    std::vector<uint64_t> StartSizes;  // per file of the run: its size before the search
    // Per file of the run: a stream (standard input, a pipe), read to its end
    // by the search and never followed.
    std::vector<bool> Streams;
    std::vector<std::string> Folders;  // the folders among the sources
    bool Recursive = false;
    // The page of a file met while following (told by its first bytes), when
    // the run has a page per file.
    std::function<CodePageId(const std::string&)> PageOf;
    // Files never followed whatever their names (the output itself, which
    // would be read back as it is written).
    std::vector<std::pair<dev_t, ino_t>> Ignored;

    // False when every source is a stream.
    bool AnythingToFollow() const {
        return !Folders.empty() ||
               std::find(Streams.begin(), Streams.end(), false) != Streams.end();
    }
};

// Where the lines go. Lines come from the following thread.
class FollowOutput {
  public:
    virtual ~FollowOutput() = default;
    // The kept lines with visible text among one file's appended lines;
    // batch.File counts the run's files first, then the new ones. False:
    // stop following.
    virtual bool Lines(const LineBatch& batch) = 0;
    // The page of a file, told before its first lines come (with PageOf).
    virtual void SetFilePage(size_t file, CodePageId page) {
        (void)file;
        (void)page;
    }
    // After each look at the files; false: stop following.
    virtual bool Flush() { return true; }
    // A descriptor whose hang-up ends the following (the reader of a pipe
    // went away), or -1.
    virtual int WatchedFd() const { return -1; }
};

// Each file's size now (0 when it cannot be told): where following picks up
// after a search that began now.
std::vector<uint64_t> FileSizesNow(const std::vector<std::string>& files);

struct FollowEnd {
    int64_t Kept = 0;           // lines kept while following, with or without visible text
    bool OutputClosed = false;  // WatchedFd hung up
};

// Follows until `stop` is set (by a signal handler or another thread) or the
// output says stop.
FollowEnd FollowLogs(const RunInput& input, const FollowPlan& plan, FollowOutput& output,
                     const std::atomic<bool>& stop);

}  // namespace tallyrook
