/*
 * Picks the paths of the settings file and the help text from three folder values. ChooseAppPaths
 * strips the executable's folder once and passes it to both path builders. Choosing the settings
 * path can create folders on the disk, so asking for the paths has a side effect.
 */
#include "config/AppPaths.h"

#include "base/FileIO.h"
#include "base/ProgramFolder.h"

namespace tallyrook {
namespace {

// Adds a slash only where one is missing: "/opt/t" gives "/opt/t/Settings.cfg", "/" gives
// "/Settings.cfg", and an empty folder leaves the bare name.
std::string Join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string SettingsPath(const AppPlaces& places, const std::string& exeDir) {
    if (KeepsFilesBeside(exeDir)) return Join(exeDir, kSettingsFileName);
    std::string dir;
    if (IsSetPlace(places.XdgConfigHome))
        dir = WithoutTrailingSlashes(places.XdgConfigHome) + "/tallyrook";
    else if (IsSetPlace(places.Home))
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
    return ChooseAppPaths({ExecutableDir(), EnvValue("XDG_CONFIG_HOME"), EnvValue("HOME")});
}

}  // namespace tallyrook
