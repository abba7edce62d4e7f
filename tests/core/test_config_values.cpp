/*
 * Checks the conversions between the text of a settings value and its flag, integer or colour.
 * Tables pair each text with the expected result, where an empty optional means the text is
 * refused. The colour tests build on the integer syntax, since a colour may be a name or a number,
 * and they also check that written colours read back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "config/ConfigValues.h"

namespace tallyrook {
namespace {

// The text is compared as it stands and not as a number, so -01 and a -1 with a space on either
// side are off. The writer produces only -1 and 0.
TEST(ConfigValues, OnlyMinusOneIsAnOnFlag) {
    EXPECT_TRUE(ParseFlag("-1"));
    for (const char* text : {"0", "", "1", "True", "true", " -1", "-1 ", "-01", "-2"})
        EXPECT_FALSE(ParseFlag(text)) << "'" << text << "'";
    EXPECT_EQ(FlagText(true), "-1");
    EXPECT_EQ(FlagText(false), "0");
}

struct IntegerCase {
    const char* text;
    std::optional<int32_t> value;
};

TEST(ConfigValues, IntegerSyntax) {
    // Spaces may lead but not follow, and a tab is refused. Decimals must fit 32 signed bits. Hex
    // after a dollar sign may use all 32 bits and is then taken as signed, so $FFFFFFFF is -1,
    // while $100000000 needs a 33rd bit and fails.
    const IntegerCase cases[] = {
        {"0", 0},
        {"12", 12},
        {"   12", 12},
        {"+7", 7},
        {"-1", -1},
        {"007", 7},
        {"$ff", 255},
        {"$0C", 12},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$FF00000F", static_cast<int32_t>(0xFF00000Fu)},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"-$", std::nullopt},
        {"12 ", std::nullopt},
        {"\t12", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"$1G", std::nullopt},
        {"- 1", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << "'" << c.text << "'";
}

struct ColorCase {
    const char* text;
    std::optional<uint32_t> value;
};

TEST(ConfigValues, ColorFromText) {
    // Names match in any letter case but without spaces around them. Numbers follow the integer
    // rules and keep their bits: -16777201 is 0xFF00000F, the same as clBtnFace. 4294967295 is
    // refused because it exceeds the signed range.
    const ColorCase cases[] = {
        {"clBtnFace", 0xFF00000Fu},   {"CLBTNFACE", 0xFF00000Fu},
        {"clbtnface", 0xFF00000Fu},   {"cl3ddkshadow", 0xFF000015u},
        {"clNone", 0x1FFFFFFFu},      {"clDefault", 0x20000000u},
        {"clSkyBlue", 0x00F0CAA6u},   {"$00C08040", 0x00C08040u},
        {"$ff00000f", 0xFF00000Fu},   {"255", 0x000000FFu},
        {"-16777201", 0xFF00000Fu},   {"  $10", 0x10u},
        {"", std::nullopt},           {"clBtnFace ", std::nullopt},
        {" clBtnFace", std::nullopt}, {"BtnFace", std::nullopt},
        {"bright red", std::nullopt}, {"$", std::nullopt},
        {"$1FFFFFFFF", std::nullopt}, {"#FF0000", std::nullopt},
        {"4294967295", std::nullopt},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(ParseColor(c.text), c.value) << "'" << c.text << "'";
}

TEST(ConfigValues, ColorToText) {
    // A value with a name is written as that name; any other becomes a dollar sign and eight
    // upper-case hex digits, padded with zeros, which ParseColor reads back.
    EXPECT_EQ(ColorText(0xFF00000Fu), "clBtnFace");
    EXPECT_EQ(ColorText(0x00000000u), "clBlack");
    EXPECT_EQ(ColorText(0x1FFFFFFFu), "clNone");
    EXPECT_EQ(ColorText(0xFF000008u), "clWindowText");
    EXPECT_EQ(ColorText(0x00C08040u), "$00C08040");
    EXPECT_EQ(ColorText(0x00000001u), "$00000001");
    EXPECT_EQ(ColorText(0xFF0000FFu), "$FF0000FF");
}

// Every name must map to a value no earlier name holds, or it could never be written.
TEST(ConfigValues, EveryColorNameRoundTrips) {
    std::set<uint32_t> values;
    int pickerChoices = 0;
    for (const ColorName& entry : kColorNames) {
        // The insert reports false for a value already in the set, which catches two names sharing
        // one colour.
        EXPECT_TRUE(values.insert(entry.Value).second) << entry.Name << " repeats a value";
        EXPECT_EQ(ColorText(entry.Value), entry.Name);
        EXPECT_EQ(ParseColor(entry.Name), entry.Value) << entry.Name;
        // Leaves out the two special values, so adding or removing an ordinary colour means
        // changing the 50 below.
        if (entry.Value != kClNone && entry.Value != kClDefault) ++pickerChoices;
    }
    EXPECT_EQ(pickerChoices, 50);
}

}  // namespace
}  // namespace tallyrook
