// Code pages: the single-byte tables, UTF-8 validity and decoding, encoding
// back, byte and UTF-16 columns, and the choice of a page from a sample.

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "base/CodePages.h"

namespace tallyrook {
namespace {

// Checks the code page functions by decoding chosen bytes, encoding the result back and comparing
// both ways. The single-byte pages come first, over all 256 byte values, then over known bytes and
// whole alphabets. After them, well-formed, malformed and cut UTF-8 goes through validity,
// decoding, unit counting and byte offsets. The last tests choose a page for a sample and look
// pages up by name. The encoders append to the caller's string, so several tests start it as
// "kept" to see that success adds after that text and a refusal leaves it alone.
constexpr CodePageId kSingleBytePages[] = {CodePageId::Windows1251, CodePageId::Koi8R,
                                           CodePageId::Cp866, CodePageId::Windows1252,
                                           CodePageId::Iso8859_1};

// Byte b stands at index b, which lets the tests use one number both as a place in the decoded
// text and as the byte value.
std::string AllBytes() {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    return all;
}

// ---- Single-byte pages ----

class SingleBytePageTest : public testing::TestWithParam<CodePageId> {};

TEST_P(SingleBytePageTest, EveryByteRoundTripsThroughUtf16AndUtf32) {
    const CodePageId page = GetParam();
    const std::string all = AllBytes();

    const std::u16string utf16 = DecodeUtf16(page, all);
    // This stops the test on a wrong size, since the loop below indexes up to 255.
    ASSERT_EQ(utf16.size(), 256u);
    std::string back = "kept";
    ASSERT_TRUE(EncodeUtf16(page, utf16, back));
    EXPECT_EQ(back, "kept" + all);

    const std::u32string utf32 = DecodeUtf32(page, all);
    ASSERT_EQ(utf32.size(), 256u);
    // Without clearing, the encoder would append to the earlier result and the comparison would
    // see "kept" and the 256 bytes in front.
    back.clear();
    ASSERT_TRUE(EncodeUtf32(page, utf32, back));
    EXPECT_EQ(back, all);

    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(utf32[b], SingleByteCodePoint(page, static_cast<unsigned char>(b))) << b;
        // One UTF-16 unit can be compared with a whole code point because these pages hold nothing
        // beyond the BMP, so no surrogate pair shifts the indexes.
        EXPECT_EQ(char32_t{utf16[b]}, utf32[b]) << b;
        // The pages agree only on the ASCII half in this check; from 0x80 up, KnownByteTest and
        // AlphabetTest check values page by page.
        if (b < 0x80) {
            EXPECT_EQ(utf32[b], char32_t(b)) << "ASCII byte " << b;
        }
    }
    // One code point per byte: no replacement character stands in for a byte.
    EXPECT_EQ(std::set<char32_t>(utf32.begin(), utf32.end()).size(), 256u);
    // The count of distinct values alone would miss a single byte decoded to U+FFFD, as one such
    // value is still distinct from the other 255.
    EXPECT_EQ(utf32.find(U'\uFFFD'), std::u32string::npos);
}

TEST_P(SingleBytePageTest, ColumnsAreBytes) {
    const CodePageId page = GetParam();
    const std::string line = "ab\xC0\xFF";
    EXPECT_EQ(Utf16UnitsIn(page, line), 4u);
    EXPECT_EQ(ByteOffsetOfUnit(page, line, 3), 3u);
    // Unit 9 is past the four units of the line, so the offset stops at the line's length, 4.
    EXPECT_EQ(ByteOffsetOfUnit(page, line, 9), 4u);
}

TEST_P(SingleBytePageTest, RefusesWhatThePageLacks) {
    const CodePageId page = GetParam();
    // Nothing beyond the BMP, no lone surrogate, no CJK in any of them.
    for (std::u16string text : {std::u16string(u"a\U0001F600"), std::u16string(1, u'\xD800'),
                                std::u16string(u"\u4E2D")}) {
        // In the first text the "a" can be encoded and the emoji cannot. The refusal must cover
        // the whole text, so the "a" may not be left behind in the output.
        std::string out = "kept";
        EXPECT_FALSE(EncodeUtf16(page, text, out));
        EXPECT_EQ(out, "kept");
    }
    std::string out = "kept";
    // The same emoji is one value here, where the UTF-16 form above was a surrogate pair, so this
    // covers the other encoder's range check.
    EXPECT_FALSE(EncodeUtf32(page, U"a\U0001F600", out));
    EXPECT_EQ(out, "kept");
}

// The three tests run once for each of the five pages, fifteen runs in all; a page added to the
// array gets the same checks.
INSTANTIATE_TEST_SUITE_P(Pages, SingleBytePageTest, testing::ValuesIn(kSingleBytePages));

// Well-known code points, and the bytes left undefined by a page.
struct KnownByte {
    CodePageId page;
    unsigned char byte;
    char32_t cp;
};

class KnownByteTest : public testing::TestWithParam<KnownByte> {};

// Both directions are checked because a page may decode a byte correctly and still fail to find
// the way back from its code point.
TEST_P(KnownByteTest, DecodesAndEncodes) {
    const KnownByte& k = GetParam();
    // Parentheses matter here: braces would build a string of two characters, the first with the
    // value 1, instead of one repeated once.
    const std::string byte(1, static_cast<char>(k.byte));
    EXPECT_EQ(DecodeUtf32(k.page, byte), std::u32string(1, k.cp));
    std::string out;
    ASSERT_TRUE(EncodeUtf32(k.page, std::u32string(1, k.cp), out));
    EXPECT_EQ(out, byte);
}

constexpr CodePageId k1251 = CodePageId::Windows1251, kKoi8R = CodePageId::Koi8R,
                     k866 = CodePageId::Cp866, k1252 = CodePageId::Windows1252,
                     kLatin1 = CodePageId::Iso8859_1;

// A byte a page leaves undefined (Windows-1251 98; Windows-1252 81, 8D, 8F, 90
// and 9D) stands for the C1 control of its own number.
const KnownByte kKnownBytes[] = {
    {k1251, 0xC0, U'А'},        {k1251, 0xFF, U'я'},      {k1251, 0xA8, U'Ё'},
    {k1251, 0xB8, U'ё'},        {k1251, 0x88, U'€'},      {k1251, 0xB9, U'№'},
    {k1251, 0xA5, U'Ґ'},        {k1251, 0x98, U'\u0098'}, {kKoi8R, 0xC1, U'а'},
    {kKoi8R, 0xE1, U'А'},       {kKoi8R, 0xC0, U'ю'},     {kKoi8R, 0xFF, U'Ъ'},
    {kKoi8R, 0xA3, U'ё'},       {kKoi8R, 0xB3, U'Ё'},     {kKoi8R, 0x80, U'─'},
    {kKoi8R, 0x9A, U'\u00A0'},  {kKoi8R, 0xBF, U'©'},     {k866, 0x80, U'А'},
    {k866, 0xAF, U'п'},         {k866, 0xE0, U'р'},       {k866, 0xF0, U'Ё'},
    {k866, 0xF1, U'ё'},         {k866, 0xFC, U'№'},       {k866, 0xB0, U'░'},
    {k866, 0xDB, U'█'},         {k866, 0xFF, U'\u00A0'},  {k1252, 0x80, U'€'},
    {k1252, 0x8A, U'Š'},        {k1252, 0x99, U'™'},      {k1252, 0x9F, U'Ÿ'},
    {k1252, 0xE9, U'é'},        {k1252, 0x81, U'\u0081'}, {k1252, 0x8D, U'\u008D'},
    {k1252, 0x8F, U'\u008F'},   {k1252, 0x90, U'\u0090'}, {k1252, 0x9D, U'\u009D'},
    {kLatin1, 0x80, U'\u0080'}, {kLatin1, 0xA4, U'¤'},    {kLatin1, 0xFF, U'ÿ'},
};

INSTANTIATE_TEST_SUITE_P(Tables, KnownByteTest, testing::ValuesIn(kKnownBytes));

// The whole Russian alphabet, capitals then small letters, in each Cyrillic
// page: a letter put in the wrong place in a table shows here.
struct AlphabetCase {
    CodePageId page;
    // The page's bytes for the 66 letters, in the order of the alphabet string in the test: 33
    // capitals, then 33 small letters.
    std::string bytes;
};

// Both ends are included, so Range(0xC0, 0xC5) gives six bytes. The int counter lets a range end
// at 0xFF without wrapping round.
std::string Range(int from, int to) {
    std::string s;
    for (int b = from; b <= to; ++b)
        s.push_back(static_cast<char>(b));
    return s;
}

class AlphabetTest : public testing::TestWithParam<AlphabetCase> {};

// Comparing the whole string means that two letters swapped in a table fail the test, though they
// would still round-trip byte by byte.
TEST_P(AlphabetTest, DecodesAndEncodesInAlphabeticalOrder) {
    const std::u16string alphabet =
        u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    const AlphabetCase& c = GetParam();
    EXPECT_EQ(DecodeUtf16(c.page, c.bytes), alphabet);
    std::string out;
    ASSERT_TRUE(EncodeUtf16(c.page, alphabet, out));
    EXPECT_EQ(out, c.bytes);
}

// Ё and ё lie outside the runs of the other letters, so the ranges are split around them. In
// Windows-1251, C0 to C5 are the six letters А to Е, A8 is Ё, and C6 to E5 run from Ж through Я on
// to е. Cp866 also breaks its small letters after AF and resumes at E0. KOI8-R does not follow
// alphabetical order, so its bytes are spelled out.
INSTANTIATE_TEST_SUITE_P(
    Cyrillic, AlphabetTest,
    testing::Values(
        AlphabetCase{CodePageId::Windows1251,
                     Range(0xC0, 0xC5) + "\xA8" + Range(0xC6, 0xE5) + "\xB8" + Range(0xE6, 0xFF)},
        AlphabetCase{CodePageId::Cp866, Range(0x80, 0x85) + "\xF0" + Range(0x86, 0xA5) + "\xF1" +
                                            Range(0xA6, 0xAF) + Range(0xE0, 0xEF)},
        AlphabetCase{CodePageId::Koi8R,
                     "\xE1\xE2\xF7\xE7\xE4\xE5\xB3\xF6\xFA\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0"
                     "\xF2\xF3\xF4\xF5\xE6\xE8\xE3\xFE\xFB\xFD\xFF\xF9\xF8\xFC\xE0\xF1"
                     "\xC1\xC2\xD7\xC7\xC4\xC5\xA3\xD6\xDA\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0"
                     "\xD2\xD3\xD4\xD5\xC6\xC8\xC3\xDE\xDB\xDD\xDF\xD9\xD8\xDC\xC0\xD1"}));

// The characters are ordinary ones that some other page has, such as €, which Windows-1252 holds
// and ISO 8859-1 lacks. In "café" three letters fit the page before the refusal, and they must not
// reach the output.
TEST(CodePageEncodeTest, RefusesCharactersOutsideThePage) {
    struct Case {
        CodePageId page;
        std::u16string text;
    } cases[] = {
        {CodePageId::Windows1251, u"café"}, {CodePageId::Koi8R, u"€"},
        {CodePageId::Cp866, u"€"},          {CodePageId::Windows1252, u"Ж"},
        {CodePageId::Iso8859_1, u"€"},      {CodePageId::Iso8859_1, u"Œ"},
    };
    for (const Case& c : cases) {
        std::string out = "kept";
        EXPECT_FALSE(EncodeUtf16(c.page, c.text, out)) << CodePageName(c.page);
        EXPECT_EQ(out, "kept") << CodePageName(c.page);
    }
}

// ---- UTF-8 ----

struct Utf8Case {
    // Shown in failures and turned into the test's own name, so it must stay unique once
    // punctuation and spaces become underscores.
    const char* name;
    std::string bytes;
    // The expected answer of IsValidUtf8 when the bytes are taken as complete.
    bool valid;
    bool validWhenCut;       // IsValidUtf8(bytes, true)
    std::u32string decoded;  // one U+FFFD for each byte of an invalid sequence
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Utf8Case. It
// makes a failure show the case's name.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, ValidityAndDecoding) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(IsValidUtf8(c.bytes, true), c.validWhenCut);
    EXPECT_EQ(DecodeUtf32(CodePageId::Utf8, c.bytes), c.decoded);

