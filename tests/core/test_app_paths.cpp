// Where the settings file and the help text are looked for.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "config/AppPaths.h"

namespace tallyrook {
namespace {

using test::TempFolder;

// A folder that nobody may write to, not even root: it does not exist.
constexpr const char* kMissing = "no-such-exe";

// googletest builds a new fixture for each test, so every test starts with its own empty root_.
class AppPathsTest : public testing::Test {
  protected:
    std::string Sub(const std::string& name) const { return root_.Path() + "/" + name; }
    void MakeFolder(const std::string& name) const {
        // create_directories returns false when the folder is already there, so each name may be
        // made only once per test. A failed ASSERT leaves just this helper, not the test that
        // called it.
        ASSERT_TRUE(std::filesystem::create_directories(Sub(name))) << name;
    }

    TempFolder root_;
};

// Runs the choice through a table: the executable's folder if it can be written to, then the
// config home, then .config under home. When none of these can be used, the path beside the
// executable is expected again, even though that folder does not exist.
TEST_F(AppPathsTest, SettingsBesideAWritableExecutableElseInTheConfigFolder) {
    enum class Where { Executable, ConfigHome, Home };
    struct Case {
        const char* name;
        bool exeWritable;
        // "" unset; "/x": x in the test's folder; anything else as it stands
        const char* configHome;
        const char* home;
        Where expected;
    } cases[] = {
        {"writable executable folder", true, "/cfg", "/home", Where::Executable},
        {"config home first", false, "/cfg", "/home", Where::ConfigHome},
        {"home without config home", false, "", "/home", Where::Home},
        {"relative config home counts as unset", false, "relative/cfg", "/home", Where::Home},
        {"relative home counts as unset", false, "", "home", Where::Executable},
        {"nothing set", false, "", "", Where::Executable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because choosing a path may create config folders that the
        // next case must not find.
        TempFolder folder;
        const std::string root = folder.Path();
        // The folder that cannot be written to is one that is never made; taking rights away with
        // chmod would not stop a test run as root.
        const std::string exe = root + (c.exeWritable ? "/exe" : std::string("/") + kMissing);
        if (c.exeWritable) ::mkdir(exe.c_str(), 0700);
        // "/cfg" becomes a path inside the test's folder, while "relative/cfg" and "" pass
        // unchanged. For "" the first character is the terminating zero, so reading v[0] is still
        // valid.
        auto value = [&](const char* v) { return v[0] == '/' ? root + v : std::string(v); };
        const std::string configHome = value(c.configHome), home = value(c.home);

        // The three values are the executable's folder, the config home and the home folder, in
        // that order.
        const AppPaths paths = ChooseAppPaths({exe, configHome, home});
        switch (c.expected) {
            case Where::Executable:
                EXPECT_EQ(paths.SettingsPath, exe + "/Settings.cfg");
                break;
            case Where::ConfigHome:
                EXPECT_EQ(paths.SettingsPath, root + "/cfg/tallyrook/Settings.cfg");
                break;
            case Where::Home:
                EXPECT_EQ(paths.SettingsPath, root + "/home/.config/tallyrook/Settings.cfg");
                break;
        }
        // The settings file itself is never made here: a first start finds none.
        EXPECT_NE(::access(paths.SettingsPath.c_str(), F_OK), 0);
    }
}

// Only home exists, the executable's folder is missing and the config home is unset, so the choice
// has to create both levels below home by itself.
TEST_F(AppPathsTest, MissingConfigFoldersAreMadePrivate) {
    // Neither home/.config nor home/.config/tallyrook exists yet.
    MakeFolder("home");
    const AppPaths paths = ChooseAppPaths({Sub(kMissing), "", Sub("home")});
    EXPECT_EQ(paths.SettingsPath, Sub("home/.config/tallyrook/Settings.cfg"));
    for (const char* made : {"home/.config", "home/.config/tallyrook"}) {
        struct stat st;
        // ASSERT rather than EXPECT, since st holds nothing to check if stat fails.
        ASSERT_EQ(::stat(Sub(made).c_str(), &st), 0) << made << ": " << std::strerror(errno);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits. A
        // folder made with 0777 under a umask of 022 would show 0755 here and fail.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
    // Asking again keeps the folder and what is in it.
    root_.Write("home/.config/tallyrook/Settings.cfg", "kept");
    // The file is written before this second call, so a choice that made the folder anew or
    // emptied the file would show in the check below.
    EXPECT_EQ(ChooseAppPaths({Sub(kMissing), "", Sub("home")}).SettingsPath, paths.SettingsPath);
    EXPECT_EQ(test::ReadFile(paths.SettingsPath), "kept");
}

TEST_F(AppPathsTest, AnExistingConfigFolderKeepsItsMode) {
    MakeFolder("cfg/tallyrook");
    // Set with chmod because the mode create_directories leaves depends on the umask. 0750 differs
    // from the 0700 of a newly made folder, so a reset to private would be noticed.
    ASSERT_EQ(::chmod(Sub("cfg/tallyrook").c_str(), 0750), 0);
    // The returned paths do not matter here, only what the call does to the folder.
    ChooseAppPaths({Sub(kMissing), Sub("cfg"), ""});
    struct stat st;
    ASSERT_EQ(::stat(Sub("cfg/tallyrook").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// The installed place is found from the executable's folder: from prefix/bin it is
// prefix/share/doc/tallyrook. With no help file in either place the path beside the executable is
// still returned, so a caller can get a path to a file that is not there.
TEST_F(AppPathsTest, HelpBesideTheExecutableElseAmongTheInstalledDocuments) {
    struct Case {
        const char* name;
        bool beside, installed;
        const char* expected;  // relative to the test's folder
    } cases[] = {
        {"beside", true, false, "prefix/bin/HelpFile.txt"},
        {"both: beside wins", true, true, "prefix/bin/HelpFile.txt"},
        {"installed", false, true, "prefix/share/doc/tallyrook/HelpFile.txt"},
        {"neither: beside", false, false, "prefix/bin/HelpFile.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string root = folder.Path();
        // Made in every case, because Write creates bin only when the help file goes beside the
        // executable.
        std::filesystem::create_directories(root + "/prefix/bin");
        if (c.beside) folder.Write("prefix/bin/HelpFile.txt", "help");
        if (c.installed) folder.Write("prefix/share/doc/tallyrook/HelpFile.txt", "help");
        // A trailing slash on the folder changes nothing.
        for (const std::string& exe : {root + "/prefix/bin", root + "/prefix/bin/"})
            EXPECT_EQ(ChooseAppPaths({exe, "", ""}).HelpPath, root + "/" + c.expected) << exe;
    }
}

// A check for mere existence would accept the folder beside the executable; the search has to pass
// it over and go on to the installed file.
TEST_F(AppPathsTest, AFolderNamedLikeTheHelpFileIsNotIt) {
    MakeFolder("bin/HelpFile.txt");
    root_.Write("share/doc/tallyrook/HelpFile.txt", "help");
    EXPECT_EQ(ChooseAppPaths({Sub("bin"), "", ""}).HelpPath,
              Sub("share/doc/tallyrook/HelpFile.txt"));
}

}  // namespace
}  // namespace tallyrook
