#include "base/CodePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Ascii.h"

namespace tallyrook {
namespace {

// ---- Single-byte pages ----
//
// Each table lists the code points of bytes 0x80 to 0xFF; bytes below 0x80 are
// ASCII in every page. A byte the page leaves undefined is written as its own
// C1 control (0x0080 + n), which keeps the page's decoding one to one.

using HighHalf = std::array<char16_t, 128>;

constexpr HighHalf kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98: 98 undefined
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

constexpr HighHalf kKoi8R = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,  // 80
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,  // 88
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,  // 90
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,  // 98
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  // A0
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  // A8
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  // B0
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  // B8
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // C0
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // C8
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // D0
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // D8
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // E0
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // E8
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // F0
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // F8
};

constexpr HighHalf kCp866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

// Bytes A0 to FF are Latin-1; only 80 to 9F differ from ISO-8859-1.
constexpr HighHalf MakeWindows1252() {
    constexpr char16_t k80To9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80: 81 undefined
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88: 8D, 8F undefined
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90: 90 undefined
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98: 9D undefined
    };
    HighHalf t{};
    for (size_t i = 0; i < 128; ++i)
        t[i] = i < 32 ? k80To9F[i] : static_cast<char16_t>(0x80 + i);
    return t;
}
constexpr HighHalf kWindows1252 = MakeWindows1252();

constexpr HighHalf MakeIso8859_1() {
    HighHalf t{};
    for (size_t i = 0; i < 128; ++i)
        t[i] = static_cast<char16_t>(0x80 + i);
    return t;
}
constexpr HighHalf kIso8859_1 = MakeIso8859_1();

// The bytes of a page by code point, for encoding: pairs sorted by code point.
using Reverse = std::array<std::pair<char16_t, unsigned char>, 128>;

constexpr Reverse MakeReverse(const HighHalf& high) {
    Reverse r{};
    for (size_t i = 0; i < 128; ++i)
        r[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(r.begin(), r.end());
    return r;
}

struct SingleBytePage {
    const HighHalf& high;
    Reverse reverse;
};

constexpr SingleBytePage kWindows1251Page{kWindows1251, MakeReverse(kWindows1251)};
constexpr SingleBytePage kKoi8RPage{kKoi8R, MakeReverse(kKoi8R)};
constexpr SingleBytePage kCp866Page{kCp866, MakeReverse(kCp866)};
constexpr SingleBytePage kWindows1252Page{kWindows1252, MakeReverse(kWindows1252)};
constexpr SingleBytePage kIso8859_1Page{kIso8859_1, MakeReverse(kIso8859_1)};

// A page's decoding must be one to one, or some bytes would not come back.
constexpr bool OneToOne(const Reverse& r) {
    for (size_t i = 1; i < r.size(); ++i)
        if (r[i].first == r[i - 1].first) return false;
    for (const auto& [cp, byte] : r)
        if (cp < 0x80) return false;
    return true;
}
static_assert(OneToOne(kWindows1251Page.reverse) && OneToOne(kKoi8RPage.reverse) &&
              OneToOne(kCp866Page.reverse) && OneToOne(kWindows1252Page.reverse) &&
              OneToOne(kIso8859_1Page.reverse));

const SingleBytePage& PageTable(CodePageId page) {
    switch (page) {
        case CodePageId::Koi8R:
            return kKoi8RPage;
        case CodePageId::Cp866:
            return kCp866Page;
        case CodePageId::Windows1252:
            return kWindows1252Page;
        case CodePageId::Iso8859_1:
            return kIso8859_1Page;
        case CodePageId::Utf8:  // not a single-byte page; callers never ask
        case CodePageId::Windows1251:
            break;
    }
    return kWindows1251Page;
}

inline char16_t ByteToUnit(const HighHalf& high, char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 ? char16_t{b} : high[b - 0x80];
}

// The byte of code point cp in the page; false when the page lacks it.
bool UnitToByte(const SingleBytePage& page, char32_t cp, char& byte) {
    if (cp < 0x80) {
        byte = static_cast<char>(cp);
        return true;
    }
    if (cp > 0xFFFF) return false;
    const auto& r = page.reverse;
    const auto it = std::lower_bound(r.begin(), r.end(), static_cast<char16_t>(cp),
                                     [](const auto& entry, char16_t u) { return entry.first < u; });
    if (it == r.end() || it->first != cp) return false;
    byte = static_cast<char>(it->second);
    return true;
}

// ---- UTF-8 ----

// Length (1 to 4) of the valid UTF-8 sequence at p, storing its code point;
// 0 when the bytes at p do not start a valid, complete, shortest sequence.
// When cut is given, it is set to whether a 0 came only from the end of the
// bytes: the sequence was valid as far as it went.
int Utf8Sequence(const unsigned char* p, size_t avail, char32_t& cp, bool* cut = nullptr) {
    if (cut) *cut = false;
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;  // shorter forms are overlong
        if (b0 == 0xED) hi = 0x9F;  // ED A0..BF are surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;  // a continuation byte, C0, C1 or F5..FF
    }
    for (int i = 1; i < len; ++i) {
        if (static_cast<size_t>(i) >= avail) {
            if (cut) *cut = true;
            return 0;
        }
        const unsigned b = p[i];
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
    }
    switch (len) {
        case 2:
            cp = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
            break;
        case 3:
            cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            break;
        default:
            cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            break;
    }
    return len;
}

