#pragma once
// What a tab's result is cut to beyond its search string: the search strings
// of the results it refines, the column values chosen in their counts and the
// time range of a timeline's bar (as RunInput holds them). The window shows
// each as a condition beside the search box, removable one by one, and the
// summary names them, so that no line is left out by a rule the user cannot
// see. A new kind of condition is a field here, a ConditionKind, and a case in
// each function below.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/SearchRun.h"

namespace tallyrook {

struct ResultCut {
    std::vector<std::string> Within;
    std::vector<ColumnValue> ColumnValues;
    TimeRange Times;

    static ResultCut Of(const RunInput& run);
    void ApplyTo(RunInput& run) const;
    bool Empty() const { return Within.empty() && ColumnValues.empty() && !Times.Active(); }
};

enum class ConditionKind { ColumnValue, Times, Within };

// One condition of a cut, as the window lists it.
struct CutCondition {
    ConditionKind Kind = ConditionKind::ColumnValue;
    size_t Index = 0;  // among the cut's conditions of its kind
    std::string Text;  // in words, UTF-8: column 2 is "Ann"
};

// The cut's conditions: column values in the order chosen, the time range,
// then the refined searches, outermost first.
std::vector<CutCondition> ListConditions(const ResultCut& cut);

// Takes `condition` (one that ListConditions gave for this cut) out of the
// cut; false when the cut holds no such condition.
bool RemoveCondition(ResultCut& cut, const CutCondition& condition);

// The conditions for the summary line: " | conditions: column 2 is "Ann",
// times from ... until ..."; empty for a cut without any.
std::string DescribeCut(const ResultCut& cut);

}  // namespace tallyrook
