#pragma once
// Code pages: log bytes turned into Unicode for display and typed text turned
// back into bytes. The core itself never decodes log text; the fronts use these
// tables at their edges (the window for painting and typing, a terminal for
// printing).
//
// Decoding is total. In UTF-8 a byte that belongs to no valid, complete,
// shortest sequence becomes one U+FFFD of its own, so every byte column of a
// line maps onto a UTF-16 column and back. A single-byte page maps every one of
// the 256 bytes to a code point of its own: a byte the page leaves undefined
// stands for the C1 control character of the same number (0x98 of Windows-1251
// is U+0098), which no other byte of that page uses, so any bytes survive a
// decode and an encode unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallyrook {

enum class CodePageId {
    Utf8,
    Windows1251,  // the legacy default
    Koi8R,
    Cp866,
    Windows1252,
    Iso8859_1,
};

inline constexpr CodePageId kAllCodePages[] = {
    CodePageId::Utf8,  CodePageId::Windows1251, CodePageId::Koi8R,
    CodePageId::Cp866, CodePageId::Windows1252, CodePageId::Iso8859_1,
};

inline constexpr bool IsSingleByte(CodePageId page) {
    return page != CodePageId::Utf8;
}

// "UTF-8", "Windows-1251", "KOI8-R", "CP866", "Windows-1252", "ISO-8859-1".
std::string_view CodePageName(CodePageId page);
// The page of that name, ASCII letter case ignored; false when none has it.
bool FindCodePage(std::string_view name, CodePageId& page);

// True when bytes are UTF-8 throughout: no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short. With mayEndCut, a sequence that is
// valid so far but cut off by the end of bytes counts as valid (bytes taken
// from a longer text, such as a line read up to a length limit).
bool IsValidUtf8(std::string_view bytes, bool mayEndCut = false);

// The offset of the first byte from 80 to FF in bytes, or bytes.size() when
// they are all ASCII. Looks at 64 bytes a step.
size_t FirstNonAscii(std::string_view bytes);

// UTF-8 when the sample is valid UTF-8 (plain ASCII included), else legacy.
CodePageId CodePageForSample(std::string_view sample, CodePageId legacy, bool mayEndCut = false);

// The code point of one byte in a single-byte page (a byte below 0x80 is ASCII
// in every page). Not for UTF-8.
char32_t SingleByteCodePoint(CodePageId page, unsigned char byte);

// ---- Decoding (total) ----

// Writes the UTF-16 form of bytes to out and returns the units written. out
// needs room for bytes.size() units; no page ever needs more.
size_t DecodeUtf16(CodePageId page, std::string_view bytes, char16_t* out);
std::u16string DecodeUtf16(CodePageId page, std::string_view bytes);
// One UTF-32 unit per character (per byte in a single-byte page).
std::u32string DecodeUtf32(CodePageId page, std::string_view bytes);

// UTF-16 units that bytes decode to.
size_t Utf16UnitsIn(CodePageId page, std::string_view bytes);
// The byte offset in line where the given UTF-16 unit starts: clamped to the
// line, and a unit inside a surrogate pair rounds down to the pair's start.
size_t ByteOffsetOfUnit(CodePageId page, std::string_view line, size_t unit);

// ---- Encoding ----

// Appends the bytes of text to out. False, with out unchanged, when some
// character has no byte form in the page: a character the page lacks, or in
// UTF-8 a lone surrogate (UTF-16) or a surrogate or out-of-range value (UTF-32).
bool EncodeUtf16(CodePageId page, std::u16string_view text, std::string& out);
bool EncodeUtf32(CodePageId page, std::u32string_view text, std::string& out);

// UTF-8 text in the bytes of `page`, replacing what out held: the text as it
// is for a page that is not single-byte. False when the page lacks a
// character.
bool EncodeFromUtf8(CodePageId page, std::string_view utf8, std::string& out);

}  // namespace tallyrook