    // UTF-16: as many units as characters, a pair for each beyond the BMP,
    // and never more units than bytes (the buffer's last place stays untouched).
    size_t units = 0;
    // For "a", an emoji and "z" this gives 1 + 2 + 1 = 4 units from 6 bytes.
    for (char32_t cp : c.decoded)
        units += cp >= 0x10000 ? 2 : 1;
    // As many places as bytes are enough: a character of one to three bytes takes one unit, one of
    // four bytes takes two, and an invalid byte takes one. The extra place holds a mark that shows
    // a write past that bound.
    std::u16string buffer(c.bytes.size() + 1, u'#');
    EXPECT_EQ(DecodeUtf16(CodePageId::Utf8, c.bytes, buffer.data()), units);
    EXPECT_EQ(buffer.back(), u'#');
    EXPECT_EQ(Utf16UnitsIn(CodePageId::Utf8, c.bytes), units);
    // The offset of the unit just after the last one must be the end of the bytes, so counting and
    // locating agree.
    EXPECT_EQ(ByteOffsetOfUnit(CodePageId::Utf8, c.bytes, units), c.bytes.size());

    // Valid text encodes back to the same bytes, from either form.
    if (c.valid) {
        // Invalid input is left out because U+FFFD encodes as the three bytes EF BF BD, not as the
        // byte it replaced.
        std::string back;
        ASSERT_TRUE(EncodeUtf32(CodePageId::Utf8, c.decoded, back));
        EXPECT_EQ(back, c.bytes);
        back.clear();
        // Going through UTF-16 also checks that the encoder joins a surrogate pair into one
        // four-byte sequence.
        ASSERT_TRUE(EncodeUtf16(CodePageId::Utf8, DecodeUtf16(CodePageId::Utf8, c.bytes), back));
        EXPECT_EQ(back, c.bytes);
    }
}

// Expected results for invalid sequences of two, three and four bytes, one replacement character
// per byte.
const std::u32string k2(2, U'\uFFFD'), k3(3, U'\uFFFD'), k4(4, U'\uFFFD');

// The cases sit on both sides of each limit. E0 9F BF would give 0x7FF, which fits in two bytes
// and so is overlong, while E0 A0 80 gives 0x800 and is valid. F4 90 80 80 would be 0x110000, one
// past the last code point. A cut sequence passes only while more bytes could complete it: D0 can,
// but E0 80 cannot, because its second byte already makes it overlong.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    testing::Values(Utf8Case{"empty", "", true, true, U""},
                    Utf8Case{"ascii", "Kill\t42", true, true, U"Kill\t42"},
                    Utf8Case{"two bytes", "\xD0\x96", true, true, U"Ж"},
                    Utf8Case{"lowest two bytes", "\xC2\x80", true, true, U"\u0080"},
                    Utf8Case{"lowest three bytes", "\xE0\xA0\x80", true, true, U"\u0800"},
                    Utf8Case{"highest BMP", "\xEF\xBF\xBF", true, true, U"\uFFFF"},
                    Utf8Case{"four bytes", "a\xF0\x9F\x98\x80z", true, true, U"a\U0001F600z"},
                    Utf8Case{"lowest four bytes", "\xF0\x90\x80\x80", true, true, U"\U00010000"},
                    Utf8Case{"highest code point", "\xF4\x8F\xBF\xBF", true, true, U"\U0010FFFF"},
                    Utf8Case{"below surrogates", "\xED\x9F\xBF", true, true, U"\uD7FF"},
                    Utf8Case{"above surrogates", "\xEE\x80\x80", true, true, U"\uE000"},
                    // Overlong forms
                    Utf8Case{"overlong slash C0", "\xC0\xAF", false, false, k2},
                    Utf8Case{"overlong C1", "\xC1\xBF", false, false, k2},
                    Utf8Case{"overlong three bytes", "\xE0\x80\xAF", false, false, k3},
                    Utf8Case{"overlong three bytes high", "\xE0\x9F\xBF", false, false, k3},
                    Utf8Case{"overlong four bytes", "\xF0\x8F\xBF\xBF", false, false, k4},
                    // Surrogates and beyond U+10FFFF
                    Utf8Case{"first surrogate", "\xED\xA0\x80", false, false, k3},
                    Utf8Case{"last surrogate", "\xED\xBF\xBF", false, false, k3},
                    Utf8Case{"encoded pair", "\xED\xA0\xBD\xED\xB8\x80", false, false,
                             std::u32string(6, U'\uFFFD')},
                    Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", false, false, k4},
                    Utf8Case{"F5 lead", "\xF5\x80\x80\x80", false, false, k4},
                    Utf8Case{"five-byte form", "\xF8\x88\x80\x80\x80", false, false,
                             std::u32string(5, U'\uFFFD')},
                    Utf8Case{"FE and FF", "\xFE\xFF", false, false, k2},
                    // Stray and missing continuation bytes
                    Utf8Case{"lone continuation", "a\x80z", false, false, U"a\uFFFDz"},
                    Utf8Case{"lead then ascii", "\xD0z", false, false, U"\uFFFDz"},
                    Utf8Case{"legacy Cyrillic", "\xC8\xE3\xF0\xEE\xEA", false, false,
                             std::u32string(5, U'\uFFFD')},
                    Utf8Case{"three-byte cut in the middle",
                             "\xE2\x82"
                             " ",
                             false, false, U"\uFFFD\uFFFD "},
                    // Cut by the end of the bytes
                    Utf8Case{"cut two bytes", "\xD0", false, true, U"\uFFFD"},
                    Utf8Case{"cut three bytes", "a\xE2\x82", false, true, U"a\uFFFD\uFFFD"},
                    Utf8Case{"cut four bytes", "\xF0\x9F\x98", false, true, k3},
                    Utf8Case{"cut after a character", "\xD0\x96\xD0", false, true, U"Ж\uFFFD"},
                    Utf8Case{"cut overlong", "\xE0\x80", false, false, k2},
                    Utf8Case{"cut surrogate", "\xED\xA0", false, false, k2},
                    Utf8Case{"cut above U+10FFFF", "\xF4\x90", false, false, k2},
                    Utf8Case{"cut C0 lead", "\xC0", false, false, U"\uFFFD"}),
    [](const testing::TestParamInfo<Utf8Case>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "FE and
        // FF" becomes "FE_and_FF".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Utf8EncodeTest, RefusesWhatIsNoCharacter) {
    // In order: a high surrogate alone, a low one alone, a high one at the end of the text after a
    // good character, and a pair in the wrong order.
    for (std::u16string text :
         {std::u16string(1, u'\xD800'), std::u16string(1, u'\xDC00'),
          std::u16string(u"a") + u'\xD83D', std::u16string(1, u'\xDE00') + u'\xD83D'}) {
        std::string out = "kept";
        EXPECT_FALSE(EncodeUtf16(CodePageId::Utf8, text, out));
        EXPECT_EQ(out, "kept");
    }
    // The first and last surrogates, and the first value past U+10FFFF.
    for (char32_t cp : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
        std::string out = "kept";
        EXPECT_FALSE(EncodeUtf32(CodePageId::Utf8, std::u32string(1, cp), out))
            << static_cast<uint32_t>(cp);
        EXPECT_EQ(out, "kept");
    }
}

