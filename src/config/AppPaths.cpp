#include "config/AppPaths.h"

#include <cstdlib>

#include "base/FileIO.h"
#include "base/ProgramFolder.h"

namespace tallyrook {
namespace {

// A relative path would depend on the working folder: it counts as unset.
bool IsSet(const std::string& value) {
    return !value.empty() && value[0] == '/';
}

std::string Join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string SettingsPath(const AppPlaces& places, const std::string& exeDir) {
    if (KeepsFilesBeside(exeDir)) return Join(exeDir, kSettingsFileName);
    std::string dir;
    if (IsSet(places.XdgConfigHome))
        dir = WithoutTrailingSlashes(places.XdgConfigHome) + "/tallyrook";
    else if (IsSet(places.Home))
        dir = WithoutTrailingSlashes(places.Home) + "/.config/tallyrook";
    else
        return Join(exeDir, kSettingsFileName);
    MakeFolders(dir);
    return Join(dir, kSettingsFileName);
}

std::string HelpPath(const std::string& exeDir) {
    const std::string beside = Join(exeDir, kHelpFileName);
    if (IsRegularFile(beside)) return beside;
    const std::string installed = InstalledHelpPath(exeDir);
    return IsRegularFile(installed) ? installed : beside;
}

}  // namespace

AppPaths ChooseAppPaths(const AppPlaces& places) {
    const std::string exeDir = WithoutTrailingSlashes(places.ExecutableDir);
    return {SettingsPath(places, exeDir), HelpPath(exeDir)};
}

AppPaths DefaultAppPaths() {
    return ChooseAppPaths({ExecutableDir(), Env("XDG_CONFIG_HOME"), Env("HOME")});
}

}  // namespace tallyrook
