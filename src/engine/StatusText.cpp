/*
 * Maps a run's stage to its status text and joins the optional parts of the summary line in a
 * fixed order.
 */
#include "engine/StatusText.h"

#include <cstring>

#include "engine/RunSink.h"

namespace tallyrook {

const char* StageText(RunStage stage) {
    switch (stage) {
        case RunStage::Starting:
            return kStatusStarting;
        case RunStage::Preparing:
            return kStatusPreparing;
        case RunStage::Processing:
            return kStatusProcessing;
        case RunStage::Sorting:
            return kStatusSorting;
        case RunStage::Printing:
            return kStatusPrinting;
    }
    // Reached only by a value outside the listed stages, which still gets a text.
    return kStatusProcessing;
}

std::string BuildSummary(const SummaryInput& in) {
    std::string out = std::to_string(in.LinesCounter) + " Lines";
    if (!in.SourceTitle.empty()) out += " in " + in.SourceTitle;
    // Presets are counted from 0 but shown from 1: SelectedSet 0 reads "using preset 1". The sum
    // is an int, so 255 gives 256 and does not wrap.
    out += " found | using preset " + std::to_string(in.SelectedSet + 1);
    if (!in.PresetName.empty()) out += " (" + in.PresetName + ")";
    if (in.HasTerms) out += " and search string";
    if (in.SortColumn != kNoSortColumn &&
        (in.Order == SortOrder::Ascending || in.Order == SortOrder::Descending)) {
        out += in.Order == SortOrder::Descending ? " | sorted Descending by column "
                                                 : " | sorted Ascending by column ";
        out += std::to_string(in.SortColumn) + " (";
        if (in.ColumnNames && in.SortColumn < kColumnCount) {
            const ColumnName& name = (*in.ColumnNames)[in.SortColumn];
            // The length is capped at the array's size, as a name may fill it without a
            // terminating zero.
            out.append(name.data(), strnlen(name.data(), name.size()));
        }
        out += ")";
    }
    return out;
}

}  // namespace tallyrook
