#pragma once
// The texts of the values in a settings file: flags, integers and colours.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallyrook {

// Flags are stored as "-1" (on) and "0" (off).
std::string_view FlagText(bool on);
// On only for the exact text "-1"; "1", "True", " -1", an empty text and
// everything else read as off.
bool ParseFlag(std::string_view text);

// A whole number: leading spaces, an optional sign, then decimal digits or
// hexadecimal digits after "$", and nothing after them. Decimal numbers must fit
// a signed 32-bit integer; a hexadecimal number may use all 32 bits, which are
// taken as they stand ("$FFFFFFFF" is -1). Nothing when the text is no such number.
std::optional<int32_t> ParseInteger(std::string_view text);

// A colour is 00BBGGRR for a plain colour (red in the lowest byte), FF0000nn for
// system colour nn, 1FFFFFFF for none and 20000000 for the default colour.
struct ColorName {
    std::string_view Name;
    uint32_t Value;
};

inline constexpr uint32_t kClBtnFace = 0xFF00000F;
inline constexpr uint32_t kClBtnShadow = 0xFF000010;
inline constexpr uint32_t kClNone = 0x1FFFFFFF;
inline constexpr uint32_t kClDefault = 0x20000000;

// The named colours, in the order the colour picker lists them; the picker
// offers all of them except clNone and clDefault.
inline constexpr std::array<ColorName, 52> kColorNames{{
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clActiveBorder", 0xFF00000A},
    {"clActiveCaption", 0xFF000002},
    {"clAppWorkSpace", 0xFF00000C},
    {"clBackground", 0xFF000001},
    {"clBtnFace", kClBtnFace},
    {"clBtnHighlight", 0xFF000014},
    {"clBtnShadow", kClBtnShadow},
    {"clBtnText", 0xFF000012},
    {"clCaptionText", 0xFF000009},
    {"clDefault", kClDefault},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clGrayText", 0xFF000011},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clHotLight", 0xFF00001A},
    {"clInactiveBorder", 0xFF00000B},
    {"clInactiveCaption", 0xFF000003},
    {"clInactiveCaptionText", 0xFF000013},
    {"clInfoBk", 0xFF000018},
    {"clInfoText", 0xFF000017},
    {"clMenu", 0xFF000004},
    {"clMenuBar", 0xFF00001E},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuText", 0xFF000007},
    {"clNone", kClNone},
    {"clScrollBar", 0xFF000000},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clWindowText", 0xFF000008},
}};

// The name of the first colour with this value, else "$" and 8 upper-case
// hexadecimal digits.
std::string ColorText(uint32_t color);
// A colour name in any letter case, or a whole number as ParseInteger reads it.
std::optional<uint32_t> ParseColor(std::string_view text);

}  // namespace tallyrook
