/*
 * Works out where the program's own files belong, from the executable's path and from environment
 * values handed in. KeepsFilesBeside asks IsInstalledLayout, which looks for the help text beside
 * the executable and then at InstalledHelpPath.
 */
#include "base/ProgramFolder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "base/FileIO.h"

namespace tallyrook {

bool IsSetPlace(const std::string& value) {
    return !value.empty() && value[0] == '/';
}

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string UserCacheDir(const std::string& xdgCacheHome, const std::string& home) {
    if (IsSetPlace(xdgCacheHome)) return xdgCacheHome + "/tallyrook";
    if (IsSetPlace(home)) return home + "/.cache/tallyrook";
    return std::string();
}

std::string ExecutableDir() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the length it returns.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, n);
    const size_t cut = path.rfind('/');
    return cut == std::string::npos || cut == 0 ? "/" : path.substr(0, cut);
}

std::string InstalledHelpPath(const std::string& exeDir) {
    const std::string prefix = FolderOf(WithoutTrailingSlashes(exeDir));
    // A prefix of "/" is dropped so that the path starts with "/share", not "//share".
    return (prefix == "/" ? "" : prefix) + "/share/doc/tallyrook/" + kHelpFileName;
}

bool IsInstalledLayout(const std::string& exeDir) {
    return !IsRegularFile(WithoutTrailingSlashes(exeDir) + "/" + kHelpFileName) &&
           IsRegularFile(InstalledHelpPath(exeDir));
}

bool KeepsFilesBeside(const std::string& exeDir) {
    return !exeDir.empty() && ::access(exeDir.c_str(), W_OK) == 0 && !IsInstalledLayout(exeDir);
}

}  // namespace tallyrook
