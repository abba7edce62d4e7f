// Whether the program keeps its own files beside the executable: a build tree
// or a portable copy does, an installed program never does, even in a folder
// it may write to (root in /usr/bin). Checked through both users of the rule:
// the settings path and the folder of temporary result files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "base/ProgramFolder.h"
#include "config/AppPaths.h"
#include "engine/TempFiles.h"

namespace tallyrook {
namespace {

using test::TempFolder;

TEST(ProgramFolderTest, AnInstalledProgramKeepsNothingBesideItself) {
    struct Case {
        const char* name;
        const char* helpBeside;     // "": none; else what stands at prefix/bin/HelpFile.txt
        const char* helpInstalled;  // likewise at prefix/share/doc/tallyrook/HelpFile.txt
        bool installed;
    } cases[] = {
        {"build tree: help beside", "file", "", false},
        {"portable copy without help", "", "", false},
        {"installed in a writable prefix", "", "file", true},
        {"help in both places: the copy beside wins", "file", "file", false},
        {"a folder named like the installed help", "", "folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        const std::string bin = root.Path() + "/prefix/bin";
        std::filesystem::create_directories(bin);
        auto place = [&](const std::string& path, const std::string& what) {
            if (what == "file") root.Write(path, "help");
            if (what == "folder") std::filesystem::create_directories(root.Path() + "/" + path);
        };
        place("prefix/bin/HelpFile.txt", c.helpBeside);
        place("prefix/share/doc/tallyrook/HelpFile.txt", c.helpInstalled);

        EXPECT_EQ(IsInstalledLayout(bin), c.installed);
        EXPECT_EQ(IsInstalledLayout(bin + "/"), c.installed);
        EXPECT_EQ(KeepsFilesBeside(bin), !c.installed);

        const std::string config = root.Path() + "/config", cache = root.Path() + "/cache";
        const AppPaths paths = ChooseAppPaths({bin, config, ""});
        EXPECT_EQ(paths.SettingsPath,
                  (c.installed ? config + "/tallyrook" : bin) + "/Settings.cfg");
        const TempDirChoice temp = ChooseTempDir({bin, cache, "", "", root.Path()});
        EXPECT_EQ(temp.Dir, c.installed ? cache + "/tallyrook" : bin);
        EXPECT_FALSE(temp.Private);
    }
}

TEST(ProgramFolderTest, InstalledHelpPathIsBesideTheBinFolder) {
    const struct {
        const char* exeDir;
        const char* expected;
    } cases[] = {
        {"/usr/bin", "/usr/share/doc/tallyrook/HelpFile.txt"},
        {"/opt/t/bin/", "/opt/t/share/doc/tallyrook/HelpFile.txt"},
        {"/bin", "/share/doc/tallyrook/HelpFile.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledHelpPath(c.exeDir), c.expected) << c.exeDir;
}

}  // namespace
}  // namespace tallyrook
