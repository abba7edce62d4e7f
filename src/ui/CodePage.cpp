/*
 * Converts between log bytes and UTF-16, and maps columns of one onto the other. Windows-1251 goes
 * through a table for the upper 128 bytes and its sorted inverse, so there one byte is one unit.
 * For UTF-8, decoding, validation, unit counting and offset lookup share one walker, so they agree
 * on where each character starts and how wide it is. Encoding is separate and strict: it fails as
 * a whole rather than substitute a character. Apart from the inverse table, which is built once on
 * first use, no state is kept between calls.
 */
#include "ui/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace tallyrook::ui {
namespace {

// Windows-1251, bytes 0x80 to 0xFF. 0x98 has no character of its own; it maps
// to U+0098 so that every byte survives a round trip through the display.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

using ReverseTable = std::array<std::pair<char16_t, uint8_t>, 128>;

const ReverseTable& Cp1251Reverse() {
    static const ReverseTable table = [] {
        ReverseTable t{};
        // The index gives the byte: entry 8 is U+20AC, so it is stored with 0x80 + 8 = 0x88.
        for (size_t i = 0; i < 128; ++i)
            t[i] = {kCp1251High[i], static_cast<uint8_t>(0x80 + i)};
        // The high half is not in code point order, and the binary search in encode needs it to
        // be.
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// Length (1 to 4) of the valid UTF-8 sequence at p, storing its code point;
// 0 when the bytes at p do not start a valid, complete, shortest sequence.
int Utf8Sequence(const unsigned char* p, size_t avail, char32_t& cp) {
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // Checks the bound before reading p[i], so a sequence cut off by the end of the input fails
    // without reading past it.
    auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < avail && p[i] >= lo && p[i] <= hi;
    };
    // 0xC0 and 0xC1 are left out because they could only spell code points below 0x80, which have
    // a one-byte form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1)) return 0;
        cp = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would spell a code point under 0x800, which fits in
        // two bytes.
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        // After 0xED a second byte above 0x9F would give U+D800 to U+DFFF, the surrogates, which
        // are not characters.
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2)) return 0;
        // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
        cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // The same limits for four bytes: F0 needs at least 0x90 to reach U+10000, and F4 at most
        // 0x8F to stay within U+10FFFF.
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2) || !cont(3)) return 0;
        cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// One character as the decoder sees it: an invalid byte is a U+FFFD of its own.
struct Utf8Char {
    size_t at;     // byte offset
    size_t units;  // UTF-16 units, 2 for a pair
    char32_t cp;
    bool valid;
};

// Walks bytes as the decoder does, calling fn for each character until it returns false.
template <typename Fn>
void WalkUtf8(std::string_view bytes, Fn&& fn) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        char32_t cp = 0;
        const int len = Utf8Sequence(p + i, n - i, cp);
        const Utf8Char ch{i, len == 4 ? size_t{2} : size_t{1}, len == 0 ? char32_t{0xFFFD} : cp,
                          len != 0};
        if (!fn(ch)) return;
        // Skips just one byte after a failure, so a valid character right behind a broken sequence
        // is still found; it also guarantees that the loop advances.
        i += len == 0 ? 1 : static_cast<size_t>(len);
    }
}

}  // namespace

CodePage CodePage::ForSample(std::string_view sample, CodePage legacy) {
    return IsValidUtf8(sample) ? CodePage(Kind::Utf8) : legacy;
}

bool CodePage::IsValidUtf8(std::string_view bytes) {
    bool valid = true;
    // The assignment is also the result, so the walk stops at the first invalid byte. Empty input
    // never calls this and counts as valid, which makes ForSample choose UTF-8 for an empty
    // sample.
    WalkUtf8(bytes, [&](const Utf8Char& ch) { return valid = ch.valid; });
    return valid;
}

QString CodePage::name() const {
    return kind_ == Kind::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1251");
}

QString CodePage::decode(std::string_view bytes) const {
    QString out;
    // The byte count is enough in both code pages: no UTF-8 sequence yields more UTF-16 units than
    // it has bytes.
    out.reserve(static_cast<qsizetype>(bytes.size()));
    if (singleByte()) {
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            out.append(QChar(b < 0x80 ? char16_t{b} : kCp1251High[b - 0x80]));
        }
        return out;
    }
    WalkUtf8(bytes, [&](const Utf8Char& ch) {
        if (ch.cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(ch.cp)));
            out.append(QChar(QChar::lowSurrogate(ch.cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(ch.cp)));
        }
        return true;
    });
    return out;
}

bool CodePage::encode(QStringView text, std::string& out) const {
    // Collected apart from out, so that a failure halfway through the text leaves nothing
    // appended.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    if (singleByte()) {
        const ReverseTable& table = Cp1251Reverse();
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u < 0x80) {
                bytes.push_back(static_cast<char>(u));
                continue;
            }
            // Table bytes start at 0x80, so the pair with byte 0 sorts just before the entry for
            // u, and the search lands on that entry if it exists.
            auto it =
                std::lower_bound(table.begin(), table.end(), std::pair<char16_t, uint8_t>{u, 0});
            if (it == table.end() || it->first != u) return false;
            bytes.push_back(static_cast<char>(it->second));
        }
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t cp = text[i].unicode();
            // A pair is joined into one code point and takes four bytes; a surrogate without its
            // partner has no UTF-8 form and fails the call.
            if (QChar::isHighSurrogate(cp)) {
                if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return false;
                cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            } else if (QChar::isLowSurrogate(cp)) {
                return false;
            }
            // The shortest form is chosen, as Utf8Sequence accepts no other. A U+FFFD that decode
            // put in for a bad byte is written as EF BF BD, not as that byte.
            if (cp < 0x80) {
                bytes.push_back(static_cast<char>(cp));
            } else if (cp < 0x800) {
                bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else if (cp < 0x10000) {
                bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else {
                bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
        }
    }
    out += bytes;
    return true;
}

size_t CodePage::unitsIn(std::string_view bytes) const {
    if (singleByte()) return bytes.size();
    size_t units = 0;
    WalkUtf8(bytes, [&](const Utf8Char& ch) {
        units += ch.units;
        return true;
    });
    return units;
}

size_t CodePage::byteOffset(std::string_view line, size_t unit) const {
    if (singleByte()) return std::min(unit, line.size());
    size_t units = 0;
    // Stays at the line's end when the walk runs out before reaching the unit.
    size_t offset = line.size();
    WalkUtf8(line, [&](const Utf8Char& ch) {
        // The first character that ends beyond the unit contains it. With a one-byte character, a
        // four-byte one and another one-byte one, units 1 and 2 both give offset 1, unit 3 gives
        // 5, and unit 4 or more gives 6.
        if (units + ch.units > unit) {
            offset = ch.at;
            return false;
        }
        units += ch.units;
        return true;
    });
    return offset;
}

}  // namespace tallyrook::ui
