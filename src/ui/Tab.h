#pragma once
// One result tab on the window's side, beside its record in the view state
// (state/ProgramSettings.h): its view, how its bytes are shown, the run whose
// result it shows, and what that result is cut to.

#include <optional>
#include <string>
#include <vector>

#include "engine/SearchRun.h"
#include "ui/common/CodePage.h"

namespace tallyrook::ui {

class ResultView;

struct Tab {
    ResultView* View = nullptr;  // a page of the tab widget, which owns it
    CodePage Page;               // the code page its lines are shown in
    bool Utf8Source = false;     // the source's first line is UTF-8
    // The input of the run whose result it shows, for the counts and the
    // timeline of that result and for refining it; none when it shows none.
    std::optional<RunInput> ShownRun;
    // The search strings of the results it refines (RunInput::Within) and the
    // time range it is cut to (RunInput::Times); a new source ends both.
    std::vector<std::string> Within;
    TimeRange Times;
};

}  // namespace tallyrook::ui
