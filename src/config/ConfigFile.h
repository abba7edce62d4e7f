#pragma once
// The settings file: a CR LF text of "Key=value" lines, comments and blank
// separator lines. Writer and reader need no window.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ConfigValues.h"
#include "config/FileIO.h"
#include "state/ProgramSettings.h"

namespace tallyrook {

inline constexpr std::string_view kKeyUseNotepad = "UseNotepad";
inline constexpr std::string_view kKeyAutoSaveConfig = "AutoSaveConfig";
inline constexpr std::string_view kKeyBackgroundColor = "BackgroundColor";
inline constexpr std::string_view kKeyFontSize = "FontSize";
inline constexpr std::string_view kKeySelectedSet = "SelectedSet";
inline constexpr std::string_view kKeyLastDir = "LastDir";
inline constexpr std::string_view kKeySeparator = "Separator";
inline constexpr std::string_view kKeyCacheType = "CacheType";
inline constexpr std::string_view kKeyCaseSensitivity = "CaseSensitivity";
// Written after the lines above, among the extra settings.
inline constexpr std::string_view kKeyCodePage = "CodePage";
inline constexpr std::string_view kKeyIndexWhenIdle = "IndexWhenIdle";

// "Name" n: the name of preset n.
std::string PresetNameKey(int preset);
// "Tab" n "_" c: whether preset n shows column c.
std::string PresetColumnKey(int preset, int column);

// Everything a settings file holds.
struct StoredSettings {
    bool UseNotepad = false;
    bool AutoSaveConfig = false;
    uint32_t BackgroundColor = kClBtnFace;
    int32_t FontSize = 0;
    uint8_t SelectedSet = 0;
    std::string LastDir;
    char Separator = 0;  // written as the raw byte, also a tab or 0
    uint8_t CacheType = 0;
    bool CaseSensitivity = false;
    std::array<std::string, kPresetCount> PresetNames{};
    std::array<PresetRow, kPresetCount> PresetColumns{};  // columns 0..31 are stored
    // Settings added after the first file layout, written in this order as
    // "Key=value" lines after all the others, so that the lines before them keep
    // their layout and older readers skip them. Keys hold no "=", CR or LF and do
    // not begin with "//"; values hold no CR or LF.
    std::vector<std::pair<std::string, std::string>> Extra;
};

// The complete file: 295 lines, each ended by CR LF, then the extra settings.
// Texts are written byte for byte, except that a text holding CR, LF or a byte
// 1A, which the reader could not take back, is written empty, and such a
// separator as none.
std::string FormatSettingsFile(const StoredSettings& values);

// Formats the values and replaces the file at `path` atomically.
SaveReport WriteSettingsFile(const std::string& path, const StoredSettings& values);

// The first value of each key in a settings text, read in one pass.
struct ConfigTable {
    std::map<std::string, std::string, std::less<>> Values;
};

// Reading rules: lines end at LF; every CR is dropped (one before LF belongs to
// the line end); a byte 26 ends the text; a line that reads exactly "EOF!" ends
// the readable part. Lines beginning with "//" and lines without "=" are skipped.
// A line sets the key before its first "="; the first line that sets a key wins.
// A value runs from after that "=" to the line end or the first zero byte.
// Keys are case-sensitive and taken as they stand, blanks included.
ConfigTable ParseConfigText(std::string_view text);

// The value of the key, or an empty text when the key is absent: every reader
// of the settings treats the two alike.
std::string_view FindConfigValue(const ConfigTable& table, std::string_view key);

struct ConfigRead {
    FileStatus State = FileStatus::Missing;
    ConfigTable Table;    // empty unless found
    std::string Message;  // when failed
};

ConfigRead ReadConfigFile(const std::string& path);

}  // namespace tallyrook
