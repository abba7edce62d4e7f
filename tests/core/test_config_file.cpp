/*
 * Checks the settings file in both directions: StoredSettings values are formatted to text and
 * compared byte for byte with fixture files, and text is parsed into a table and looked up by key.
 * The two value builders mirror the fixtures, so a change to a builder needs the same change in
 * its fixture. Tests that touch the disk work in a TempFolder. The save tests share a class that
 * puts an old file in place first, then look at the report, the file content and the folder
 * listing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "test_config_support.h"

namespace tallyrook {
namespace {

using test::ConfigFixture;
using test::ReadFile;
using test::TempFolder;
using namespace std::string_literals;

// The values of tests/data/config/first_start.cfg.
StoredSettings FirstStartValues() {
    // LastDir and Extra are not set here, so the comparison with the fixture also depends on the
    // defaults of StoredSettings.
    StoredSettings v;
    v.UseNotepad = false;
    v.AutoSaveConfig = true;
    v.BackgroundColor = kClBtnFace;
    v.FontSize = 9;
    v.SelectedSet = 0;
    v.Separator = '\t';
    v.CacheType = 1;
    v.CaseSensitivity = true;
    for (int n = 0; n < kPresetCount; ++n) {
        v.PresetNames[n] = std::to_string(n);
        for (int c = 0; c < kColumnCount; ++c)
            v.PresetColumns[n][c] = 1;
    }
    return v;
}

// The values of tests/data/config/mixed.cfg.
StoredSettings MixedValues() {
    StoredSettings v;
    v.UseNotepad = true;
    v.AutoSaveConfig = false;
    v.BackgroundColor = 0x00C08040;
    v.FontSize = 12;
    v.SelectedSet = 3;
    v.LastDir = "/srv/game logs/a=b";
    v.Separator = '\0';
    v.CacheType = 0;
    v.CaseSensitivity = false;
    v.PresetNames = {"ITEM", "ip", "COIN", "AT", "QST", "Chat log", "", "?"};
    // A column is off where n + c is a multiple of 3: columns 0 and 3 for preset 0, column 2 for
    // preset 1. The pattern shifts by one per preset, so columns written under the next preset's
    // number show up as a difference.
    for (int n = 0; n < kPresetCount; ++n)
        for (int c = 0; c < kColumnCount; ++c)
            v.PresetColumns[n][c] = (n + c) % 3 != 0;
    return v;
}

TEST(ConfigFileWriter, MatchesHandWrittenFiles) {
    const struct {
        const char* fixture;
        StoredSettings values;
    } cases[] = {{"first_start.cfg", FirstStartValues()}, {"mixed.cfg", MixedValues()}};
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string expected = ReadFile(ConfigFixture(c.fixture));
        // Stops the test on an absent or cut fixture, which would otherwise look like a formatting
        // error.
        ASSERT_GT(expected.size(), 3000u) << "fixture missing";
        EXPECT_EQ(FormatSettingsFile(c.values), expected);

        // Both cases use the same path, so the second save also has to replace an existing file.
        const std::string path = folder.Path() + "/Settings.cfg";
        ASSERT_TRUE(WriteSettingsFile(path, c.values).Ok());
        EXPECT_EQ(ReadFile(path), expected);
    }
}

TEST(ConfigFileWriter, ExtraSettingsFollowTheFixedLines) {
    StoredSettings values = MixedValues();
    // The value a=b goes out unescaped. That is enough because the reader splits a line at its
    // first =, so Theme=a=b gives key Theme and value a=b.
    values.Extra = {{"CodePage", "1251"}, {"Theme", "a=b"}};
    const std::string text = FormatSettingsFile(values);
    EXPECT_EQ(text, ReadFile(ConfigFixture("mixed.cfg")) + "CodePage=1251\r\nTheme=a=b\r\n");

    const ConfigTable table = ParseConfigText(text);
    EXPECT_EQ(FindConfigValue(table, "CodePage"), "1251");
    EXPECT_EQ(FindConfigValue(table, "Theme"), "a=b");
}

TEST(ConfigFileWriter, TextsTheReaderCannotTakeBackAreWrittenEmpty) {
    // A folder name may hold a line end or a byte 1A. Written as it stands,
    // it cut the file there (1A) or split its line, and a line end inside a
    // preset name could set a later key before its own line did.
    for (const std::string& bad : {"\n"s, "\r"s, "\x1a"s}) {
        // The bad characters don't print, so the trace shows their codes: 10, 13 or 26.
        SCOPED_TRACE(static_cast<int>(bad[0]));
        StoredSettings values = MixedValues();
        // With a line feed written as it stands, CacheType=7 would become a line of its own and,
        // as the first occurrence wins, hide the real value 0. A carriage return would be dropped
        // by the reader instead, giving /srv/logsCacheType=7.
        values.LastDir = "/srv/logs" + bad + "CacheType=7";
        values.PresetNames[1] = "ip" + bad + "CaseSensitivity=-1";
        values.Separator = bad[0];
        values.Extra = {{"Theme", "dark" + bad}};
        const std::string text = FormatSettingsFile(values);
        // One Extra entry adds one line to the 295 fixed ones. This count is needed because a
        // lookup gives an empty string for an absent key as well as for an empty value; a line
        // feed that slipped through would raise it.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 296);
        const ConfigTable table = ParseConfigText(text);
        EXPECT_EQ(FindConfigValue(table, "LastDir"), "");
        EXPECT_EQ(FindConfigValue(table, "Name1"), "");
        EXPECT_EQ(FindConfigValue(table, "Separator"), "");
        EXPECT_EQ(FindConfigValue(table, "Theme"), "");
        // Everything after them reads back as written.
        EXPECT_EQ(FindConfigValue(table, "Name2"), "COIN");
        EXPECT_EQ(FindConfigValue(table, "CacheType"), "0");
        EXPECT_EQ(FindConfigValue(table, "CaseSensitivity"), "0");
    }
}

struct ReaderCase {
    const char* what;
    // A std::string rather than a char pointer, so that cases with a zero byte keep what follows
    // it. Such literals need the s suffix, or the conversion stops at the zero.
    std::string text;
    const char* key;
    std::string value;  // empty: absent or empty
};

// Each text is parsed afresh and one key is looked up. EOF! counts only as a whole line in exactly
// this spelling, and a carriage return never ends a line: A=1\rB=2 becomes the single line A=1B=2,
// so A holds 1B=2.
TEST(ConfigFileReader, LookupRules) {
    const ReaderCase cases[] = {
        {"first occurrence wins", "A=1\r\nA=2\r\n", "A", "1"},
        {"an empty first occurrence wins", "A=\r\nA=2\r\n", "A", ""},
        {"EOF! ends the file", "EOF!\r\nA=1\r\n", "A", ""},
        {"keys before EOF! count", "A=1\r\nEOF!\r\nB=2\r\n", "A", "1"},
        {"keys after EOF! are absent", "A=1\r\nEOF!\r\nB=2\r\n", "B", ""},
        {"EOF! with LF alone", "EOF!\nA=1\n", "A", ""},
        {"EOF! followed by a blank", "EOF! \r\nA=1\r\n", "A", "1"},
        {"EOF! in lower case", "eof!\r\nA=1\r\n", "A", "1"},
        {"EOF! as a value", "X=EOF!\r\nA=1\r\n", "A", "1"},
        {"comment", "//A=1\r\nA=2\r\n", "A", "2"},
        {"keys are case-sensitive", "a=1\r\n", "A", ""},
        {"blank before =", "A =1\r\n", "A", ""},
        {"blanks around =", "A = 1\r\n", "A", ""},
        {"blank before the key", " A=1\r\n", "A", ""},
        {"blank after = belongs to the value", "A= 1 \r\n", "A", " 1 "},
        {"a longer key is another key", "AB=1\r\nA=2\r\n", "A", "2"},
        {"line without =", "A\r\nA=1\r\n", "A", "1"},
        {"further = belong to the value", "A=b=c\r\n", "A", "b=c"},
        {"= as value", "Separator==\r\n", "Separator", "="},
        {"tab as value", "Separator=\t\r\n", "Separator", "\t"},
        {"zero byte ends the value", "A=x\0y\r\n"s, "A", "x"},
        {"zero byte first", "A=\0y\r\nA=2\r\n"s, "A", ""},
        {"lone CR is dropped", "A=x\ry\r\n", "A", "xy"},
        {"lone CR does not end the line", "A=1\rB=2\r\n", "A", "1B=2"},
        {"CR CR LF", "A=x\r\r\nB=1\r\n", "A", "x"},
        {"CR at the very end", "A=x\r", "A", "x"},
        {"LF alone ends lines", "A=1\nB=2", "B", "2"},
        {"last line without line end", "A=1\r\nB=2", "B", "2"},
        {"byte 26 ends the file", "A=1\x1a\r\nB=2\r\n", "A", "1"},
        {"nothing after byte 26", "A=1\r\n\x1a\r\nB=2\r\n", "B", ""},
        {"empty text", "", "A", ""},
    };
    for (const ReaderCase& c : cases) {
        EXPECT_EQ(FindConfigValue(ParseConfigText(c.text), c.key), c.value) << c.what;
    }
}

TEST(ConfigFileReader, LinesHaveNoLengthLimit) {
    const std::string longValue(200000, 'x');
    const ConfigTable table = ParseConfigText("A=" + longValue + "\r\nB=2\r\n");
    EXPECT_EQ(FindConfigValue(table, "A"), longValue);
    // Finding B shows that the rest of the long line was not taken for further lines.
    EXPECT_EQ(FindConfigValue(table, "B"), "2");
}

TEST(ConfigFileReader, ReadsFilesAndTellsMissingFromFailed) {
    TempFolder folder;
    const std::string path = folder.Write("Settings.cfg", "Name3=QST\r\n");
    const ConfigRead found = ReadConfigFile(path);
    EXPECT_EQ(found.State, FileStatus::Found);
    EXPECT_EQ(FindConfigValue(found.Table, "Name3"), "QST");

    EXPECT_EQ(ReadConfigFile(folder.Path() + "/none.cfg").State, FileStatus::Missing);
    // Here a parent in the path is a regular file, so the system reports ENOTDIR rather than
    // ENOENT. Both count as Missing, not as Failed.
    EXPECT_EQ(ReadConfigFile(path + "/below-a-file.cfg").State, FileStatus::Missing);

    // A folder exists but can't be read as a file, so it must not pass for a missing one.
    const ConfigRead failed = ReadConfigFile(folder.Path());
    EXPECT_EQ(failed.State, FileStatus::Failed);
    EXPECT_NE(failed.Message.find(std::strerror(EISDIR)), std::string::npos) << failed.Message;
    EXPECT_TRUE(failed.Table.Values.empty());
}

TEST(ConfigFileReader, OnlyRegularFilesAreRead) {
    // A FIFO kept the read waiting for a writer for ever, and a device such as
    // /dev/zero was read without end until memory ran out.
    TempFolder folder;
    const std::string fifo = folder.Path() + "/fifo.cfg";
    // Mode 0600 lets the owner open the FIFO, so the refusal comes from the file type and not from
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = folder.Path() + "/zero.cfg";
    // A link reaches the device without creating a device node, which needs privileges. The
    // message must name the link's own path.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string& path : {fifo, zero}) {
        const ConfigRead read = ReadConfigFile(path);
        EXPECT_EQ(read.State, FileStatus::Failed) << path;
        EXPECT_EQ(read.Message, "I/O error\n" + path + ": not a regular file");
        EXPECT_TRUE(read.Table.Values.empty());
    }
}

// A failed save leaves the old file as it was and no temporary file behind.
class ConfigAtomicSave : public ::testing::Test {
  protected:
    void SetUp() override { folder_.Write("Settings.cfg", kOld); }

    // The listing must hold exactly one name, so a leftover temporary file fails here even when
    // the old content is unchanged.
    void ExpectOldFileIntact() {
        EXPECT_EQ(ReadFile(path_), kOld);
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"Settings.cfg"});
    }

    static constexpr const char* kOld = "//old settings\r\nName0=KEEP\r\n";
    // Must stay declared before path_, whose initializer calls folder_.Path(); members are
    // initialized in declaration order.
    TempFolder folder_;
    std::string path_ = folder_.Path() + "/Settings.cfg";
};

TEST_F(ConfigAtomicSave, ReplacesTheFileAndKeepsItsPermissions) {
    // 0640 differs from the 0644 a new file usually gets under umask 022, so the old mode has to
    // be carried over for the check below to hold.
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    const SaveReport report = WriteSettingsFile(path_, FirstStartValues());
    ASSERT_TRUE(report.Ok()) << report.Message;
    EXPECT_EQ(ReadFile(path_), ReadFile(ConfigFixture("first_start.cfg")));
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"Settings.cfg"});
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ConfigAtomicSave, MissingFolderCannotBeCreated) {
    const std::string path = folder_.Path() + "/absent/Settings.cfg";
    const SaveReport report = WriteSettingsFile(path, FirstStartValues());
    EXPECT_EQ(report.Failure, SaveFailure::Create);
    // The number in the first line is the same for ENOENT here and EACCES in the next test; only
    // the second line tells the cause.
    EXPECT_EQ(report.Message, "Error 4294967295\n" + path + ": " + std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "/absent"));
    ExpectOldFileIntact();
}

TEST_F(ConfigAtomicSave, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    // The old file itself stays writable, but 0555 forbids new entries in the folder, so the save
    // fails at Create.
    ASSERT_EQ(chmod(folder_.Path().c_str(), 0555), 0);
    const SaveReport report = WriteSettingsFile(path_, FirstStartValues());
    // Restored before any expectation, since removing entries from the folder needs write
    // permission again.
    ASSERT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
    EXPECT_EQ(report.Failure, SaveFailure::Create);
    EXPECT_EQ(report.Message, "Error 4294967295\n" + path_ + ": " + std::strerror(EACCES));
    ExpectOldFileIntact();
}

// A file-size limit makes the write fail part-way, as a full disk does.
TEST_F(ConfigAtomicSave, FullDiskKeepsTheOldFile) {
    // The limit applies to the whole process and its lowered hard value can't be raised again
    // without privileges, so only a child process gets it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process. When it is ignored, the write returns EFBIG, which
        // the save can report.
        signal(SIGXFSZ, SIG_IGN);
        // 100 bytes is far below the more than 3000 of the full text, so the write can't complete.
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        const SaveReport report = WriteSettingsFile(path_, FirstStartValues());
        const std::string expected =
            "I/O error " + std::to_string(EFBIG) + "\n" + path_ + ": " + std::strerror(EFBIG);
        // Expectations failing in the child would not reach the parent, so the result travels as
        // exit code: 0 as expected, 1 wrong report, 3 limit not set. _exit also skips destructors
        // and the flushing of inherited output buffers.
        _exit(report.Failure == SaveFailure::Output && report.Message == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fails if a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report the write failure";
    ExpectOldFileIntact();
}

TEST_F(ConfigAtomicSave, FolderInTheWayIsNotReplaced) {
    const std::string path = folder_.Path() + "/Export.cfg";
    folder_.Write("Export.cfg/inside.txt", "x");
    const SaveReport report = WriteSettingsFile(path, FirstStartValues());
    EXPECT_EQ(report.Failure, SaveFailure::Output);
    // rfind with position 0 tests for a prefix only; the error number after it is left open.
    EXPECT_EQ(report.Message.rfind("I/O error ", 0), 0u) << report.Message;
    EXPECT_EQ(ReadFile(path + "/inside.txt"), "x");
    // Sorted because the order of a folder listing is not fixed. ExpectOldFileIntact does not fit
    // here, as it accepts Settings.cfg alone.
    std::vector<std::string> names = folder_.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Export.cfg", "Settings.cfg"}));
    EXPECT_EQ(ReadFile(path_), kOld);
}

}  // namespace
}  // namespace tallyrook
