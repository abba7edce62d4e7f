#pragma once
// The running executable's folder and what it tells about the program's own
// files. A build tree, or a copy unpacked in a folder of the user's, keeps its
// settings and temporary files beside the executable. An installed program
// (PREFIX/bin, with its help text in PREFIX/share/doc/tallyrook) never does,
// even where that folder is writable, as /usr/bin is for root: what it left
// there would belong to no package.

#include <string>

namespace tallyrook {

inline constexpr const char* kHelpFileName = "HelpFile.txt";

// A relative path would depend on the working folder: such a place from the
// environment counts as unset, as an empty one does.
bool IsSetPlace(const std::string& value);

// The environment variable's value, empty when it is not set.
std::string EnvValue(const char* name);

// The program's folder in the user's cache: $XDG_CACHE_HOME/tallyrook, else
// $HOME/.cache/tallyrook (given those values); empty when neither is set.
std::string UserCacheDir(const std::string& xdgCacheHome, const std::string& home);

// The folder of the running executable.
std::string ExecutableDir();

// PREFIX/share/doc/tallyrook/HelpFile.txt for an executable in PREFIX/bin.
std::string InstalledHelpPath(const std::string& exeDir);

// An installed program: no help text beside the executable, and one at
// InstalledHelpPath.
bool IsInstalledLayout(const std::string& exeDir);

// Whether the program keeps its own files beside the executable: its folder
// is writable and it is not an installed program.
bool KeepsFilesBeside(const std::string& exeDir);

}  // namespace tallyrook
