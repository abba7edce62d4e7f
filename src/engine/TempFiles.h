#pragma once
// Temporary result files "Temp<n>.txt": beside the executable when the program
// keeps its files there (base/ProgramFolder.h), otherwise in a folder of the
// user's own. Each is created exclusively, so a file that already exists is
// never reused or overwritten.
//
// Every file made here is remembered until it is removed or kept, so that an
// interrupt (SIGINT, SIGTERM, SIGHUP) can remove what the run leaves behind.

#include <string>

#include "base/Problem.h"

namespace tallyrook {

struct TempFile {
    int Fd = -1;
    std::string Path;
    int Entry = -1;  // its place among the files removed on an interrupt; -1: none
};

// What decides where temporary result files go. An environment value that is
// empty or not an absolute path counts as unset.
struct TempDirPlaces {
    std::string ExecutableDir;
    std::string XdgCacheHome;
    std::string Home;
    std::string XdgRuntimeDir;
    std::string TmpDir;  // where a private folder is made; empty: /tmp
};

struct TempDirChoice {
    std::string Dir;       // empty: no usable folder could be found or made
    bool Private = false;  // a folder made with mkdtemp for this call alone
};

// The executable's folder when the program keeps its files there; else
// $XDG_CACHE_HOME/tallyrook, else $HOME/.cache/tallyrook, else
// $XDG_RUNTIME_DIR/tallyrook (created mode 0700 when missing). A chosen folder that is not a folder
// owned by this user, or that others may write to, is not used: then, as when none of those values
// is set, a new folder of mode 0700 is made with mkdtemp in TmpDir.
TempDirChoice ChooseTempDir(const TempDirPlaces& places);

// ChooseTempDir for this process and its environment, decided on the first call
// and then kept, so that at most one private folder is made per process. A
// private folder is removed at the exit and on an interrupt when it is empty.
std::string DefaultTempDir();

// Creates the first Temp<n>.txt (n = 0, 1, 2, ...) that does not exist yet, in
// dir, or in DefaultTempDir() when dir is empty.
// On failure returns false and the problem.
bool CreateTempResultFile(const std::string& folder, TempFile& out, Problem& problem);

// Deletes a file made by CreateTempResultFile and forgets it. Leaves Fd alone.
void RemoveTempFile(TempFile& file);
// Leaves the file on disk after this process (it was handed to a program that
// outlives the run): an interrupt no longer removes it. Leaves Fd alone.
void KeepTempFile(TempFile& file);

// Called once at the start of the program: SIGINT, SIGTERM and SIGHUP remove
// every temporary result file not yet removed or kept, then end the process by
// the same signal. A signal that is ignored at the start stays ignored.
void InstallTempFileCleanupOnSignals();

}  // namespace tallyrook
