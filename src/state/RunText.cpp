/*
 * Builds the status, request and summary texts by appending fragments to a string. DescribeRequest
 * words a request's own terms through DescribeTerms, then those of each request it lies within,
 * and RequestText adds the time range. The summaries take their counts, names and conditions from
 * the caller. Optional fragments bring their own leading separator, so one can be left out without
 * a stray mark.
 */
#include "state/RunText.h"

#include <cstring>

#include "state/ProgramSettings.h"

namespace tallyrook {

const char* StageText(RunStage stage) {
    switch (stage) {
        case RunStage::Starting:
            return kStatusStarting;
        case RunStage::Preparing:
            return kStatusPreparing;
        case RunStage::Processing:
            return kStatusProcessing;
        case RunStage::Sorting:
            return kStatusSorting;
    }
    // Reached only when stage holds a value outside the cases above; the caller still gets a valid
    // string.
    return kStatusProcessing;
}

namespace {

// The terms quoted and separated by commas: "a", "b".
void AppendTermList(std::string& out, const std::vector<std::string>& terms) {
    // The opening quote is written before the loop and each term closes its own, so an empty list
    // would leave a lone quote; DescribeTerms tests each list before calling.
    out += '"';
    for (size_t i = 0; i < terms.size(); ++i) {
        out += terms[i];
        out += i + 1 < terms.size() ? "\", \"" : "\"";
    }
}

// "where may bee: ..." and so on, for a request with terms of its own.
std::string DescribeTerms(const SearchRequest& request) {
    std::string out = "where";
    if (!request.MayTerms.empty()) {
        out += " may bee: ";
        AppendTermList(out, request.MayTerms);
        if (!request.MustTerms.empty()) out += " and";
    }
    if (!request.MustTerms.empty()) {
        out += " must bee: ";
        AppendTermList(out, request.MustTerms);
    }
    if (!request.ExcludeTerms.empty()) {
        out += " exclude: ";
        AppendTermList(out, request.ExcludeTerms);
    }
    for (const ColumnValue& v : request.ColumnValues) {
        // "and" is needed only when something already follows "where": a lone value reads where
        // column 2 is: "Ann", while after other terms the same text is joined with "and".
        if (out != "where") out += " and";
        out += " column " + std::to_string(v.Column) + " is: \"" + v.Value + '"';
    }
    for (const ColumnSet& s : request.ColumnSets) {
        if (out != "where") out += " and";
        // Values must not be null here; the set is described by its size, not its contents.
        const size_t n = s.Values->Size();
        out += " column " + std::to_string(s.Column) + " is one of " + std::to_string(n) +
               (n == 1 ? " value" : " values");
    }
    return out;
}

// Tests the same five lists that DescribeTerms words. A list missing here could have its request
// described as all records, and one missing there could leave a bare "where".
bool HasOwnTerms(const SearchRequest& request) {
    return !request.MayTerms.empty() || !request.MustTerms.empty() ||
           !request.ExcludeTerms.empty() || !request.ColumnValues.empty() ||
           !request.ColumnSets.empty();
}

// A name taken from a field shorter than the name's width holds the
// separator that ends the field (and, in a line that begins with one, the
// separator before it); the summary shows the name without them.
void AppendName(std::string& out, const ColumnNameArray& names, int column, char separator) {
    // The index is not checked here, so callers compare the column with kColumnCount first.
    const ColumnName& name = names[column];
    const size_t size = strnlen(name.data(), name.size());
    for (size_t i = 0; i < size; ++i)
        if (name[i] != separator) out.push_back(name[i]);
}

// " | 1 file missing: a.log", " | 3 files missing: a.log, b.log and 1 more":
// files of the source that were gone when the run came to them.
void AppendMissing(std::string& out, const std::vector<std::string>& missing) {
    if (missing.empty()) return;
    constexpr size_t kNamed = 3;
    out += " | " + std::to_string(missing.size()) +
           (missing.size() == 1 ? " file missing: " : " files missing: ");
    // Up to three names are given in full; beyond that two are named and the rest counted. Three
    // files read "a, b and c", four read "a, b and 2 more".
    const size_t named = missing.size() > kNamed ? kNamed - 1 : missing.size();
    for (size_t i = 0; i < named; ++i) {
        // In a shortened list i + 1 never reaches missing.size(), so "and" is left for the closing
        // count.
        if (i > 0) out += i + 1 == missing.size() ? " and " : ", ";
        out += missing[i];
    }
    if (named < missing.size()) out += " and " + std::to_string(missing.size() - named) + " more";
}

}  // namespace

std::string DescribeRequest(const SearchRequest& request) {
    if (!request.HasTerms()) return kAllRecordsText;
    // A request can have terms only through the requests it lies within; it then starts with the
    // all-records text and the loop adds theirs.
    std::string out =
        HasOwnTerms(request) ? "Searching records " + DescribeTerms(request) : kAllRecordsText;
    // Only each entry's own terms are worded; a Within list inside an entry is not followed.
    for (const SearchRequest& w : request.Within)
        if (HasOwnTerms(w)) out += " | within records " + DescribeTerms(w);
    return out;
}

std::string DescribeRange(const TimeRange& range) {
    if (!range.Active()) return {};
    std::string out = " | times";
    if (range.Column != 0) out += " of column " + std::to_string(range.Column);
    if (range.Since) out += " from " + FormatCivil(*range.Since);
    if (range.Until) out += " until " + FormatCivil(*range.Until);
    return out;
}

std::string RequestText(const RunBegin& begin) {
    return DescribeRequest(begin.Request) + DescribeRange(begin.Times);
}

std::string RunSummary(const RunInput& input, const RunOutcome& outcome, int64_t lines,
                       const SummaryNames& names) {
    std::string out = std::to_string(lines) + " Lines";
    if (!names.SourceTitle.empty()) out += " in " + names.SourceTitle;
    // SelectedSet counts from 0 and the text from 1, so set 0 reads "preset 1".
    out += " found | using preset " + std::to_string(names.SelectedSet + 1);
    if (!names.PresetName.empty()) out += " (" + names.PresetName + ")";
    if (outcome.HasTerms) out += " and search string";
    out += names.Conditions;
    // The sort is named only when both its column and a real order are set.
    if (input.SortColumn != kNoSort &&
        (input.Order == SortOrder::Ascending || input.Order == SortOrder::Descending)) {
        out += input.Order == SortOrder::Descending ? " | sorted Descending by column "
                                                    : " | sorted Ascending by column ";
        out += std::to_string(input.SortColumn) + " (";
        // A sort column past the name table is still shown by number, followed by empty
        // parentheses.
        if (input.SortColumn < kColumnCount)
            AppendName(out, outcome.ColumnNames, input.SortColumn, input.Separator);
        out += ")";
        if (input.NumericSort) out += " as numbers";
    }
    AppendMissing(out, outcome.MissingFiles);
    return out;
}

std::string NewValuesSummary(int column, const ColumnNameArray* names, char separator,
                             size_t values, size_t newValues, size_t shown, CivilSeconds since) {
    std::string out = " | counted by column " + std::to_string(column) + " (";
    // With null names or a column out of range the parentheses stay empty.
    if (names && column >= 0 && column < kColumnCount) AppendName(out, *names, column, separator);
    out += "): " + std::to_string(values) + (values == 1 ? " value" : " values") + ", " +
           std::to_string(newValues) + " new since " + FormatCivil(since);
    // The shown count is measured against the new values, not all of them: 10 values with 4 new
    // and 3 shown add "the first 3 shown", while 4 shown add nothing.
    if (shown < newValues) out += ", the first " + std::to_string(shown) + " shown";
    return out;
}

std::string CountSummary(int column, const ColumnNameArray* names, char separator, size_t values,
                         size_t shown, int64_t lines) {
    std::string out = " | counted by column " + std::to_string(column) + " (";
    if (names && column >= 0 && column < kColumnCount) AppendName(out, *names, column, separator);
    out += "): " + std::to_string(values) + (values == 1 ? " value" : " values");
    // Here the limit applies to all distinct values, while the line total below still covers those
    // not shown.
    if (shown < values) out += ", the first " + std::to_string(shown) + " shown";
    out += ", counts adding up to " + std::to_string(lines) + " Lines";
    return out;
}

}  // namespace tallyrook
