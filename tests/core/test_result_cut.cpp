// The conditions a tab's result is cut to beyond its search string: listed in
// words for the window, taken away one by one, and named in the summary.

#include <gtest/gtest.h>

#include "engine/LineTime.h"
#include "state/ResultCut.h"
#include "state/RunText.h"

namespace tallyrook {
namespace {

// Checks the extra conditions that narrow a result: column values, a time span and earlier
// searches. FullCut builds one cut holding all three kinds, and ListConditions turns it into six
// entries with the columns first, then the times, then the searches. The tests compare those
// entries as words, take them away through RemoveCondition, carry the cut into a run and back, and
// read it in the run's summary.
ResultCut FullCut() {
    ResultCut cut;
    cut.ColumnValues = {{4, "COIN"}, {2, ""}, {3, "say \"hi\""}};
    cut.Times.Since = *LineTime("2026-03-14 10:00:00");
    cut.Times.Until = *LineTime("2026-03-14 11:00:00");
    cut.Within = {"Boris", "ITEM+COIN"};
    return cut;
}

std::vector<std::string> Texts(const ResultCut& cut) {
    std::vector<std::string> out;
    for (const CutCondition& c : ListConditions(cut))
        out.push_back(c.Text);
    return out;
}

TEST(ResultCutTest, ListsEveryConditionInWords) {
    // Columns keep the order they were added in, 4, 2, 3, and are not sorted by number. Quotes
    // inside a value are shown as they are, without escaping.
    EXPECT_EQ(Texts(FullCut()), (std::vector<std::string>{
                                    "column 4 is \"COIN\"",
                                    "column 2 is empty",
                                    "column 3 is \"say \"hi\"\"",
                                    "times from 2026-03-14 10:00:00 until 11:00:00",
                                    "within \"Boris\"",
                                    "within \"ITEM+COIN\"",
                                }));
    EXPECT_TRUE(ListConditions(ResultCut{}).empty());
    EXPECT_TRUE(ResultCut{}.Empty());
    EXPECT_FALSE(FullCut().Empty());
}

TEST(ResultCutTest, TimesInWords) {
    // The end drops its date only when it falls on the start's day: 10:05:00 stands alone, but
    // midnight of the 15th is written in full. A null bound stays unset and its half of the phrase
    // is left out; column 0 names no column.
    const struct {
        const char* since;
        const char* until;
        int column;
        const char* text;
    } cases[] = {
        {"2026-03-14 10:00:00", "2026-03-15 00:00:00", 0,
         "times from 2026-03-14 10:00:00 until 2026-03-15 00:00:00"},
        {"2026-03-14 10:00:00", nullptr, 0, "times from 2026-03-14 10:00:00"},
        {nullptr, "2026-03-14 10:00:00", 0, "times until 2026-03-14 10:00:00"},
        {"2026-03-14 10:00:00", "2026-03-14 10:05:00", 3,
         "times of column 3 from 2026-03-14 10:00:00 until 10:05:00"},
    };
    for (const auto& c : cases) {
        ResultCut cut;
        if (c.since) cut.Times.Since = *LineTime(c.since);
        if (c.until) cut.Times.Until = *LineTime(c.until);
        cut.Times.Column = c.column;
        EXPECT_EQ(Texts(cut), std::vector<std::string>{c.text});
    }
}

// Each condition goes alone, whichever its place; one already gone is not
// there to take away.
TEST(ResultCutTest, RemovesOneConditionAtATime) {
    const std::vector<CutCondition> listed = ListConditions(FullCut());
    // The entries were listed from one cut and are removed from another with equal content. Each
    // round starts from a full cut, so index i still points at the same entry in the expected
    // list; i = 3 removes the times and leaves five.
    for (size_t i = 0; i < listed.size(); ++i) {
        ResultCut cut = FullCut();
        ASSERT_TRUE(RemoveCondition(cut, listed[i])) << i;
        std::vector<std::string> want = Texts(FullCut());
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_EQ(Texts(cut), want) << i;
    }
    ResultCut cut = FullCut();
    const CutCondition times = listed[3];
    ASSERT_EQ(times.Kind, ConditionKind::Times);
    EXPECT_TRUE(RemoveCondition(cut, times));
    EXPECT_FALSE(RemoveCondition(cut, times));
    ResultCut empty;
    // The first entry is a column value and the last an earlier search, so both kinds are asked of
    // a cut with nothing in them and must answer false.
    EXPECT_FALSE(RemoveCondition(empty, listed[0]));
    EXPECT_FALSE(RemoveCondition(empty, listed[5]));
}

// A run takes the cut as it stands, and gives it back.
TEST(ResultCutTest, GoesIntoARunAndBack) {
    RunInput run;
    FullCut().ApplyTo(run);
    EXPECT_EQ(run.Within, FullCut().Within);
    // This stops the test before index 2 is read from a shorter list.
    ASSERT_EQ(run.ColumnValues.size(), 3u);
    EXPECT_EQ(run.ColumnValues[2].Value, "say \"hi\"");
    EXPECT_EQ(Texts(ResultCut::Of(run)), Texts(FullCut()));
}

TEST(ResultCutTest, SummaryNamesTheConditions) {
    ResultCut cut;
    // An empty cut gives no text at all, and otherwise the text brings its own leading separator,
    // so the summary can add it as it stands.
    EXPECT_EQ(DescribeCut(cut), "");
    cut.ColumnValues = {{2, "Ann"}};
    EXPECT_EQ(DescribeCut(cut), " | conditions: column 2 is \"Ann\"");
    cut.Within = {"ITEM"};
    // The text is made anew because Within was filled after the last call; the names carry the
    // finished words, not the cut.
    SummaryNames names{"a.log", 0, "", DescribeCut(cut)};
    RunOutcome outcome;
    outcome.HasTerms = true;
    EXPECT_EQ(RunSummary(RunInput{}, outcome, 3, names),
              "3 Lines in a.log found | using preset 1 and search string | conditions: column 2 "
              "is \"Ann\", within \"ITEM\"");
}

}  // namespace
}  // namespace tallyrook
