// The settings reader against a naive reader that looks for each key from the
// top of the file, line by line; integers and colours against plain readings
// of their texts; loading a whole file against the values the naive reader
// finds; and the writer's file read back.
//
// Input: the settings file itself. The values written back are cut from the
// same bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "config/ConfigFile.h"
#include "config/ConfigValues.h"
#include "config/Settings.h"

using namespace tallyrook;
using namespace tallyrook::fuzz;

namespace {

// The lines of a settings file as the reader sees them: lines end at LF,
// every CR is dropped, a byte 1A ends the file and a line "EOF!" ends the
// readable part.
std::vector<std::string> SettingsLines(const std::string& file) {
    std::vector<std::string> lines = RawLines(file);
    for (std::string& line : lines)
        std::erase(line, '\r');
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "EOF!") {
            lines.resize(i);
            break;
        }
    }
    return lines;
}

// The value of the first line that sets the key: lines beginning with "//"
// set nothing, and a line sets the key when it begins with the key and "=".
// The value stops at a zero byte.
std::optional<std::string> NaiveValue(const std::vector<std::string>& lines,
                                      const std::string& key) {
    for (const std::string& line : lines) {
        if (line.compare(0, 2, "//") == 0) continue;
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            const std::string value = line.substr(key.size() + 1);
            return value.substr(0, value.find('\0'));
        }
    }
    return std::nullopt;
}

// Each key looked up once per input.
class NaiveReader {
  public:
    explicit NaiveReader(const std::string& file) : lines_(SettingsLines(file)) {}
    const std::string& Value(const std::string& key) {
        auto it = cache_.find(key);
        if (it == cache_.end())
            it = cache_.emplace(key, NaiveValue(lines_, key).value_or("")).first;
        return it->second;
    }

  private:
    std::vector<std::string> lines_;
    std::map<std::string, std::string> cache_;
};

