#pragma once
// The log source of a tab and the column names taken from it, without any
// window: what the open commands and the run's renaming do to a tab record.

#include <cstdint>
#include <string>

#include "base/Problem.h"
#include "sources/FolderListing.h"
#include "state/ProgramSettings.h"

namespace tallyrook {

// Makes `info` the tab's source: Files, LastFileIndex, SourceTitle, TabCaption.
void SetTabSource(TProgramSettings& tab, const SourceInfo& info);

enum class ColNamesResult {
    Unchanged,  // no separator is set: names and MaxColumn stay
    Cleared,    // the file is missing: the names are cleared, nothing else
    Named,      // names and MaxColumn taken from the sample: refresh the panel
    Failed,     // the file could not be read: the names stay cleared
};

// Names the tab's columns after line n of the file (n = 0: its first line,
// else its (n+1)-th non-empty line).
ColNamesResult GetColNames(TProgramSettings& tab, const std::string& path, int32_t n,
                           char separator, Problem& problem);

}  // namespace tallyrook
