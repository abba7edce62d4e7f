#pragma once
// Where the program's own files are: the settings file "Settings.cfg" and the
// help text "HelpFile.txt". Both lie beside the executable in a portable copy
// or a build tree; an installed program keeps its settings in the user's
// configuration folder and finds its help among the installed documents.

#include <string>

#include "base/ProgramFolder.h"

namespace tallyrook {

// What decides the places. An environment value that is empty or not an
// absolute path counts as unset.
struct AppPlaces {
    std::string ExecutableDir;  // the folder of the running executable
    std::string XdgConfigHome;  // $XDG_CONFIG_HOME
    std::string Home;           // $HOME
};

struct AppPaths {
    std::string SettingsPath;  // full path of Settings.cfg
    std::string HelpPath;      // full path of HelpFile.txt
};

inline constexpr const char* kSettingsFileName = "Settings.cfg";

// Settings.cfg: beside the executable when the program keeps its files there
// (base/ProgramFolder.h: a writable folder, not an installed program); else in
// $XDG_CONFIG_HOME/tallyrook, else in $HOME/.config/tallyrook, that folder
// (and any missing one above it) made with mode 0700 when missing. When the
// folder cannot be made the path still names it, so that a save reports why
// it fails there; with neither value set the path is beside the executable.
//
// HelpFile.txt: beside the executable when a file of that name is there; else
// in ../share/doc/tallyrook/ from the executable's folder (an installed
// program: /usr/bin and /usr/share/doc/tallyrook) when it is there; when it is
// in neither place, beside the executable, the path a failure to open it names.
AppPaths ChooseAppPaths(const AppPlaces& places);

// ChooseAppPaths for this process: ExecutableDir() and its environment.
AppPaths DefaultAppPaths();

}  // namespace tallyrook
