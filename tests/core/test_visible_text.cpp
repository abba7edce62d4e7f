// Visible text, separator count and sort key of a kept line; column names
// from a sample line; the status caption.

#include <gtest/gtest.h>

#include "engine/ColumnNames.h"
#include "engine/VisibleText.h"
#include "state/StatusCaption.h"

namespace tallyrook {
namespace {

// Bit c stands for column c, so Cols({0, 2}) gives 1 | 4 = 5. A column must be below the width of
// ColumnMask, as a larger shift is undefined.
ColumnMask Cols(std::initializer_list<int> columns) {
    ColumnMask m = 0;
    for (int c : columns)
        m |= ColumnMask{1} << c;
    return m;
}

// A null key means that the sort key is not checked, which goes with sortColumn -1; an empty key
// is a real expectation. The struct holds bare pointers, so the text behind them must outlive the
// test run.
struct VisibleCase {
    const char* line;
    char separator;
    ColumnMask columns;
    int sortColumn;
    const char* visible;
    int separators;
    const char* key;
};

class VisibleTextTest : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTest, BuildsVisibleTextCountAndKey) {
    const VisibleCase& c = GetParam();
    // The result is read by VisibleLength and not up to a terminator, so a length that is too
    // large brings the '?' filler into the comparison.
    std::string out(std::string_view(c.line).size() + 1, '?');
    const LineColumns cols =
        MakeVisibleText(c.line, c.separator, c.columns, c.sortColumn, out.data());
    EXPECT_EQ(std::string(out.data(), cols.VisibleLength), c.visible) << c.line;
    EXPECT_EQ(cols.SeparatorCount, c.separators) << c.line;
    if (c.key) {
        EXPECT_EQ(cols.SortKey, c.key) << c.line;
    }
}

// Fields f0 to f(n-1) with tabs between them only: 3 gives "f0\tf1\tf2", and 40 fields have 39
// separators.
std::string ManyFields(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += '\t';
        s += 'f';
        s += std::to_string(i);
    }
    return s;
}
// Kept at namespace scope because the cases below store c_str() of these strings; a temporary
// would leave them dangling.
const std::string k40 = ManyFields(40);
const std::string k40Visible = ManyFields(32);

// A shown column other than 0 brings the separator before it: column 1 of "a\tb\tc" is "\tb",
// while columns 0 and 2 give "a\tc". The sort column need not be shown: "bee" is the key although
// only column 0 is visible.
INSTANTIATE_TEST_SUITE_P(
    Lines, VisibleTextTest,
    ::testing::Values(VisibleCase{"a\tb\tc", '\t', Cols({0, 2}), -1, "a\tc", 2, nullptr},
                      VisibleCase{"a\tb\tc", '\t', Cols({1}), -1, "\tb", 2, nullptr},
                      VisibleCase{"a\t\tc", '\t', Cols({0, 2}), -1, "a\tc", 2, nullptr},
                      VisibleCase{"a\tb\tc", '\t', kAllColumns, -1, "a\tb\tc", 2, nullptr},
                      VisibleCase{"a\tb\tc", '\t', 0, -1, "", 2, nullptr},
                      VisibleCase{"abc", '\t', Cols({1, 2}), -1, "", 0, nullptr},
                      VisibleCase{"abc", '\t', Cols({0}), -1, "abc", 0, nullptr},
                      VisibleCase{"a,b;c", ',', Cols({1}), -1, ",b;c", 1, nullptr},
                      // No separator: the whole line is column 0.
                      VisibleCase{"a\tb", '\0', Cols({0}), -1, "a\tb", 0, nullptr},
                      // Columns from 32 on are never shown but still counted.
                      VisibleCase{k40.c_str(), '\t', kAllColumns, -1, k40Visible.c_str(), 39,
                                  nullptr},
                      VisibleCase{k40.c_str(), '\t', Cols({31}), -1, "\tf31", 39, nullptr},
                      // Keys: the column's bytes without separators, empty when missing.
                      VisibleCase{"a\tbee\tc", '\t', Cols({0}), 1, "a", 2, "bee"},
                      VisibleCase{"a\tbee\tc", '\t', Cols({0}), 0, "a", 2, "a"},
                      VisibleCase{"a\tbee", '\t', Cols({0}), 5, "a", 1, ""},
                      VisibleCase{k40.c_str(), '\t', Cols({0}), 31, "f0", 39, "f31"}));

