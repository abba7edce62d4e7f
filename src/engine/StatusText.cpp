#include "engine/StatusText.h"

#include <cstring>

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
    out.AppTitle = cut == std::string::npos ? sourceTitle : sourceTitle.substr(cut + 1);
    return out;
}

void ChangeStatus(ViewState& state, TProgramSettings& tab, const std::string& status) {
    state.StatusText = status;
    CaptionText caption = MakeStatusCaption(tab.SourceTitle, status);
    tab.WindowCaption = std::move(caption.WindowCaption);
    tab.AppTitle = std::move(caption.AppTitle);
}

std::string BuildSummary(const SummaryInput& in) {
    std::string out = std::to_string(in.LinesCounter) + " Lines";
    if (!in.SourceTitle.empty()) out += " in " + in.SourceTitle;
    out += " found | using preset " + std::to_string(in.SelectedSet + 1);
    if (in.PresetNames) {
        const std::string& name = (*in.PresetNames)[in.SelectedSet % kPresetCount];
        if (!name.empty()) out += " (" + name + ")";
    }
    if (in.HasTerms) out += " and search string";
    if (in.SortColumn != kNoSort && (in.SortOrder == 0 || in.SortOrder == 1)) {
        out += in.SortOrder == 1 ? " | sorted Descending by column "
                                 : " | sorted Ascending by column ";
        out += std::to_string(in.SortColumn) + " (";
        if (in.ColumnNames && in.SortColumn < kColumnCount) {
            const ColumnName& name = (*in.ColumnNames)[in.SortColumn];
            out.append(name.data(), strnlen(name.data(), name.size()));
        }
        out += ")";
    }
    return out;
}

}  // namespace tallyrook