// Leading spaces, an optional sign, decimal digits or "$" and hexadecimal
// digits, nothing after them. Decimal must fit 32 signed bits; hexadecimal may
// use all 32 bits, taken as they stand.
std::optional<int32_t> NaiveInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        if (magnitude > int64_t{0xFFFFFFFF}) return std::nullopt;
    }
    if (hex) {
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

bool SameLetters(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

std::optional<uint32_t> NaiveColor(const std::string& text) {
    for (const ColorName& c : kColorNames)
        if (SameLetters(text, c.Name)) return c.Value;
    if (const auto n = NaiveInteger(text)) return static_cast<uint32_t>(*n);
    return std::nullopt;
}

std::vector<std::string> KnownKeys() {
    std::vector<std::string> keys{"UseNotepad", "AutoSaveConfig", "BackgroundColor",
                                  "FontSize",   "SelectedSet",    "LastDir",
                                  "Separator",  "CacheType",      "CaseSensitivity"};
    for (int n = 0; n < kPresetCount; ++n) {
        keys.push_back(PresetNameKey(n));
        for (int c = 0; c < kColumnCount; ++c)
            keys.push_back(PresetColumnKey(n, c));
    }
    return keys;
}

void CheckValueTexts(const std::string& text) {
    const auto number = ParseInteger(text);
    FUZZ_CHECK(number == NaiveInteger(text), "integer " + Show(text));
    const auto color = ParseColor(text);
    FUZZ_CHECK(color == NaiveColor(text), "colour " + Show(text));
    FUZZ_CHECK(ParseFlag(text) == (text == "-1"), "flag " + Show(text));
}

void CheckLoad(const std::string& file, NaiveReader& naive) {
    static MemoryFile memory;
    memory.Set(file);
    ViewState state;
    ConfigurableSettings settings;
    const LoadReport report = LoadSettings(memory.Path(), state, settings);
    const std::string where = "file " + Show(file);
    FUZZ_CHECK(report.FileFound, where);
    FUZZ_CHECK(settings.UseNotepad == (naive.Value("UseNotepad") == "-1"), where);
    FUZZ_CHECK(settings.AutoSaveConfig == (naive.Value("AutoSaveConfig") == "-1"), where);

    const std::string colorText = naive.Value("BackgroundColor");
    const auto color =
        colorText.empty() ? std::optional<uint32_t>(kClBtnFace) : NaiveColor(colorText);
    if (!color) {
        FUZZ_CHECK(report.StoppedAt == LoadStop::BackgroundColor, where);
        return;
    }
    FUZZ_CHECK(settings.BackgroundColor == *color, where);

    const std::string sizeText = naive.Value("FontSize");
    const int32_t size = sizeText.empty() ? 9 : NaiveInteger(sizeText).value_or(0);
    FUZZ_CHECK(settings.Views.FontSize == (size >= 1 && size <= 99 ? size : 0), where);
    const int32_t set = NaiveInteger(naive.Value("SelectedSet")).value_or(0);
    FUZZ_CHECK(state.ActiveState().SelectedSet == (set >= 0 && set <= 7 ? set : 0), where);
    FUZZ_CHECK(state.ShownPreset == state.ActiveState().SelectedSet, where);
    FUZZ_CHECK(settings.LastDir == naive.Value("LastDir"), where);
    const std::string separator = naive.Value("Separator");
    FUZZ_CHECK(settings.Separator == (separator.empty() ? '\0' : separator[0]), where);

    const std::string cacheText = naive.Value("CacheType");
    const auto cache = cacheText.empty() ? std::optional<int32_t>(1) : NaiveInteger(cacheText);
    if (!cache) {
        FUZZ_CHECK(report.StoppedAt == LoadStop::CacheType, where);
        return;
    }
    FUZZ_CHECK(settings.CacheType == static_cast<uint8_t>(*cache), where);
    FUZZ_CHECK(settings.CaseSensitivity == (naive.Value("CaseSensitivity") == "-1"), where);
    FUZZ_CHECK(report.Completed(), where);
    for (int n = 0; n < kPresetCount; ++n) {
        FUZZ_CHECK(state.PresetNames[n] == naive.Value(PresetNameKey(n)), where);
        for (int c = 0; c < kColumnCount; ++c)
            FUZZ_CHECK(state.PresetColumns[n][c] == (naive.Value(PresetColumnKey(n, c)) == "-1"),
                       where + " column " + std::to_string(c) + " of preset " + std::to_string(n));
    }
}

// What a text written by the writer reads back as: the reader cannot take back
// a text holding a line end or a byte 1A (it would end the line or the file),
// and such a text is written empty; a zero byte ends a value.
std::string ReadsBackAs(const std::string& text) {
    if (text.find_first_of("\r\n\x1A") != std::string::npos) return {};
    return text.substr(0, text.find('\0'));
}

void CheckRoundTrip(const std::string& bytes) {
    // Values cut from the input: texts are its lines, numbers its bytes.
    const std::vector<std::string> parts = SplitLines(bytes);
    auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    auto byte = [&](size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    StoredSettings s;
    s.UseNotepad = byte(0) & 1;
    s.AutoSaveConfig = byte(0) & 2;
    s.CaseSensitivity = byte(0) & 4;
    s.BackgroundColor = byte(1) | byte(2) << 8 | byte(3) << 16 | uint32_t{byte(4)} << 24;
    s.FontSize = static_cast<int8_t>(byte(5));
    s.SelectedSet = byte(6);
    s.CacheType = byte(7);
    s.Separator = static_cast<char>(byte(8));
    // Folder names may hold any byte but the zero byte; a line of the input
    // with \x01 in it stands for a line end inside a name.
    s.LastDir = part(1);
    for (char& c : s.LastDir)
        if (c == '\x01') c = '\n';
    for (int n = 0; n < kPresetCount; ++n) {
        s.PresetNames[n] = part(2 + n);
        for (int c = 0; c < kColumnCount; ++c)
            s.PresetColumns[n][c] = (byte(9 + n * 4 + c / 8) >> (c % 8)) & 1;
    }
    const std::string file = FormatSettingsFile(s);
    const ConfigTable table = ParseConfigText(file);
    auto read = [&](std::string_view key) { return std::string(FindConfigValue(table, key)); };
    const std::string where = "written file " + Show(file);
    FUZZ_CHECK(read("UseNotepad") == (s.UseNotepad ? "-1" : "0"), where);
    FUZZ_CHECK(read("AutoSaveConfig") == (s.AutoSaveConfig ? "-1" : "0"), where);
    FUZZ_CHECK(read("CaseSensitivity") == (s.CaseSensitivity ? "-1" : "0"), where);
    FUZZ_CHECK(ParseColor(read("BackgroundColor")) == s.BackgroundColor, where);
    FUZZ_CHECK(ParseInteger(read("FontSize")) == s.FontSize, where);
    FUZZ_CHECK(ParseInteger(read("SelectedSet")) == s.SelectedSet, where);
    FUZZ_CHECK(ParseInteger(read("CacheType")) == s.CacheType, where);
    FUZZ_CHECK(read("LastDir") == ReadsBackAs(s.LastDir), where);
    const std::string separator = read("Separator");
    FUZZ_CHECK((separator.empty() ? '\0' : separator[0]) ==
                   ReadsBackAs(std::string(1, s.Separator)).c_str()[0],
               where);
    for (int n = 0; n < kPresetCount; ++n) {
        FUZZ_CHECK(read(PresetNameKey(n)) == ReadsBackAs(s.PresetNames[n]), where);
        for (int c = 0; c < kColumnCount; ++c)
            FUZZ_CHECK(read(PresetColumnKey(n, c)) == (s.PresetColumns[n][c] ? "-1" : "0"), where);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const ConfigTable table = ParseConfigText(file);
    NaiveReader naive(file);

    // Every key the program reads, every key the file names, and each line's
    // text before its first "=".
    std::vector<std::string> keys = KnownKeys();
    for (const auto& [key, value] : table.Values)
        keys.push_back(key);
    for (const std::string& line : SplitLines(file)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0) keys.push_back(line.substr(0, eq));
        CheckValueTexts(line);
    }
    for (const std::string& key : keys) {
        if (key.empty() || key.find('=') != std::string::npos) continue;
        const std::string want = naive.Value(key);
        FUZZ_CHECK(FindConfigValue(table, key) == want,
                   "file " + Show(file) + "\nkey " + Show(key) + ": read " +
                       Show(FindConfigValue(table, key)) + ", the first line gives " + Show(want));
        CheckValueTexts(want);
    }
    for (const auto& [key, value] : table.Values)
        FUZZ_CHECK(value == naive.Value(key), "file " + Show(file) + "\nkey " + Show(key));

    // Colour texts the writer makes read back to the same colour.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t c =
            data[i] | data[i + 1] << 8 | data[i + 2] << 16 | uint32_t{data[i + 3]} << 24;
        const std::string text = ColorText(c);
        FUZZ_CHECK(ParseColor(text) == c, "colour " + std::to_string(c) + " written " + Show(text));
    }

    CheckLoad(file, naive);
    CheckRoundTrip(file);
    return 0;
}
