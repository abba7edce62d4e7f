/*
 * Copies the three narrowing fields between a run's input and a cut, and lists, removes and words
 * them as conditions. ListConditions tags each condition with its kind and its position in the
 * matching vector, and RemoveCondition erases by that pair. A removal shifts the later positions
 * of that kind, so the list must be made again before the next one. DescribeCut joins the same
 * texts.
 */
#include "state/ResultCut.h"

#include "engine/LineTime.h"

namespace tallyrook {

ResultCut ResultCut::Of(const RunInput& run) {
    return {run.Within, run.ColumnValues, run.Times};
}

void ResultCut::ApplyTo(RunInput& run) const {
    // All three fields are replaced, so an empty cut clears whatever conditions the run held.
    run.Within = Within;
    run.ColumnValues = ColumnValues;
    run.Times = Times;
}

std::vector<CutCondition> ListConditions(const ResultCut& cut) {
    std::vector<CutCondition> out;
    for (size_t i = 0; i < cut.ColumnValues.size(); ++i) {
        const ColumnValue& v = cut.ColumnValues[i];
        std::string text = "column " + std::to_string(v.Column) + " is ";
        // Lines without the column count as the empty value, as in the counts.
        text += v.Value.empty() ? std::string("empty") : '"' + v.Value + '"';
        out.push_back({ConditionKind::ColumnValue, i, std::move(text)});
    }
    if (cut.Times.Active()) {
        // "times from A until B", B without its date when it is A's.
        const TimeRange& t = cut.Times;
        std::string text = "times";
        if (t.Column != 0) text += " of column " + std::to_string(t.Column);
        const std::string since = t.Since ? FormatCivil(*t.Since) : std::string();
        if (t.Since) text += " from " + since;
        if (t.Until) {
            const std::string until = FormatCivil(*t.Until);
            // Relies on FormatCivil putting the date and the separator after it in the first 11
            // characters: when both ends agree there, the end is shown from its twelfth character
            // on.
            const bool sameDay = t.Since && since.compare(0, 11, until, 0, 11) == 0;
            text += " until " + (sameDay ? until.substr(11) : until);
        }
        out.push_back({ConditionKind::Times, 0, std::move(text)});
    }
    for (size_t i = 0; i < cut.Within.size(); ++i)
        out.push_back({ConditionKind::Within, i, "within \"" + cut.Within[i] + '"'});
    return out;
}

bool RemoveCondition(ResultCut& cut, const CutCondition& condition) {
    switch (condition.Kind) {
        case ConditionKind::ColumnValue:
            // Catches only an index past the end; an outdated one still in range would erase
            // whichever value now stands there.
            if (condition.Index >= cut.ColumnValues.size()) return false;
            cut.ColumnValues.erase(cut.ColumnValues.begin() +
                                   static_cast<std::ptrdiff_t>(condition.Index));
            return true;
        case ConditionKind::Times:
            if (!cut.Times.Active()) return false;
            cut.Times = TimeRange{};
            return true;
        case ConditionKind::Within:
            if (condition.Index >= cut.Within.size()) return false;
            cut.Within.erase(cut.Within.begin() + static_cast<std::ptrdiff_t>(condition.Index));
            return true;
    }
    return false;
}

std::string DescribeCut(const ResultCut& cut) {
    const std::vector<CutCondition> conditions = ListConditions(cut);
    if (conditions.empty()) return {};
    std::string out = " | conditions: ";
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0) out += ", ";
        out += conditions[i].Text;
    }
    return out;
}

}  // namespace tallyrook
