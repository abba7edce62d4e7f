/*
 * Fills a tab record from a log source and names its columns after a sample line. GetColNames
 * reads the line and leaves the rest to ColNamesFromSample, which callers holding a sample can use
 * directly.
 */
#include "state/TabSource.h"

#include "engine/ColumnNames.h"
#include "sources/SampleLine.h"

namespace tallyrook {

void SetTabSource(TProgramSettings& tab, const SourceInfo& info) {
    tab.Files = info.Files;
    tab.LastFileIndex = info.LastFileIndex;
    tab.SourceTitle = info.SourceTitle;
    tab.TabCaption = info.TabCaption;
}

ColNamesResult GetColNames(TProgramSettings& tab, const std::string& path, int32_t n,
                           char separator, Problem& problem) {
    // Tested here as well as in ColNamesFromSample, so that no file is read when there is no
    // separator.
    if (separator == 0) return ColNamesResult::Unchanged;
    std::string sample;
    return ColNamesFromSample(tab, ReadSampleLine(path, n, sample, problem), sample, separator);
}

ColNamesResult ColNamesFromSample(TProgramSettings& tab, FileStatus status,
                                  const std::string& sample, char separator) {
    if (separator == 0) return ColNamesResult::Unchanged;
    // Cleared before the status is looked at, so a missing or unreadable file leaves no old names
    // behind, while MaxColumn keeps its value.
    tab.ColumnNames = {};
    switch (status) {
        case FileStatus::Missing:
            return ColNamesResult::Cleared;
        case FileStatus::Failed:
            return ColNamesResult::Failed;
        case FileStatus::Found:
            break;
    }
    const DerivedColumns derived = ColumnNamesFromLine(sample, separator);
    tab.ColumnNames = derived.Names;
    tab.MaxColumn = derived.MaxColumn;
    return ColNamesResult::Named;
}

}  // namespace tallyrook
