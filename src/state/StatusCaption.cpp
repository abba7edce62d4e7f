/*
 * Composes the window and application titles from a source title and a status; ChangeStatus stores
 * them in the given tab and the status itself in the view state.
 */
#include "state/StatusCaption.h"

namespace tallyrook {

CaptionText MakeStatusCaption(const std::string& sourceTitle, const std::string& status) {
    CaptionText out;
    if (sourceTitle.empty()) {
        out.WindowCaption = std::string(kProgramTitle) + " : " + status;
        out.AppTitle = kApplicationTitle;
        return out;
    }
    out.WindowCaption = "Tallyrook - " + sourceTitle + " : " + status;
    // The last part of the title: after its last path separator or colon.
    const size_t cut = sourceTitle.find_last_of("/\\:");
    // For "logs/a.log" cut is 4 and AppTitle becomes "a.log"; a title without a separator is used
    // whole.
    out.AppTitle = cut == std::string::npos ? sourceTitle : sourceTitle.substr(cut + 1);
    return out;
}

void ChangeStatus(ViewState& state, TProgramSettings& tab, const std::string& status) {
    state.StatusText = status;
    CaptionText caption = MakeStatusCaption(tab.SourceTitle, status);
    tab.WindowCaption = std::move(caption.WindowCaption);
    tab.AppTitle = std::move(caption.AppTitle);
}

}  // namespace tallyrook