// One character as the decoder sees it: an invalid byte is a U+FFFD of its own.
struct Utf8Char {
    size_t at;     // byte offset
    size_t bytes;  // 1 for an invalid byte
    char32_t cp;   // U+FFFD for an invalid byte
    bool valid;
};

// Walks bytes as the decoder does, calling fn for each character until it
// returns false.
template <typename Fn>
void WalkUtf8(std::string_view bytes, Fn&& fn) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        char32_t cp = 0;
        const int len = Utf8Sequence(p + i, n - i, cp);
        const Utf8Char ch{i, len == 0 ? size_t{1} : static_cast<size_t>(len),
                          len == 0 ? char32_t{0xFFFD} : cp, len != 0};
        if (!fn(ch)) return;
        i += ch.bytes;
    }
}

inline size_t Utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

inline bool IsSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Encodes each code point that next() yields; next returns false at the end
// and sets ok to false for a unit that is no character (a lone surrogate).
template <typename Next>
bool Encode(CodePageId page, Next&& next, size_t sizeHint, std::string& out) {
    std::string bytes;
    bytes.reserve(sizeHint);
    char32_t cp;
    bool ok = true;
    if (IsSingleByte(page)) {
        const SingleBytePage& table = PageTable(page);
        char byte;
        while (next(cp, ok)) {
            if (!ok || !UnitToByte(table, cp, byte)) return false;
            bytes.push_back(byte);
        }
    } else {
        while (next(cp, ok)) {
            if (!ok || IsSurrogate(cp) || cp > 0x10FFFF) return false;
            AppendUtf8(cp, bytes);
        }
    }
    out += bytes;
    return true;
}

}  // namespace

std::string_view CodePageName(CodePageId page) {
    switch (page) {
        case CodePageId::Utf8:
            return "UTF-8";
        case CodePageId::Windows1251:
            return "Windows-1251";
        case CodePageId::Koi8R:
            return "KOI8-R";
        case CodePageId::Cp866:
            return "CP866";
        case CodePageId::Windows1252:
            return "Windows-1252";
        case CodePageId::Iso8859_1:
            return "ISO-8859-1";
    }
    return "";
}

bool FindCodePage(std::string_view name, CodePageId& page) {
    for (CodePageId candidate : kAllCodePages) {
        const std::string_view known = CodePageName(candidate);
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(),
                       [](char a, char b) { return AsciiLower(a) == AsciiLower(b); })) {
            page = candidate;
            return true;
        }
    }
    return false;
}

