#pragma once
// --follow: after the search, the kept lines of what is appended to its files
// (and of new files in its folders) are printed as they come.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/CodePages.h"
#include "cli/TerminalSink.h"
#include "engine/SearchRun.h"

namespace tallyrook::cli {

struct FollowPlan {
    std::vector<uint64_t> StartSizes;  // per file of the run: its size before the search
    // Per file of the run: a stream (standard input, a pipe), read to its end
    // by the search and never followed.
    std::vector<bool> Streams;
    std::vector<std::string> Folders;  // the folders among the sources
    bool Recursive = false;
    // With --encoding: the page of a file met while following.
    std::function<CodePageId(const std::string&)> PageOf;

    // False when every source is a stream.
    bool AnythingToFollow() const {
        return !Folders.empty() ||
               std::find(Streams.begin(), Streams.end(), false) != Streams.end();
    }
};

struct FollowEnd {
    int64_t Kept = 0;           // lines kept while following, with or without visible text
    bool OutputClosed = false;  // the reader of the output went away
};

// Follows until `stop` is set (by a signal handler) or the output is closed
// or fails. The lines go to `sink`, which prints as they come. A reader that
// goes away is noticed while nothing is printed too (a pipe into head).
FollowEnd FollowLogs(const RunInput& input, const FollowPlan& plan, TerminalSink& sink,
                     const std::atomic<bool>& stop);

}  // namespace tallyrook::cli
