/*
 * Checks how settings text becomes program state and goes back to text. The tests load a hand-made
 * fixture, or a text built from one, into a ViewState and a ConfigurableSettings, and compare the
 * fields, the LoadReport and the bytes of a later save. Three starting points are kept apart: no
 * file gives first-start values, a file lacking a key gives that key's absent value, and a failed
 * load keeps the reset for what it had not reached. Many tests first fill the targets with other
 * values, so that a field the load forgot to set shows up.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "config/Settings.h"
#include "test_config_support.h"

namespace tallyrook {
namespace {

using test::ConfigFixture;
using test::ReadFile;
using test::TempFolder;
using namespace std::string_literals;

// The mixed fixture with one of its lines replaced.
std::string MixedWith(const std::string& key, const std::string& value) {
    // The key must stand in the fixture on a line after the first, because the search is anchored
    // on the CR LF before it. That anchor keeps a key from matching the tail of a longer one, and
    // the 2 skips it. For FontSize and 150, the text from the F up to the next CR LF becomes
    // FontSize=150, with both line ends kept.
    std::string text = ReadFile(ConfigFixture("mixed.cfg"));
    const size_t start = text.find("\r\n" + key + "=") + 2;
    const size_t end = text.find("\r\n", start);
    return text.replace(start, end - start, key + "=" + value);
}

// What the program writes after the fixed lines of a file it loaded without
// the settings added since: the code page that such a file stands for, and
// indexing while idle on.
const std::string kAddedSettingLines = "CodePage=Windows-1251\r\nIndexWhenIdle=-1\r\n";

// The reset state is not an empty one: preset n is named by its own number, so 7 is called "7",
// and shows all columns. A file that was read but lacks these keys gives empty names and no
// columns instead.
void ExpectPresetsReset(const ViewState& state) {
    for (int n = 0; n < kPresetCount; ++n) {
        EXPECT_EQ(state.PresetNames[n], std::to_string(n));
        EXPECT_EQ(MaskOfRow(state.PresetColumns[n]), kAllColumns) << "preset " << n;
    }
}

// Both targets live through a whole test, so rows of a table load over what the row before left
// behind. The folder must be declared before the path, since members are initialised in
// declaration order and the path is built from the folder.
class ConfigLoad : public ::testing::Test {
  protected:
    // The file name must match the one in path_, because the load reads that path and not what
    // Write returns.
    LoadReport LoadText(const std::string& text) {
        folder_.Write("Settings.cfg", text);
        return LoadSettings(path_, state_, settings_);
    }

    TempFolder folder_;
    std::string path_ = folder_.Path() + "/Settings.cfg";
    ViewState state_;
    ConfigurableSettings settings_;
};

TEST_F(ConfigLoad, FirstStartWithoutFileShowsEverything) {
    // Neither value is a default, so the checks on Views below pass only if the load also sets the
    // views when there is no file.
    settings_.Views = {0x123, 20};
    const LoadReport report = LoadSettings(folder_.Path() + "/none.cfg", state_, settings_);
    // A missing file counts as a completed load with an empty message; only FileFound tells it
    // from a file that was read.
    EXPECT_TRUE(report.Completed());
    EXPECT_FALSE(report.FileFound);
    EXPECT_TRUE(report.Message.empty());
    ExpectPresetsReset(state_);
    EXPECT_EQ(state_.ActiveState().SelectedSet, 0);
    EXPECT_EQ(state_.ShownPreset, 0);
    EXPECT_FALSE(settings_.UseNotepad);
    EXPECT_TRUE(settings_.AutoSaveConfig);
    EXPECT_TRUE(settings_.CaseSensitivity);
    EXPECT_EQ(settings_.Separator, '\t');
    EXPECT_EQ(settings_.CacheType, 1);
    EXPECT_EQ(settings_.LastDir, "");
    EXPECT_EQ(settings_.BackgroundColor, kClBtnFace);
    // The list index is the font size less one, so the default size 9 is index 8.
    EXPECT_EQ(settings_.FontListIndex, 8);
    EXPECT_EQ(settings_.Views.BackgroundColor, kClBtnFace);
    EXPECT_EQ(settings_.Views.FontSize, 9);

    EXPECT_EQ(settings_.CodePage, CodePageId::Windows1251);

    // Saved at once, the first start writes the hand-made first-start file,
    // then its code page.
    ASSERT_TRUE(SaveSettings(path_, state_, settings_).Ok());
    EXPECT_EQ(ReadFile(path_), ReadFile(ConfigFixture("first_start.cfg")) + kAddedSettingLines);
}

// A file that exists but lacks keys: each takes its absent value, and nothing of
// an earlier load survives.
TEST_F(ConfigLoad, FileWithoutKeysTakesAbsentValues) {
    // The second text puts an EOF! line before the whole mixed fixture. Its keys must all count as
    // absent, so reading ends at that line. The s suffix makes both list elements std::string,
    // which the braced list needs to deduce one type.
    for (const std::string& text : {""s, "EOF!\r\n"s + ReadFile(ConfigFixture("mixed.cfg"))}) {
        // Loads real values before each round. Without this the second round would start from
        // absent values already and could not show that they replace older ones.
        ASSERT_TRUE(LoadSettings(ConfigFixture("mixed.cfg"), state_, settings_).Completed());
        const LoadReport report = LoadText(text);
        EXPECT_TRUE(report.Completed());
        EXPECT_TRUE(report.FileFound);
        EXPECT_FALSE(settings_.UseNotepad);
        // With a file present, a missing flag reads as off and a missing separator as a zero byte,
        // whereas a first start gives on and a tab. Cache type, colour and font size are the same
        // in both cases.
        EXPECT_FALSE(settings_.AutoSaveConfig);
        EXPECT_FALSE(settings_.CaseSensitivity);
        EXPECT_EQ(settings_.Separator, '\0');
        EXPECT_EQ(settings_.CacheType, 1);
        EXPECT_EQ(settings_.LastDir, "");
        EXPECT_EQ(settings_.BackgroundColor, kClBtnFace);
        EXPECT_EQ(settings_.Views.BackgroundColor, kClBtnFace);
        EXPECT_EQ(settings_.FontListIndex, 8);
        EXPECT_EQ(settings_.Views.FontSize, 9);
        EXPECT_EQ(state_.ActiveState().SelectedSet, 0);
        EXPECT_EQ(state_.ShownPreset, 0);
        for (int n = 0; n < kPresetCount; ++n) {
            EXPECT_EQ(state_.PresetNames[n], "");
            EXPECT_EQ(MaskOfRow(state_.PresetColumns[n]), 0u);
        }
    }
}

TEST_F(ConfigLoad, ReadsEveryValue) {
    // The selected set belongs to the current tab, so the 3 in the file must land in tab 5. The 6
    // put into tab 2 would be lost if the load wrote to every tab.
    state_.CurrentTab = 5;
    state_.TabStates[2].SelectedSet = 6;
    const LoadReport report = LoadSettings(ConfigFixture("mixed.cfg"), state_, settings_);
    ASSERT_TRUE(report.Completed()) << report.Message;
    EXPECT_TRUE(report.FileFound);
    EXPECT_TRUE(settings_.UseNotepad);
    EXPECT_FALSE(settings_.AutoSaveConfig);
    EXPECT_EQ(settings_.BackgroundColor, 0x00C08040u);
    EXPECT_EQ(settings_.Views.BackgroundColor, 0x00C08040u);
    EXPECT_EQ(settings_.FontListIndex, 11);
    EXPECT_EQ(settings_.Views.FontSize, 12);
    EXPECT_EQ(state_.TabStates[5].SelectedSet, 3);
    EXPECT_EQ(state_.TabStates[2].SelectedSet, 6);  // only the current tab takes it
    EXPECT_EQ(state_.ShownPreset, 3);
    EXPECT_EQ(settings_.LastDir, "/srv/game logs/a=b");
    EXPECT_EQ(settings_.Separator, '\0');
    EXPECT_EQ(settings_.CacheType, 0);
    EXPECT_FALSE(settings_.CaseSensitivity);
    const std::array<std::string, kPresetCount> names{"ITEM", "ip",       "COIN", "AT",
                                                      "QST",  "Chat log", "",     "?"};
    EXPECT_EQ(state_.PresetNames, names);
    // In the fixture a column is hidden when preset plus column divides by 3: preset 1 hides
    // columns 2, 5, 8 and so on. The loop runs to 36, past kColumnCount, because a row has room
    // for more columns than are used and those must stay off.
    for (int n = 0; n < kPresetCount; ++n)
        for (int c = 0; c < 36; ++c)
            EXPECT_EQ(state_.PresetColumns[n][c], c < kColumnCount && (n + c) % 3 != 0)
                << "preset " << n << " column " << c;
}

// Expected values after loading one line. The selected set is also expected as the shown preset,
// and the two font fields go together: the index is the size less one, or -1 with size 0 when the
// list does not hold the size.
struct KeyCase {
    std::string line;
    int32_t fontListIndex;
    int32_t viewFontSize;
    int selectedSet;
    char separator;
    uint8_t cacheType;
};

// One setting in an otherwise empty file, and what it gives.
TEST_F(ConfigLoad, SingleSettings) {
    // Out-of-range numbers are handled per key. SelectedSet takes 0 to 7 and turns anything else
    // into 0, so 259 does not become 3. CacheType keeps the low byte, so 258 gives 2 and -1 gives
    // 255. A space before the equals sign makes another key, which leaves the absent value.
    // Separator takes the first character after the first equals sign, and the s suffix keeps the
    // zero byte in its row from ending the string.
    const KeyCase cases[] = {
        {"FontSize=12", 11, 12, 0, 0, 1},     {"FontSize=1", 0, 1, 0, 0, 1},
        {"FontSize=99", 98, 99, 0, 0, 1},     {"FontSize=$0C", 11, 12, 0, 0, 1},
        {"FontSize=0", -1, 0, 0, 0, 1},       {"FontSize=150", -1, 0, 0, 0, 1},
        {"FontSize=-9", -1, 0, 0, 0, 1},      {"FontSize=big", -1, 0, 0, 0, 1},
        {"FontSize =12", 8, 9, 0, 0, 1},      {"SelectedSet=3", 8, 9, 3, 0, 1},
        {"SelectedSet=7", 8, 9, 7, 0, 1},     {"SelectedSet=8", 8, 9, 0, 0, 1},
        {"SelectedSet=259", 8, 9, 0, 0, 1},   {"SelectedSet=-1", 8, 9, 0, 0, 1},
        {"SelectedSet=three", 8, 9, 0, 0, 1}, {"Separator==", 8, 9, 0, '=', 1},
        {"Separator=\t", 8, 9, 0, '\t', 1},   {"Separator=;,", 8, 9, 0, ';', 1},
        {"Separator=\0"s, 8, 9, 0, 0, 1},     {"Separator=", 8, 9, 0, 0, 1},
        {"Separator =;", 8, 9, 0, 0, 1},      {"CacheType=0", 8, 9, 0, 0, 0},
        {"CacheType=2", 8, 9, 0, 0, 2},       {"CacheType=258", 8, 9, 0, 0, 2},
        {"CacheType=-1", 8, 9, 0, 0, 255},    {"CacheType=$10", 8, 9, 0, 0, 16},
        {"CacheType=", 8, 9, 0, 0, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Nothing is reset between rows here, so each load must itself clear what the previous row
        // set; the row after SelectedSet=7 expects 0 again.
        ASSERT_TRUE(LoadText(c.line + "\r\n").Completed());
        EXPECT_EQ(settings_.FontListIndex, c.fontListIndex);
        EXPECT_EQ(settings_.Views.FontSize, c.viewFontSize);
        EXPECT_EQ(state_.ActiveState().SelectedSet, c.selectedSet);
        EXPECT_EQ(state_.ShownPreset, c.selectedSet);
        EXPECT_EQ(settings_.Separator, c.separator);
        EXPECT_EQ(settings_.CacheType, c.cacheType);
    }
}

// Names in any letter case; an unknown one leaves Windows-1251 and says so,
// and the load goes on.
TEST_F(ConfigLoad, CodePageNames) {
    // The empty line stands for a file without the key, which, like an empty value, gives the
    // default silently. The last row fails only by its trailing space: values are not trimmed.
    const struct {
        std::string line;
        CodePageId page;
        bool warned;
    } cases[] = {
        {"", CodePageId::Windows1251, false},
        {"CodePage=koi8-r", CodePageId::Koi8R, false},
        {"CodePage=UTF-8", CodePageId::Utf8, false},
        {"CodePage=", CodePageId::Windows1251, false},
        {"CodePage=1251", CodePageId::Windows1251, true},
        {"CodePage=CP866 ", CodePageId::Windows1251, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // No row expects this page, so a load that left the field alone would fail in every row.
        settings_.CodePage = CodePageId::Iso8859_1;
        // The preset name comes after the code page line and proves that the load did not stop at
        // an unknown page.
        const LoadReport report = LoadText(c.line + "\r\nName1=ONE\r\n");
        ASSERT_TRUE(report.Completed());
        EXPECT_EQ(settings_.CodePage, c.page);
        EXPECT_EQ(state_.PresetNames[1], "ONE");
        EXPECT_EQ(report.Warning.empty(), !c.warned) << report.Warning;
        if (c.warned) {
            EXPECT_NE(report.Warning.find(path_ + ": CodePage"), std::string::npos);
        }
    }
}

// A flag is on only for the exact text -1. Neither 1 nor True will do, nor -1 after a space, so of
// the three columns only column 0 is on. Column c is bit c of the mask, which makes the mask 1.
TEST_F(ConfigLoad, FlagsAreOnOnlyForMinusOne) {
    ASSERT_TRUE(LoadText("UseNotepad=1\r\nAutoSaveConfig=-1\r\nCaseSensitivity=True\r\n"
                         "Tab0_0=-1\r\nTab0_1=1\r\nTab0_2= -1\r\n")
                    .Completed());
    EXPECT_FALSE(settings_.UseNotepad);
    EXPECT_TRUE(settings_.AutoSaveConfig);
    EXPECT_FALSE(settings_.CaseSensitivity);
    EXPECT_EQ(MaskOfRow(state_.PresetColumns[0]), 1u);
}

// A bad colour stops the load after the two menu flags: everything else keeps
// the reset, and the views keep what they showed.
TEST_F(ConfigLoad, BadColorStopsAfterTheMenuFlags) {
    settings_.Views = {0x123, 20};
    state_.TabStates[0].SelectedSet = 5;
    // The rest of the file stays valid and differs from the reset, for example font size 12
    // against 9. A value from a later step that was applied by mistake would therefore be seen.
    const LoadReport report = LoadText(MixedWith("BackgroundColor", "bright red"));
    EXPECT_EQ(report.StoppedAt, LoadStop::BackgroundColor);
    EXPECT_FALSE(report.Completed());
    // The message gives the reason first, then a line break, then the path and the key.
    EXPECT_EQ(report.Message,
              "'bright red' is not a valid color value\n" + path_ + ": BackgroundColor");
    // The fixture holds on and off here while the reset is off and on, so these two lines prove
    // that the flags were read and not just reset.
    EXPECT_TRUE(settings_.UseNotepad);
    EXPECT_FALSE(settings_.AutoSaveConfig);
    EXPECT_EQ(settings_.BackgroundColor, kClBtnFace);
    EXPECT_EQ(settings_.FontListIndex, 8);
    // The stored colour is reset but the views still hold the values set at the start: they are
    // updated only once the colour has been read.
    EXPECT_EQ(settings_.Views.BackgroundColor, 0x123u);
    EXPECT_EQ(settings_.Views.FontSize, 20);
    EXPECT_EQ(state_.ActiveState().SelectedSet, 0);
    EXPECT_EQ(state_.ShownPreset, 0);
    EXPECT_EQ(settings_.LastDir, "");
    EXPECT_EQ(settings_.Separator, '\t');
    EXPECT_EQ(settings_.CacheType, 1);
    EXPECT_TRUE(settings_.CaseSensitivity);
    ExpectPresetsReset(state_);
}

// A bad cache type stops the load after the separator: case sensitivity and the
// presets keep the reset.
TEST_F(ConfigLoad, BadCacheTypeStopsAfterTheSeparator) {
    // Loading goes in a fixed order, whatever the order of lines in the file: menu flags, colour,
    // font and selected set, last folder and separator come before the cache type. Moving a step
    // across the cache type changes what survives a bad value, and the checks below would fail.
    const LoadReport report = LoadText(MixedWith("CacheType", "fast"));
    EXPECT_EQ(report.StoppedAt, LoadStop::CacheType);
    EXPECT_EQ(report.Message, "'fast' is not a valid integer value\n" + path_ + ": CacheType");
    EXPECT_TRUE(settings_.UseNotepad);
    EXPECT_FALSE(settings_.AutoSaveConfig);
    EXPECT_EQ(settings_.BackgroundColor, 0x00C08040u);
    EXPECT_EQ(settings_.Views.BackgroundColor, 0x00C08040u);
    EXPECT_EQ(settings_.Views.FontSize, 12);
    EXPECT_EQ(state_.ActiveState().SelectedSet, 3);
    EXPECT_EQ(state_.ShownPreset, 3);
    EXPECT_EQ(settings_.LastDir, "/srv/game logs/a=b");
    EXPECT_EQ(settings_.Separator, '\0');
    // The fixture's own cache type is 0 and its case sensitivity is off, so 1 and on can only come
    // from the reset.
    EXPECT_EQ(settings_.CacheType, 1);
    EXPECT_TRUE(settings_.CaseSensitivity);
    ExpectPresetsReset(state_);
}

TEST_F(ConfigLoad, UnreadableFileStopsBeforeAnyKey) {
    // Fills the targets with fixture values first, so the checks below show that the reset happens
    // even when no byte of the file can be read.
    ASSERT_TRUE(LoadSettings(ConfigFixture("mixed.cfg"), state_, settings_).Completed());
    // A folder is passed as the file. Reading one fails with EISDIR for root too, so this needs no
    // change of access rights.
    const LoadReport report = LoadSettings(folder_.Path(), state_, settings_);
    EXPECT_EQ(report.StoppedAt, LoadStop::ReadFile);
    EXPECT_NE(report.Message.find(folder_.Path() + ": " + std::strerror(EISDIR)), std::string::npos)
        << report.Message;
    EXPECT_FALSE(settings_.UseNotepad);
    EXPECT_TRUE(settings_.AutoSaveConfig);
    EXPECT_EQ(settings_.LastDir, "");
    EXPECT_EQ(state_.ActiveState().SelectedSet, 0);
    ExpectPresetsReset(state_);
}

TEST(ConfigRoundTrip, SaveWritesBackWhatWasLoaded) {
    TempFolder folder;
    for (const char* name : {"first_start.cfg", "mixed.cfg"}) {
        SCOPED_TRACE(name);
        ViewState state;
        ConfigurableSettings settings;
        // The fixture is loaded in place and saved elsewhere, so it is never overwritten. Byte
        // equality covers the order of keys, the line ends and the spelling of each value.
        ASSERT_TRUE(LoadSettings(ConfigFixture(name), state, settings).Completed());
        const std::string path = folder.Path() + "/" + name;
        ASSERT_TRUE(SaveSettings(path, state, settings).Ok());
        EXPECT_EQ(ReadFile(path), ReadFile(ConfigFixture(name)) + kAddedSettingLines);
    }
}

// The code page follows the fixed lines, where a reader that does not know it
// skips it as an unknown key; the program reads it back.
TEST(ConfigRoundTrip, CodePageFollowsTheFixedLines) {
    TempFolder folder;
    const std::string path = folder.Path() + "/Settings.cfg";
    for (CodePageId page : kAllCodePages) {
        const std::string name(CodePageName(page));
        SCOPED_TRACE(name);
        ViewState state;
        ConfigurableSettings settings;
        ASSERT_TRUE(LoadSettings(ConfigFixture("mixed.cfg"), state, settings).Completed());
        // Must follow the load, which sets the code page itself because the fixture has no such
        // line.
        settings.CodePage = page;
        ASSERT_TRUE(SaveSettings(path, state, settings).Ok());
        EXPECT_EQ(ReadFile(path), ReadFile(ConfigFixture("mixed.cfg")) + "CodePage=" + name +
                                      "\r\nIndexWhenIdle=-1\r\n");

        // Fresh targets, so that the names and the page compared below come from the saved file
        // and not from the objects that wrote it.
        ConfigurableSettings back;
        ViewState backState;
        const LoadReport report = LoadSettings(path, backState, back);
        ASSERT_TRUE(report.Completed()) << report.Message;
        EXPECT_TRUE(report.Warning.empty()) << report.Warning;
        EXPECT_EQ(back.CodePage, page);
        EXPECT_EQ(backState.PresetNames, state.PresetNames);
        EXPECT_EQ(back.CaseSensitivity, settings.CaseSensitivity);
    }
}

// Indexing while idle follows the code page; a file without it (every file
// written before it was a setting) reads as on, and only "0" and the other
// texts a flag reads as off turn it off.
TEST(ConfigRoundTrip, IndexWhenIdleFollowsTheCodePage) {
    TempFolder folder;
    const std::string path = folder.Path() + "/Settings.cfg";
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        ViewState state;
        ConfigurableSettings settings;
        ASSERT_TRUE(LoadSettings(ConfigFixture("mixed.cfg"), state, settings).Completed());
        settings.IndexWhenIdle = on;
        ASSERT_TRUE(SaveSettings(path, state, settings).Ok());
        EXPECT_EQ(ReadFile(path),
                  ReadFile(ConfigFixture("mixed.cfg")) +
                      "CodePage=Windows-1251\r\nIndexWhenIdle=" + (on ? "-1" : "0") + "\r\n");
        ConfigurableSettings back;
        // Starts from the opposite value, so the load has to write the field for either setting.
        back.IndexWhenIdle = !on;
        ViewState backState;
        ASSERT_TRUE(LoadSettings(path, backState, back).Completed());
        EXPECT_EQ(back.IndexWhenIdle, on);
    }
}

// An empty value means on here, while the other flags read an empty text as off. Key names are
// matched with their letter case: the lower-case spelling is an unknown key, so its 0 has no
// effect and the setting stays on.
TEST_F(ConfigLoad, IndexWhenIdleLines) {
    const struct {
        std::string line;
        bool on;
    } cases[] = {
        {"", true},
        {"IndexWhenIdle=", true},
        {"IndexWhenIdle=-1", true},
        {"IndexWhenIdle=0", false},
        {"IndexWhenIdle=1", false},
        {"IndexWhenIdle=off", false},
        {"indexwhenidle=0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        settings_.IndexWhenIdle = !c.on;
        const LoadReport report = LoadText(c.line + "\r\nName1=ONE\r\n");
        ASSERT_TRUE(report.Completed());
        EXPECT_TRUE(report.Warning.empty()) << report.Warning;
        EXPECT_EQ(settings_.IndexWhenIdle, c.on);
        EXPECT_EQ(state_.PresetNames[1], "ONE");
    }
    // The fixtures, written before the setting, leave it on.
    for (const char* name : {"first_start.cfg", "mixed.cfg"}) {
        settings_.IndexWhenIdle = false;
        ASSERT_TRUE(LoadSettings(ConfigFixture(name), state_, settings_).Completed());
        EXPECT_TRUE(settings_.IndexWhenIdle) << name;
    }
}

// A size the list does not hold comes back as no selection, saved as size 0.
TEST(ConfigRoundTrip, FontSizeOutsideTheListBecomesZero) {
    TempFolder folder;
    // On load, 150 becomes index -1 and size 0. The save then writes FontSize=0, so the number
    // from the file is not kept.
    const std::string path = folder.Write("Settings.cfg", MixedWith("FontSize", "150"));
    ViewState state;
    ConfigurableSettings settings;
    ASSERT_TRUE(LoadSettings(path, state, settings).Completed());
    ASSERT_TRUE(SaveSettings(path, state, settings).Ok());
    EXPECT_EQ(ReadFile(path), MixedWith("FontSize", "0") + kAddedSettingLines);
}

// Hand-written spellings read back as the values the writer then writes its own way.
TEST(ConfigRoundTrip, HandWrittenSpellingsAreNormalised) {
    TempFolder folder;
    // The first three lines are a comment, a line without an equals sign and an unknown key; all
    // are skipped and none is written back. Name0 occurs twice, and the first one wins: the saved
    // file still has the fixture's name and not LATER.
    const std::string path = folder.Write(
        "Settings.cfg", "//hand edited\r\nJunk line\r\nUnknownKey=1\r\n" +
                            MixedWith("BackgroundColor", "CLBTNFACE") + "Name0=LATER\r\n");
    ViewState state;
    ConfigurableSettings settings;
    ASSERT_TRUE(LoadSettings(path, state, settings).Completed());
    ASSERT_TRUE(SaveSettings(path, state, settings).Ok());
    EXPECT_EQ(ReadFile(path), MixedWith("BackgroundColor", "clBtnFace") + kAddedSettingLines);
}

// Reads only what a search needs, with the columns taken from the selected preset. For preset 3
// bit 0 is off and bits 1 and 2 are on, a pattern repeating every three bits, hence the low hex
// digit 6.
TEST(ConfigSearchSettings, TakesTheSearchValuesFromAFile) {
    const SearchSettingsRead read = ReadSearchSettings(ConfigFixture("mixed.cfg"));
    ASSERT_TRUE(read.Ok) << read.Message;
    const SearchSettings& s = read.Settings;
    EXPECT_EQ(s.PresetNames[5], "Chat log");
    EXPECT_EQ(s.SelectedSet, 3);
    EXPECT_EQ(s.Separator, '\0');
    EXPECT_FALSE(s.CaseSensitive);
    EXPECT_EQ(s.CacheType, 0);
    EXPECT_EQ(s.Columns(), 0xB6DB6DB6u);  // preset 3 shows the columns c with c % 3 != 0
}

TEST(ConfigSearchSettings, MissingFileAndBadValuesAreErrors) {
    TempFolder folder;
    const std::string missing = folder.Path() + "/none.cfg";
    const SearchSettingsRead none = ReadSearchSettings(missing);
    // A search that names a settings file needs it to exist, so what LoadSettings accepts as a
    // first start is an error here.
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(none.Message, missing + ": " + std::strerror(ENOENT));

    const std::string bad = folder.Write("bad.cfg", MixedWith("CacheType", "fast"));
    const SearchSettingsRead stopped = ReadSearchSettings(bad);
    EXPECT_FALSE(stopped.Ok);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the reason.
    EXPECT_EQ(stopped.Message.rfind("'fast' is not a valid integer value", 0), 0u);

    // What the window only warns about stops a search without one.
    const std::string page = folder.Write("page.cfg", "CodePage=Latin-9\r\n");
    const SearchSettingsRead unknown = ReadSearchSettings(page);
    EXPECT_FALSE(unknown.Ok);
    EXPECT_EQ(unknown.Message.rfind("'Latin-9' is not a known code page", 0), 0u)
        << unknown.Message;
}

// These values must agree with what LoadSettings gives when there is no file, or a search without
// settings would differ from the window's first start.
TEST(ConfigSearchSettings, FirstStartValues) {
    const SearchSettings s = FirstStartSearchSettings();
    EXPECT_EQ(s.PresetNames[7], "7");
    EXPECT_EQ(s.SelectedSet, 0);
    EXPECT_EQ(s.Columns(), kAllColumns);
    EXPECT_EQ(s.Separator, '\t');
    EXPECT_TRUE(s.CaseSensitive);
    EXPECT_EQ(s.CacheType, 1);
}

}  // namespace
}  // namespace tallyrook