size_t FirstNonAscii(std::string_view bytes) {
    const char* const p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= n; i += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(p + i);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
#else
    for (; i + 64 <= n; i += 64) {
        uint64_t any = 0;
        for (size_t k = 0; k < 64; k += 8) {
            uint64_t word;
            std::memcpy(&word, p + i + k, 8);
            any |= word;
        }
        if (any & 0x8080808080808080ULL) break;
    }
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return i;
    return n;
}

bool IsValidUtf8(std::string_view bytes, bool mayEndCut) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            // Most of a log is ASCII: skip it a block at a time.
            i += FirstNonAscii(bytes.substr(i));
            continue;
        }
        char32_t cp;
        bool cut;
        const int len = Utf8Sequence(p + i, n - i, cp, &cut);
        if (len == 0) return mayEndCut && cut;
        i += static_cast<size_t>(len);
    }
    return true;
}

CodePageId CodePageForSample(std::string_view sample, CodePageId legacy, bool mayEndCut) {
    return IsValidUtf8(sample, mayEndCut) ? CodePageId::Utf8 : legacy;
}

char32_t SingleByteCodePoint(CodePageId page, unsigned char byte) {
    return ByteToUnit(PageTable(page).high, static_cast<char>(byte));
}

size_t DecodeUtf16(CodePageId page, std::string_view bytes, char16_t* out) {
    char16_t* const start = out;
    if (IsSingleByte(page)) {
        const HighHalf& high = PageTable(page).high;
        for (char c : bytes)
            *out++ = ByteToUnit(high, c);
        return bytes.size();
    }
    WalkUtf8(bytes, [&](const Utf8Char& ch) {
        if (ch.cp >= 0x10000) {
            const char32_t v = ch.cp - 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (v >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(ch.cp);
        }
        return true;
    });
    return static_cast<size_t>(out - start);
}

std::u16string DecodeUtf16(CodePageId page, std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeUtf16(page, bytes, text.data()));
    return text;
}

std::u32string DecodeUtf32(CodePageId page, std::string_view bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    if (IsSingleByte(page)) {
        const HighHalf& high = PageTable(page).high;
        for (char c : bytes)
            text.push_back(ByteToUnit(high, c));
        return text;
    }
    WalkUtf8(bytes, [&](const Utf8Char& ch) {
        text.push_back(ch.cp);
        return true;
    });
    return text;
}

size_t Utf16UnitsIn(CodePageId page, std::string_view bytes) {
    if (IsSingleByte(page)) return bytes.size();
    size_t units = 0;
    WalkUtf8(bytes, [&](const Utf8Char& ch) {
        units += Utf16Units(ch.cp);
        return true;
    });
    return units;
}

size_t ByteOffsetOfUnit(CodePageId page, std::string_view line, size_t unit) {
    if (IsSingleByte(page)) return std::min(unit, line.size());
    size_t units = 0;
    size_t offset = line.size();
    WalkUtf8(line, [&](const Utf8Char& ch) {
        const size_t n = Utf16Units(ch.cp);
        if (units + n > unit) {
            offset = ch.at;
            return false;
        }
        units += n;
        return true;
    });
    return offset;
}

bool EncodeUtf16(CodePageId page, std::u16string_view text, std::string& out) {
    size_t i = 0;
    auto next = [&](char32_t& cp, bool& ok) {
        if (i >= text.size()) return false;
        cp = text[i++];
        if (cp >= 0xD800 && cp <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
            text[i] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
        } else if (IsSurrogate(cp)) {
            ok = false;  // a half of a pair without the other half
        }
        return true;
    };
    return Encode(page, next, text.size(), out);
}

bool EncodeUtf32(CodePageId page, std::u32string_view text, std::string& out) {
    size_t i = 0;
    auto next = [&](char32_t& cp, bool&) {
        if (i >= text.size()) return false;
        cp = text[i++];
        return true;
    };
    return Encode(page, next, text.size(), out);
}

bool EncodeFromUtf8(CodePageId page, std::string_view utf8, std::string& out) {
    out.clear();
    if (!IsSingleByte(page)) {
        out = utf8;
        return true;
    }
    return EncodeUtf32(page, DecodeUtf32(CodePageId::Utf8, utf8), out);
}

}  // namespace tallyrook
