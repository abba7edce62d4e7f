#pragma once
// Temporary result files "Temp<n>.txt": beside the executable when that folder
// is writable, otherwise in the user's cache folder. Each is created
// exclusively, so a file that already exists is never reused or overwritten.

#include <string>

#include "base/Problem.h"

namespace tallyrook {

struct TempFile {
    int Fd = -1;
    std::string Path;
};

// The folder of the running executable.
std::string ExecutableDir();
// Where temporary result files go: the executable's folder when writable,
// else $XDG_CACHE_HOME/tallyrook or ~/.cache/tallyrook (created when missing).
std::string DefaultTempDir();

// Creates the first Temp<n>.txt (n = 0, 1, 2, ...) that does not exist yet.
// On failure returns false and the problem.
bool CreateTempResultFile(const std::string& dir, TempFile& out, Problem& problem);

}  // namespace tallyrook
