/*
 * Loads the settings file into the view state and the configurable settings, gathers them again
 * for saving, and offers a reduced form for a search that has no window. LoadSettings first resets
 * both targets, then applies the values one after another, so a value that cannot be converted
 * ends the load with the earlier ones already in place. The search form runs the same load on
 * local objects and hands out settings only when nothing was reported. A setting that is added
 * needs its place in both the load and the gathering.
 */
#include "config/Settings.h"

#include <cerrno>
#include <cstring>

namespace tallyrook {

namespace {

// For the colour text "abc" the first line reads "'abc' is not a valid color value" and the second
// names the file and the key.
std::string ConversionMessage(std::string_view text, const char* kind, const std::string& path,
                              std::string_view key) {
    std::string message = "'";
    message.append(text).append("' is not a valid ").append(kind).append(" value\n");
    message.append(path).append(": ").append(key);
    return message;
}

SearchSettings SearchSettingsOf(const ViewState& state, const ConfigurableSettings& settings) {
    SearchSettings result;
    result.PresetNames = state.PresetNames;
    result.PresetColumns = state.PresetColumns;
    result.SelectedSet = state.ActiveState().SelectedSet;
    result.Separator = settings.Separator;
    result.CaseSensitive = settings.CaseSensitivity;
    result.CacheType = settings.CacheType;
    result.CodePage = settings.CodePage;
    return result;
}

}  // namespace

// Positions count from the smallest size, so kMinFontSize gives 0; a size outside the range
// selects nothing.
int32_t FontListPosition(int32_t size) {
    return size >= kMinFontSize && size <= kMaxFontSize ? size - kMinFontSize : kNoFontSelection;
}

LoadReport LoadSettings(const std::string& path, ViewState& state, ConfigurableSettings& settings) {
    // Start from the reset values; the views keep what they show until a value
    // is applied to them.
    const ViewLook views = settings.Views;
    // This assignment resets the views as well, which is why they were copied before it and are
    // put back after it.
    settings = ConfigurableSettings{};
    settings.Views = views;
    TProgramSettings& active = state.ActiveState();
    active.SelectedSet = 0;
    state.ShownPreset = 0;
    ResetPresets(state);

    LoadReport report;
    const ConfigRead file = ReadConfigFile(path);
    if (file.State == FileStatus::Missing) {
        // A first start keeps the reset values, and the views show them.
        settings.Views = {settings.BackgroundColor, FontSizeAt(settings.FontListIndex)};
        return report;
    }
    if (file.State == FileStatus::Failed) {
        // The reset values stay in the settings and the presets, while the views keep their
        // earlier look.
        report.StoppedAt = LoadStop::ReadFile;
        report.Message = file.Message;
        return report;
    }
    report.FileFound = true;
    // The returned views point into the table of the local file, so a text that is kept beyond
    // this call is copied into a std::string.
    const auto value = [&file](std::string_view key) { return FindConfigValue(file.Table, key); };

    // An absent key reads as off here, whatever the reset value is. IndexWhenIdle below differs:
    // without its key it keeps the reset value.
    settings.UseNotepad = ParseFlag(value(kKeyUseNotepad));
    settings.AutoSaveConfig = ParseFlag(value(kKeyAutoSaveConfig));

    if (const std::string_view text = value(kKeyBackgroundColor); !text.empty()) {
        const auto color = ParseColor(text);
        if (!color) {
            // Stopping here leaves the two flags above applied, the views unchanged and all later
            // settings at their reset values.
            report.StoppedAt = LoadStop::BackgroundColor;
            report.Message = ConversionMessage(text, "color", path, kKeyBackgroundColor);
            return report;
        }
        settings.BackgroundColor = *color;
    }
    settings.Views.BackgroundColor = settings.BackgroundColor;

    // A size that is no number counts as 0, which the list does not hold.
    if (const std::string_view text = value(kKeyFontSize); !text.empty())
        settings.FontListIndex = FontListPosition(ParseInteger(text).value_or(0));
    settings.Views.FontSize = FontSizeAt(settings.FontListIndex);

    // The preset tables are indexed by it: anything but 0..7 selects preset 0.
    const int32_t selected = ParseInteger(value(kKeySelectedSet)).value_or(0);
    active.SelectedSet = selected >= 0 && selected <= kLastPresetIndex ? selected : 0;
    // The shown preset has to follow the selected one, or the two would disagree after a load.
    state.ShownPreset = active.SelectedSet;

    if (const std::string_view text = value(kKeyLastDir); !text.empty())
        settings.LastDir = std::string(text);

    const std::string_view separator = value(kKeySeparator);
    // An absent key and a stored zero byte both arrive as an empty text, and both mean no
    // separator.
    settings.Separator = separator.empty() ? '\0' : separator.front();

    if (const std::string_view text = value(kKeyCacheType); !text.empty()) {
        const auto number = ParseInteger(text);
        if (!number) {
            report.StoppedAt = LoadStop::CacheType;
            report.Message = ConversionMessage(text, "integer", path, kKeyCacheType);
            return report;
        }
        settings.CacheType = static_cast<uint8_t>(*number);
    }

    settings.CaseSensitivity = ParseFlag(value(kKeyCaseSensitivity));

    // Each name and column is overwritten, also when its key is absent: the name becomes empty and
    // the column hidden. The reset presets therefore survive only when the file is missing or the
    // load stopped earlier.
    for (int n = 0; n < kPresetCount; ++n) {
        state.PresetNames[n] = std::string(value(PresetNameKey(n)));
        for (int c = 0; c < kColumnCount; ++c)
            state.PresetColumns[n][c] = ParseFlag(value(PresetColumnKey(n, c))) ? 1 : 0;
    }

    // Files written before the code page was a setting lack the key.
    if (const std::string_view text = value(kKeyCodePage);
        !text.empty() && !FindCodePage(text, settings.CodePage)) {
        // An unknown code page does not stop the load: a fallback is set and the report carries a
        // warning.
        settings.CodePage = kLegacyCodePage;
        report.Warning.append("'").append(text).append("' is not a known code page; ");
        report.Warning.append(CodePageName(kLegacyCodePage)).append(" is used\n");
        report.Warning.append(path).append(": ").append(kKeyCodePage);
    }
    // Files written before indexing while idle was a setting lack the key.
    if (const std::string_view text = value(kKeyIndexWhenIdle); !text.empty())
        settings.IndexWhenIdle = ParseFlag(text);
    return report;
}

StoredSettings GatherStoredSettings(const ViewState& state, const ConfigurableSettings& settings) {
    StoredSettings values;
    values.UseNotepad = settings.UseNotepad;
    values.AutoSaveConfig = settings.AutoSaveConfig;
    values.BackgroundColor = settings.BackgroundColor;
    // The size itself is stored, not its position in the list; LoadSettings turns it back into a
    // position with FontListPosition.
    values.FontSize = settings.Views.FontSize;
    values.SelectedSet = state.ActiveState().SelectedSet;
    values.LastDir = settings.LastDir;
    values.Separator = settings.Separator;
    values.CacheType = settings.CacheType;
    values.CaseSensitivity = settings.CaseSensitivity;
    values.PresetNames = state.PresetNames;
    values.PresetColumns = state.PresetColumns;
    values.Extra.emplace_back(kKeyCodePage, CodePageName(settings.CodePage));
    values.Extra.emplace_back(kKeyIndexWhenIdle, FlagText(settings.IndexWhenIdle));
    return values;
}

SaveReport SaveSettings(const std::string& path, const ViewState& state,
                        const ConfigurableSettings& settings) {
    return WriteSettingsFile(path, GatherStoredSettings(state, settings));
}

// Needs no file: it starts from the same preset reset and default settings as LoadSettings.
SearchSettings FirstStartSearchSettings() {
    ViewState state;
    ResetPresets(state);
    return SearchSettingsOf(state, ConfigurableSettings{});
}

// Loads into local objects, so no state of the caller changes. Settings is filled only when Ok is
// true; otherwise Message tells why.
SearchSettingsRead ReadSearchSettings(const std::string& path) {
    SearchSettingsRead result;
    ViewState state;
    ConfigurableSettings settings;
    const LoadReport report = LoadSettings(path, state, settings);
    if (!report.Completed()) {
        result.Message = report.Message;
    } else if (!report.Warning.empty()) {
        // A warning counts as a failure here, so a search does not silently run with another code
        // page than the file names.
        result.Message = report.Warning;
    } else if (!report.FileFound) {
        // LoadSettings accepts a missing file without a message, so the system's reason is
        // supplied here.
        result.Message = path + ": " + std::strerror(ENOENT);
    } else {
        result.Ok = true;
        result.Settings = SearchSettingsOf(state, settings);
    }
    return result;
}

}  // namespace tallyrook
