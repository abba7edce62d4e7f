#pragma once
// A tab that follows its logs after its run: the kept lines of what is
// appended to its files (and of new files in its folder) come in batches, in
// the page the tab's lines are kept in, as its run keeps them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/CodePages.h"
#include "engine/ResultLines.h"
#include "engine/SearchRun.h"

namespace tallyrook {

struct TabFollowPlan {
    std::vector<uint64_t> StartSizes;  // per file of the run: its size when the run began
    std::string Folder;                // the tab's folder, where new files are met; empty: none
    bool Recursive = false;            // the folder's whole tree
};

// Follows the files of `input` (the tab's run: search string in UTF-8) until
// `stop` is set or `show` returns false. `show` gets each batch of kept lines
// with visible text, about once a second at most, on the calling thread;
// `legacy` is the page of logs that are not UTF-8. Returns the lines kept.
int64_t FollowOnTab(RunInput input, const TabFollowPlan& plan, CodePageId legacy,
                    const std::function<bool(std::shared_ptr<const ResultLines>)>& show,
                    const std::atomic<bool>& stop);

}  // namespace tallyrook