TEST(Utf8ColumnsTest, ByteOffsetRoundsIntoCharacters) {
    // "ж" (2 bytes), an emoji (4 bytes, 2 units), an invalid byte, "z"
    const std::string line = "\xD0\xB6\xF0\x9F\x98\x80\xFFz";
    // Pairs of unit and expected byte offset. The emoji starts at byte 2 and takes units 1 and 2,
    // so unit 2, the middle of its pair, goes back to byte 2, and unit 3 is byte 6. The invalid
    // byte counts as one unit, which puts "z" at unit 4 and byte 7. Units 5 and 9 give the line's
    // length, 8.
    const size_t expected[][2] = {{0, 0}, {1, 2}, {2, 2}, {3, 6}, {4, 7}, {5, 8}, {9, 8}};
    for (const auto& [unit, byte] : expected)
        EXPECT_EQ(ByteOffsetOfUnit(CodePageId::Utf8, line, unit), byte) << "unit " << unit;
}

// ---- Choosing a page ----

TEST(CodePageForSampleTest, Utf8OnlyWhenTheSampleIsValidUtf8) {
    struct Case {
        const char* name;
        std::string sample;
        // The answer when the sample is not valid UTF-8. It is not checked against the bytes: one
        // row gets Cp866 back for a Windows-1251 word.
        CodePageId legacy;
        // Tells that the sample may stop inside a character. With it, the lone D0 ending "ab D0 98
        // D0" still counts as UTF-8; without it, the legacy page is chosen. It does not excuse D0
        // EE, where the second byte is no continuation.
        bool mayEndCut;
        CodePageId expected;
    } cases[] = {
        {"ascii", "12:00\tKILL\tBob", CodePageId::Koi8R, false, CodePageId::Utf8},
        {"empty", "", CodePageId::Windows1251, false, CodePageId::Utf8},
        {"utf-8 Cyrillic", "\xD0\x98\xD0\xB3", CodePageId::Windows1251, false, CodePageId::Utf8},
        {"Windows-1251", "\xC8\xE3\xF0\xEE\xEA", CodePageId::Windows1251, false,
         CodePageId::Windows1251},
        {"KOI8-R keeps the given legacy page", "\xE9\xC7\xD2\xCF\xCB", CodePageId::Koi8R, false,
         CodePageId::Koi8R},
        {"Windows-1251 word that starts like UTF-8", "\xD0\xEE\xE7\xE0", CodePageId::Cp866, true,
         CodePageId::Cp866},
        {"utf-8 cut at the end", "ab\xD0\x98\xD0", CodePageId::Windows1251, false,
         CodePageId::Windows1251},
        {"utf-8 cut at the end, sample cut", "ab\xD0\x98\xD0", CodePageId::Windows1251, true,
         CodePageId::Utf8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodePageForSample(c.sample, c.legacy, c.mayEndCut), c.expected) << c.name;
}

TEST(CodePageNamesTest, EveryPageIsFoundByItsNameInAnyCase) {
    // Holds views and not copies, so the names must outlive the loop.
    std::set<std::string_view> names;
    for (CodePageId page : kAllCodePages) {
        const std::string_view name = CodePageName(page);
        names.insert(name);
        // Starts from a page other than the expected one, so a lookup that returns true without
        // setting the result is caught.
        CodePageId found = page == CodePageId::Utf8 ? CodePageId::Koi8R : CodePageId::Utf8;
        ASSERT_TRUE(FindCodePage(name, found)) << name;
        EXPECT_EQ(found, page) << name;
        std::string lower(name);
        for (char& ch : lower)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(FindCodePage(lower, found)) << lower;
        EXPECT_EQ(found, page) << lower;
    }
    // Equal sizes mean that no two pages share a name, which would leave one of them impossible to
    // find.
    EXPECT_EQ(names.size(), std::size(kAllCodePages));
    CodePageId untouched = CodePageId::Cp866;
    // Names must match in full: a missing hyphen or a trailing space is enough to be refused.
    for (const char* unknown : {"", "KOI8-U", "UTF8", "Windows-1251 "})
        EXPECT_FALSE(FindCodePage(unknown, untouched)) << unknown;
    // One variable goes through all four failed lookups, so a page written by one of them would
    // show here.
    EXPECT_EQ(untouched, CodePageId::Cp866);
}

}  // namespace
}  // namespace tallyrook
