#pragma once
// Temporary result files "Temp<n>.txt": beside the executable when that folder
// is writable, otherwise in the user's cache folder. Each is created
// exclusively, so a file that already exists is never reused or overwritten.

#include <string>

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
// On failure returns false and a message naming the folder and the reason.
bool CreateTempResultFile(const std::string& dir, TempFile& out, std::string& error);

// Writes all of [data, data + n) to fd; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t n);

}  // namespace tallyrook
