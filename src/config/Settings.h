#pragma once
// Loading and saving the configurable state of the program: the preset tables,
// the current tab's preset and the main-window settings.

#include <array>
#include <cstdint>
#include <string>

#include "base/CodePages.h"
#include "config/ConfigFile.h"
#include "config/ConfigValues.h"
#include "config/FileIO.h"
#include "state/ViewState.h"

namespace tallyrook {

// The font-size list offers sizes kMinFontSize..kMaxFontSize; list position i
// stands for size i + kMinFontSize, and no selection counts as position -1 (size 0).
inline constexpr int32_t kMinFontSize = 1;
inline constexpr int32_t kMaxFontSize = 99;
inline constexpr int32_t kStartFontSize = 9;
inline constexpr int32_t kNoFontSelection = -1;

// The code page of logs that are not UTF-8 when no setting names one.
inline constexpr CodePageId kLegacyCodePage = CodePageId::Windows1251;

// The list position of a font size, or kNoFontSelection outside the list.
int32_t FontListPosition(int32_t size);
inline int32_t FontSizeAt(int32_t listPosition) {
    return listPosition + kMinFontSize;
}

// What the result views show. It follows the colour picker and the font-size
// list only where a load or the advanced dialog applies them.
struct ViewLook {
    uint32_t BackgroundColor = kClBtnFace;  // the result views and the two edits
    int32_t FontSize = kStartFontSize;      // the result views
};

// The settings of the main window and of the advanced dialog's controls. The
// member values are those a load starts from (and a first start keeps).
struct ConfigurableSettings {
    bool UseNotepad = false;
    bool AutoSaveConfig = true;
    uint32_t BackgroundColor = kClBtnFace;                     // colour picker selection
    int32_t FontListIndex = FontListPosition(kStartFontSize);  // font-size list selection
    std::string LastDir;
    char Separator = '\t';  // 0: no separator
    uint8_t CacheType = 1;  // 0 memory, 1 hard drive; other values are kept as read
    bool CaseSensitivity = true;
    // How logs that are not UTF-8 are shown and searched; UTF-8 here means
    // every log is taken as UTF-8.
    CodePageId CodePage = kLegacyCodePage;
    // The window brings the indexes of its tabs' logs up to date while it is
    // idle.
    bool IndexWhenIdle = true;
    ViewLook Views;
};

// Where a load stopped. Steps before the stop are applied, the rest keep the
// values the load started from.
enum class LoadStop {
    None,             // the load ran to its end
    ReadFile,         // the file exists but could not be read: nothing of it applied
    BackgroundColor,  // bad colour: only UseNotepad and AutoSaveConfig applied
    CacheType,        // bad number: everything up to Separator applied, presets not
};

struct LoadReport {
    LoadStop StoppedAt = LoadStop::None;
    bool FileFound = false;
    std::string Message;  // the error that stopped the load, naming the text or the reason
    // A value that was not taken although the load went on (an unknown code
    // page name, which leaves the code page at its default).
    std::string Warning;

    // When complete, the window shows the separator, case sensitivity and code
    // page in the advanced dialog; after a stop it shows the message and leaves
    // those controls as they were. Either way its other controls then show the
    // state as the load left it.
    bool Completed() const { return StoppedAt == LoadStop::None; }
};

// Resets the configurable state, reads the file at `path` and applies its values
// to the current tab's preset, the preset tables and `settings`.
// - No file at `path`: the reset values stay (every column of every preset shown,
//   presets named "0".."7", case-sensitive, tab separator, cache 1, Auto Save on).
// - A file without some keys: those keys take their absent values (flags off, no
//   separator, empty preset names, hidden columns, preset 0).
// - A bad BackgroundColor or CacheType stops the load (see LoadStop).
// A SelectedSet outside 0..7 selects preset 0.
// The code page and IndexWhenIdle are read last; an absent code page is
// Windows-1251, an unknown name leaves that too and is named in the report's
// Warning; an absent IndexWhenIdle is on.
LoadReport LoadSettings(const std::string& path, ViewState& state, ConfigurableSettings& settings);

// The values a save writes: the preset of the current tab, the colour picker's
// selection and the views' font size.
StoredSettings GatherStoredSettings(const ViewState& state, const ConfigurableSettings& settings);

// Writes the gathered values; the state is not touched.
SaveReport SaveSettings(const std::string& path, const ViewState& state,
                        const ConfigurableSettings& settings);

// What a search without a window takes from a settings file.
struct SearchSettings {
    std::array<std::string, kPresetCount> PresetNames{};
    std::array<PresetRow, kPresetCount> PresetColumns{};
    uint8_t SelectedSet = 0;  // 0..7
    char Separator = '\t';    // 0: no separator
    bool CaseSensitive = true;
    uint8_t CacheType = 1;
    CodePageId CodePage = kLegacyCodePage;

    ColumnMask Columns() const { return MaskOfRow(PresetColumns[SelectedSet % kPresetCount]); }
};

// The values a first start uses.
SearchSettings FirstStartSearchSettings();

struct SearchSettingsRead {
    bool Ok = false;
    std::string Message;  // when not ok: a missing file, a read error or a bad value
    SearchSettings Settings;
};

// Loads the file as the program does at start-up. A missing file is an error
// here, and so is a value the window would only warn about.
SearchSettingsRead ReadSearchSettings(const std::string& path);

}  // namespace tallyrook
