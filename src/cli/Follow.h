#pragma once
// --follow: after the search, the kept lines of what is appended to its files
// (and of new files in its folders) are printed as they come.

#include <atomic>

#include "cli/TerminalSink.h"
#include "engine/FollowLogs.h"
#include "engine/SearchRun.h"

namespace tallyrook::cli {

// Follows until `stop` is set (by a signal handler) or the output is closed
// or fails. The lines go to `sink`, which prints as they come. A reader that
// goes away is noticed while nothing is printed too (a pipe into head).
FollowEnd FollowLogs(const RunInput& input, FollowPlan plan, TerminalSink& sink,
                     const std::atomic<bool>& stop);

}  // namespace tallyrook::cli
