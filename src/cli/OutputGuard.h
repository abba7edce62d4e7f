#pragma once
// Keeps a run from reading its own output: with `tallyrook-search '' f >> f`
// every line printed lands at the end of f, is read again and printed again,
// and the file grows while it is searched.

#include <string>
#include <vector>

namespace tallyrook::cli {

// When `outputFd` is a regular file, takes out of `files` every file that is
// that same file (same device and inode, whatever name it is reached by) and
// returns one message per file taken out, in the order of `files`. Any other
// kind of output (terminal, pipe, device) cannot be read back as a log file,
// and nothing is taken out. A file that cannot be looked at stays in the list
// for the scan to report.
std::vector<std::string> TakeOutOutputFiles(int outputFd, std::vector<std::string>& files);

}  // namespace tallyrook::cli
