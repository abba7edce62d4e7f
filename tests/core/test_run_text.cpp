// The sentences a run is shown with: the request in words and the summary
// line.

#include <gtest/gtest.h>

#include <cstring>

#include "state/RunText.h"

namespace tallyrook {
namespace {

// Checks the two sentences shown with a run, comparing whole strings so that wording, spacing and
// order all count. DescribeRequest puts a parsed request into words. RunSummary joins the line
// count, source, preset and sort with what the run's outcome reports, such as column names and
// missing files. Its inputs are filled by hand, so no search has to run.
struct DescribeCase {
    const char* text;
    bool caseSensitive;
    const char* description;
};

class DescribeTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTest, DescribesRequest) {
    const DescribeCase& c = GetParam();
    EXPECT_EQ(DescribeRequest(ParseRequest(c.text, c.caseSensitive)), c.description);
}

// Groups come in the order may, must, exclude, and one without terms is left out. The word "and"
// joins must to may only, so "a!b" has none before exclude. Terms appear as parsed, which is why
// "&A&B" without case shows "a" and "b".
INSTANTIATE_TEST_SUITE_P(
    Strings, DescribeTest,
    ::testing::Values(
        DescribeCase{"", true, "Getting all records:"},
        DescribeCase{"ab", true, "Searching records where may bee: \"ab\""},
        DescribeCase{
            "xa+yb&zc!wd", true,
            "Searching records where may bee: \"xa\", \"yb\" and must bee: \"zc\" exclude: \"wd\""},
        DescribeCase{"&A&B", false, "Searching records where must bee: \"a\", \"b\""},
        DescribeCase{"!x!y", true, "Searching records where exclude: \"x\", \"y\""},
        DescribeCase{"a!b", true, "Searching records where may bee: \"a\" exclude: \"b\""}));

struct SummaryCase {
    int64_t lines;
    SummaryNames names;
    bool hasTerms;
    uint8_t sortColumn;
    SortOrder order;
    bool numeric;
    const char* summary;
};

TEST(SummaryTest, NamesTheSourcePresetAndSort) {
    // Presets count from 0 but are shown from 1, so index 2 reads "preset 3", while sort columns
    // are shown unchanged. The sort is named only with both a column and a direction: column 3
    // with SortOrder::None adds nothing. Column 4 gets no name below, hence the empty brackets.
    const SummaryCase cases[] = {
        {7,
         {"x", 0, "ITEM"},
         false,
         kNoSort,
         SortOrder::None,
         false,
         "7 Lines in x found | using preset 1 (ITEM)"},
        {1,
         {"x", 1, ""},
         true,
         kNoSort,
         SortOrder::None,
         false,
         "1 Lines in x found | using preset 2 and search string"},
        {1,
         {"", 2, "COIN"},
         true,
         3,
         SortOrder::Descending,
         false,
         "1 Lines found | using preset 3 (COIN) and search string | sorted Descending by column 3 "
         "(count)"},
        {1,
         {"", 2, "COIN"},
         true,
         4,
         SortOrder::Ascending,
         false,
         "1 Lines found | using preset 3 (COIN) and search string | sorted Ascending by column 4 "
         "()"},
        {1,
         {"", 2, "COIN"},
         true,
         3,
         SortOrder::None,
         false,
         "1 Lines found | using preset 3 (COIN) and search string"},
        // A name cut from a short field is shown without its separators.
        {0,
         {"a.log", 0, ""},
         false,
         5,
         SortOrder::Ascending,
         true,
         "0 Lines in a.log found | using preset 1 | sorted Ascending by column 5 (size) as "
         "numbers"},
    };
    RunOutcome outcome;
    outcome.LinesCounter = 99;  // the summary counts the lines it is given
    // Five bytes leave out the string's ending zero, so where the name ends depends on what the
    // new outcome holds after them.
    std::memcpy(outcome.ColumnNames[3].data(), "count", 5);
    // Six bytes are a tab, four letters and a tab; both tabs must be gone in "(size)".
    std::memcpy(outcome.ColumnNames[5].data(), "\tsize\t", 6);
    for (const SummaryCase& c : cases) {
        // A new input for each case keeps sort settings from carrying over, while the outcome with
        // its column names is shared and only HasTerms changes.
        RunInput input;
        input.SortColumn = c.sortColumn;
        input.Order = c.order;
        input.NumericSort = c.numeric;
        outcome.HasTerms = c.hasTerms;
        EXPECT_EQ(RunSummary(input, outcome, c.lines, c.names), c.summary);
    }
}

// Listed files that were gone when the run came to them are named after the
// rest of the summary: up to three, then how many more.
TEST(SummaryTest, NamesTheMissingFiles) {
    // Up to three files are all named. With five, only two names are shown and the rest are
    // counted, 5 - 2 = 3, so the list never grows past three parts. An empty list adds no
    // separator either.
    const struct {
        std::vector<std::string> missing;
        const char* tail;
    } cases[] = {
        {{}, "found | using preset 1"},
        {{"/l/b.log"}, "found | using preset 1 | 1 file missing: /l/b.log"},
        {{"b", "c"}, "found | using preset 1 | 2 files missing: b and c"},
        {{"b", "c", "d"}, "found | using preset 1 | 3 files missing: b, c and d"},
        {{"b", "c", "d", "e", "f"}, "found | using preset 1 | 5 files missing: b, c and 3 more"},
    };
    for (const auto& c : cases) {
        RunOutcome outcome;
        outcome.MissingFiles = c.missing;
        // The source name is used as given, "(5files)" included, and the word stays "Lines" for a
        // count of 1.
        EXPECT_EQ(RunSummary(RunInput{}, outcome, 1, {"logs (5files)", 0, ""}),
                  std::string("1 Lines in logs (5files) ") + c.tail);
    }
}

}  // namespace
}  // namespace tallyrook
