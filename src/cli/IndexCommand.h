#pragma once
// `--index`: making the indexes of files without searching them, and the
// sentence `--index-stats` prints after a search.

#include <string>
#include <vector>

#include "engine/RunOutcome.h"

namespace tallyrook::cli {

// Indexes each file (progress on standard error when it is a terminal) and
// tells how it went. Returns the exit status: 0, or 2 when a file failed.
int IndexFiles(const std::vector<std::string>& files, unsigned threads, bool listingProblems);

// What the indexes did for a search, as one line.
std::string DescribeIndexFigures(const IndexFigures& figures);

}  // namespace tallyrook::cli
