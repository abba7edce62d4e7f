/*
 * Turns the stored settings into the text of the settings file and such a text back into a table
 * of keys and values. Writing goes from StoredSettings through one string to an atomic file
 * replacement; reading goes from the whole file through the line parser into the table. The two
 * sides share the key names, so a change to a key or to the line format has to be made for both.
 * The table holds plain texts: turning them into flags, numbers or colours is left to the caller.
 */
#include "config/ConfigFile.h"

#include <algorithm>

namespace tallyrook {

namespace {

// Appends to the caller's string through a reference, so that string must outlive the writer.
class LineWriter {
  public:
    explicit LineWriter(std::string& out) : out_(out) {}

    void Line(std::string_view text) {
        out_ += text;
        out_ += "\r\n";
    }
    // A blank line holds one space. It has no "=", so the parser skips it.
    void Blank() { Line(" "); }
    void Setting(std::string_view key, std::string_view value) {
        out_ += key;
        out_ += '=';
        Line(value);
    }

  private:
    std::string& out_;
};

// The reader ends a line at LF, drops every CR and ends the file at a byte 1A.
// A text holding one of them would not read back as written, and the lines
// after it would be cut or misread (a name with a line end could even set a
// later key): such a text is written empty.
std::string_view Storable(std::string_view text) {
    return text.find_first_of("\r\n\x1a") == std::string_view::npos ? text : std::string_view();
}

}  // namespace

std::string PresetNameKey(int preset) {
    return "Name" + std::to_string(preset);
}

std::string PresetColumnKey(int preset, int column) {
    return "Tab" + std::to_string(preset) + "_" + std::to_string(column);
}

std::string FormatSettingsFile(const StoredSettings& values) {
    std::string out;
    out.reserve(4096);
    LineWriter w(out);
    w.Line("//Tallyrook v1.20+ Configuration File");
    w.Blank();
    w.Line("//[ P R E S E T S ]");
    // Each preset takes 35 lines: a blank, a heading, the name and 32 columns. Eight presets make
    // 280; with 3 lines before them, 3 after and 9 settings the fixed part has 295.
    for (int n = 0; n < kPresetCount; ++n) {
        w.Blank();
        w.Line("//SET " + std::to_string(n) + ":");
        w.Setting(PresetNameKey(n), Storable(values.PresetNames[n]));
        for (int c = 0; c < kColumnCount; ++c)
            w.Setting(PresetColumnKey(n, c), FlagText(values.PresetColumns[n][c] != 0));
    }
    w.Blank();
    w.Line("//[ S E T T I N G S ]");
    w.Blank();
    w.Setting(kKeyUseNotepad, FlagText(values.UseNotepad));
    w.Setting(kKeyAutoSaveConfig, FlagText(values.AutoSaveConfig));
    w.Setting(kKeyBackgroundColor, ColorText(values.BackgroundColor));
    w.Setting(kKeyFontSize, std::to_string(values.FontSize));
    w.Setting(kKeySelectedSet, std::to_string(values.SelectedSet));
    w.Setting(kKeyLastDir, Storable(values.LastDir));
    // A separator that cannot be stored is written as none, the zero byte.
    const char separator =
        Storable(std::string_view(&values.Separator, 1)).empty() ? '\0' : values.Separator;
    // The explicit length of 1 lets a zero byte reach the file. The parser cuts the value there,
    // so it reads back as an empty text, the same as no separator.
    w.Setting(kKeySeparator, std::string_view(&separator, 1));
    w.Setting(kKeyCacheType, std::to_string(values.CacheType));
    w.Setting(kKeyCaseSensitivity, FlagText(values.CaseSensitivity));
    for (const auto& [key, value] : values.Extra)
        w.Setting(key, Storable(value));
    return out;
}

SaveReport WriteSettingsFile(const std::string& path, const StoredSettings& values) {
    return WriteFileAtomically(path, FormatSettingsFile(values));
}

ConfigTable ParseConfigText(std::string_view text) {
    ConfigTable table;
    text = text.substr(0, text.find('\x1a'));
    std::string withoutCr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // After a last line without LF this is one past the end of the text, which ends the loop.
        pos = end + 1;

        // The copy is made only for a line that holds a CR. The line then views this reused
        // buffer, so its key and value must be copied into the table before the next round.
        if (line.find('\r') != std::string_view::npos) {
            withoutCr.assign(line);
            withoutCr.erase(std::remove(withoutCr.begin(), withoutCr.end(), '\r'), withoutCr.end());
            line = withoutCr;
        }
        if (line == "EOF!") break;
        if (line.starts_with("//")) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        std::string_view value = line.substr(eq + 1);
        value = value.substr(0, value.find('\0'));
        // An entry already present is left alone, which makes the first line win. Only the first
        // "=" splits the line, so "Separator==" gives the value "=".
        table.Values.try_emplace(std::string(line.substr(0, eq)), value);
    }
    return table;
}

// The result views the table's own string and is valid only while that entry lives.
std::string_view FindConfigValue(const ConfigTable& table, std::string_view key) {
    const auto it = table.Values.find(key);
    return it == table.Values.end() ? std::string_view() : std::string_view(it->second);
}

ConfigRead ReadConfigFile(const std::string& path) {
    FileRead file = ReadWholeFile(path);
    ConfigRead result;
    result.State = file.State;
    result.Message = std::move(file.Message);
    // In the other states the table stays empty and looks like a file without keys, so callers
    // have to check State first.
    if (file.State == FileStatus::Found) result.Table = ParseConfigText(file.Bytes);
    return result;
}

}  // namespace tallyrook
