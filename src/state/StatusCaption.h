#pragma once
// The window caption that shows the status.

#include <string>

#include "state/ProgramSettings.h"
#include "state/ViewState.h"

namespace tallyrook {

struct CaptionText {
    std::string WindowCaption;
    std::string AppTitle;
};

// Caption and application title for a status, given the tab's source title.
CaptionText MakeStatusCaption(const std::string& sourceTitle, const std::string& status);

// Stores the status and the caption it gives in the state and the tab.
void ChangeStatus(ViewState& state, TProgramSettings& tab, const std::string& status);

}  // namespace tallyrook
