#pragma once
// The log source of a tab and the column names taken from it, without any
// window: what the open commands and the run's renaming do to a tab record.

#include <cstdint>
#include <string>

#include "base/Problem.h"
#include "sources/FolderListing.h"
#include "sources/SampleLine.h"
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
// The same from a sample line read already: `status` is what ReadSampleLine
// said of it, so that a source's first line is read once for its code page
// and its names.
ColNamesResult ColNamesFromSample(TProgramSettings& tab, FileStatus status,
                                  const std::string& sample, char separator);

}  // namespace tallyrook
