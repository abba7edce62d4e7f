// The help text: copied beside the built programs, where the program looks
// for it, and naming every option of tallyrook-search.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "CliRunner.h"
#include "TestSupport.h"
#include "config/AppPaths.h"
#include "state/ProgramSettings.h"

namespace tallyrook {
namespace {

TEST(HelpFileTest, LiesBesideTheBuiltProgramsAsWritten) {
    const std::string exeDir = std::filesystem::path(TALLYROOK_SEARCH_BIN).parent_path().string();
    const AppPaths paths = ChooseAppPaths({exeDir, "", ""});
    EXPECT_EQ(paths.HelpPath, exeDir + "/HelpFile.txt");
    const std::string written = test::ReadFile(TALLYROOK_HELP_FILE);
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE(test::ReadFile(paths.HelpPath) == written)
        << paths.HelpPath << " is not the HelpFile.txt of the source tree";
}

// The heading names the program as its window title does: with the version of
// the build, which a new version in CMakeLists.txt changes.
TEST(HelpFileTest, HeadingCarriesTheProgramTitle) {
    const std::string help = test::ReadFile(TALLYROOK_HELP_FILE);
    EXPECT_EQ(help.substr(0, help.find('\n')),
              std::string(kProgramTitle) + " - Server logs navigation");
}

// An option added to tallyrook-search and not to the help shows here.
TEST(HelpFileTest, NamesEveryOptionOfTheCommandLineSearch) {
    const test::CliRun run = test::RunCli({"--help"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string help = test::ReadFile(TALLYROOK_HELP_FILE);
    const std::regex option(R"((^|[ ,])(--?[a-z][a-z-]*))");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[2].str());
    EXPECT_GE(options.size(), 10u) << run.out;
    for (const std::string& name : options)
        EXPECT_NE(help.find(name), std::string::npos) << name << " is not in HelpFile.txt";
    for (const char* variable : {"TALLYROOK_THREADS", "TALLYROOK_TEMP_DIR"})
        EXPECT_NE(help.find(variable), std::string::npos) << variable;
}

}  // namespace
}  // namespace tallyrook
