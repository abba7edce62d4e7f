#pragma once
// The sentences a search run is shown with: the status of each stage, the
// request in words and the summary line. The engine reports the facts; the
// window's presenter (TabRun) and the command line's sink make these of
// them, so that both say the same.

#include <cstdint>
#include <string>

#include "engine/Columns.h"
#include "engine/LineTime.h"
#include "engine/RequestLanguage.h"
#include "engine/RunOutcome.h"
#include "engine/RunSink.h"
#include "engine/SearchRun.h"

namespace tallyrook {

inline constexpr const char* kStatusStarting = "starting search..";
inline constexpr const char* kStatusPreparing = "prepare search request..";
inline constexpr const char* kStatusProcessing = "processing..";
inline constexpr const char* kStatusSorting = "sorting..";
inline constexpr const char* kStatusPrinting = "printing..";
inline constexpr const char* kStatusSearching = "searching..";

// The status text of a stage: "starting search..", "processing..", ...
const char* StageText(RunStage stage);

// The one-line description shown above the result; the requests it lies
// within follow, each as " | within records where ...".
std::string DescribeRequest(const SearchRequest& request);

// " | times from A until B" (either end alone when only it is set; column N
// when not column 0), or nothing for an inactive range: the range in words,
// after the request's description.
std::string DescribeRange(const TimeRange& range);

// The request a run began with in words: its terms, then its time range.
std::string RequestText(const RunBegin& begin);

// What the summary names beside the run's figures: where the lines were
// searched and the preset that chose the columns.
struct SummaryNames {
    std::string SourceTitle;  // empty: none shown
    uint8_t SelectedSet = 0;
    std::string PresetName;  // of the selected preset; empty: none shown
    // The conditions the lines were cut to beyond the search string, in words
    // (DescribeCut: " | conditions: ..."); empty: none.
    std::string Conditions{};
};

// The summary line of a run of `input` that ended with `outcome`, counting
// `lines` kept lines (a followed run counts more than its first search):
// "603 Lines in a.log found | using preset 1 (name) and search string ...",
// then the conditions, the sort, and the listed files that were missing.
std::string RunSummary(const RunInput& input, const RunOutcome& outcome, int64_t lines,
                       const SummaryNames& names);

// What a count of new values adds to the summary: the column, how many
// distinct values its timed lines held, how many of them were first seen at
// or after `since`, and how many of those are shown.
std::string NewValuesSummary(int column, const ColumnNameArray* names, char separator,
                             size_t values, size_t newValues, size_t shown, CivilSeconds since);

// What a count by column adds to the summary: the column, how many distinct
// values it held, how many are shown, and that the counts of all of them add
// up to the kept lines. The column's name is shown without `separator`.
std::string CountSummary(int column, const ColumnNameArray* names, char separator, size_t values,
                         size_t shown, int64_t lines);

}  // namespace tallyrook
