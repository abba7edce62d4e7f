#pragma once
// One result tab on the window's side, beside its record in the view state
// (state/ProgramSettings.h): its view, how its bytes are shown, the run whose
// result it shows, and what that result is cut to.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/SearchRun.h"
#include "state/ResultCut.h"
#include "ui/TabFollowJob.h"
#include "ui/common/CodePage.h"
#include "ui/view/FollowedLines.h"

namespace tallyrook::ui {

class ResultView;

struct Tab {
    ResultView* View = nullptr;  // a page of the tab widget, which owns it
    CodePage Page;               // the code page its lines are shown in
    bool Utf8Source = false;     // the source's first line is UTF-8
    // The input of the run whose result it shows, for the counts and the
    // timeline of that result and for refining it; none when it shows none.
    std::optional<RunInput> ShownRun;
    ResultCut Cut;  // shown beside the search box; a new source ends it
    // The folder it was opened on (its tree when Recursive), where following
    // meets new files; empty for a single log.
    std::string Folder;
    bool Recursive = false;
    // Where following picks up in each file of ShownRun: the sizes when its
    // run began, or when following last stopped.
    std::vector<uint64_t> FollowFrom;
    std::unique_ptr<TabFollowJob> Follow;  // while it follows its logs
    // The lines it appended since its run, kept by the cache setting.
    std::unique_ptr<FollowedLines> Followed;
    // While a sorted run of it is under way: what it showed before, which
    // comes back when the run is cancelled or fails.
    struct Shown {
        std::string RequestText, ResultText;
        int64_t LinesCounter = 0;
        int32_t MaxColumn = 0;
        std::optional<RunInput> ShownRun;
        std::vector<uint64_t> FollowFrom;
    };
    std::optional<Shown> BeforeSort;
};

}  // namespace tallyrook::ui
