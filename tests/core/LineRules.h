#pragma once
// The reading rules of a log file, plainly, one byte at a time: the reference
// the scan tests and the fuzz targets compare the block reader with.

#include <string>
#include <string_view>
#include <vector>

namespace tallyrook::test {

// The raw lines: a line ends at LF, a byte 1A ends the file, and a last line
// without LF still counts when any byte stands after the last LF.
inline std::vector<std::string> RawLines(std::string_view file) {
    std::vector<std::string> raw;
    std::string current;
    bool pending = false;
    for (char c : file) {
        if (c == '\x1A') break;
        if (c == '\n') {
            raw.push_back(current);
            current.clear();
            pending = false;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending) raw.push_back(current);
    return raw;
}

// The text of each line: every CR dropped, cut at the first zero byte, at most
// 4096 bytes. Empty texts are kept (the search passes them over).
inline std::vector<std::string> NaiveLines(std::string_view file) {
    std::vector<std::string> lines;
    for (const std::string& r : RawLines(file)) {
        std::string text;
        for (char c : r) {
            if (c == '\0') break;
            if (c != '\r') text += c;
        }
        if (text.size() > 4096) text.resize(4096);
        lines.push_back(text);
    }
    return lines;
}

// Printed text cut at its LFs; a last piece without LF counts too.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

}  // namespace tallyrook::test