// The line is owned here, so a case may be built from a temporary such as ManyFields(40).
struct NamesCase {
    std::string line;
    std::vector<std::string> names;  // leading entries; later ones must be empty
    int32_t maxColumn;
};

class ColumnNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(ColumnNamesTest, NamesFromSampleLine) {
    const NamesCase& c = GetParam();
    const DerivedColumns d = ColumnNamesFromLine(c.line, '\t');
    for (int i = 0; i < kColumnCount; ++i) {
        const ColumnName& n = d.Names[i];
        const std::string got(n.data(), strnlen(n.data(), n.size()));
        // Columns past the listed names are compared with an empty string, so a name too many
        // fails as well as a wrong one.
        const std::string want = i < static_cast<int>(c.names.size()) ? c.names[i] : "";
        EXPECT_EQ(got, want) << "column " << i << " of " << c.line;
        // The last byte must stay zero even when a name is cut, so that the array can be read as a
        // C string.
        EXPECT_EQ(n.back(), '\0');
    }
    EXPECT_EQ(d.MaxColumn, c.maxColumn);
}

// Names expected for ManyFields(40): "f0\t" to "f30\t", each with the tab that follows its field.
// The list stops at column 30, so later names must be empty, though MaxColumn still reaches 39.
std::vector<std::string> FortyNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 31; ++i) {
        std::string name(1, 'f');
        name += std::to_string(i);
        name += '\t';
        names.push_back(name);
    }
    return names;
}

// A colon ends a name, so "count:5" gives "count" and ":x" an empty one. Without an early colon
// the name takes in the separator, as in "a\t", and long text is cut: the date keeps "2020-0".
INSTANTIATE_TEST_SUITE_P(
    Samples, ColumnNamesTest,
    ::testing::Values(
        NamesCase{"2020-01-31 10:00:00\tname:Ann\tcount:5", {"2020-0", "name", "count"}, 2},
        NamesCase{"a\tb\tc\tabcdefgh", {"a\t", "b\t", "c\t", "abcde"}, 3},
        NamesCase{"ab\t\tIP:10.0.0.1\t:x", {"ab\t", "\t", "IP", ""}, 3}, NamesCase{"", {}, 0},
        // A line that begins with the separator: names move one column left.
        NamesCase{"\tone\ttwo", {"\tone\t", "two"}, 1},
        NamesCase{ManyFields(40), FortyNames(), 39}));

// Without a source the caption shows the version instead of a path. The application title is what
// follows the last slash or backslash, with a file count such as "(12files)" kept.
TEST(StatusCaptionTest, CaptionAndApplicationTitle) {
    CaptionText none = MakeStatusCaption("", "ready");
    EXPECT_EQ(none.WindowCaption, "Tallyrook v1.62 : ready");
    EXPECT_EQ(none.AppTitle, "Tallyrook");

    CaptionText file = MakeStatusCaption("C:\\logs\\chat.log", "processing..");
    EXPECT_EQ(file.WindowCaption, "Tallyrook - C:\\logs\\chat.log : processing..");
    EXPECT_EQ(file.AppTitle, "chat.log");

    CaptionText folder = MakeStatusCaption("/srv/logs/zone1 (12files)", "ready");
    EXPECT_EQ(folder.AppTitle, "zone1 (12files)");
}

TEST(StatusCaptionTest, ChangeStatusStoresCaptionInTab) {
    ViewState state;
    // Must be a reference: the caption is checked on the same object that ChangeStatus receives,
    // while the status text lands in the state shared by the tabs.
    TProgramSettings& tab = state.ActiveState();
    tab.SourceTitle = "chat.log";
    ChangeStatus(state, tab, "sorting..");
    EXPECT_EQ(state.StatusText, "sorting..");
    EXPECT_EQ(tab.WindowCaption, "Tallyrook - chat.log : sorting..");
    EXPECT_EQ(tab.AppTitle, "chat.log");
}

}  // namespace
}  // namespace tallyrook
