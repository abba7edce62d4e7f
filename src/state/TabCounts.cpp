/*
 * Runs a tab's search again with one column's text in place of each kept line, and lists the
 * values it meets by frequency. CountOnTab adjusts its own copy of the input and hands a
 * CountPresenter to ExecuteSearch. Batches pass through the UTF-8 converter into the counter while
 * problems are gathered as text, and both are read out once the run has ended.
 */
#include "state/TabCounts.h"

#include "engine/ColumnCounts.h"
#include "engine/Utf8Lines.h"
#include "state/TabRun.h"

namespace tallyrook {
namespace {

// Turns each batch of column texts into UTF-8 and tallies it.
class CountPresenter final : public RunSink {
  public:
    CountPresenter(std::vector<CodePageId> pages, CodePageId legacy)
        : utf8_(std::move(pages), legacy) {}

    SinkAnswer Lines(const LineBatch& batch) override {
        return counts_.Lines(utf8_.Convert(batch));
    }
    void Report(const Problem& problem) override { problems_.push_back(Describe(problem)); }

    ColumnCountSink& Counts() { return counts_; }
    std::vector<std::string>& Problems() { return problems_; }

  private:
    Utf8Lines utf8_;
    ColumnCountSink counts_;
    std::vector<std::string> problems_;
};

}  // namespace

TabCounts CountOnTab(RunInput input, int column, CodePageId legacy, size_t top) {
    input.CountColumn = column;
    input.CountOnly = false;
    input.SortColumn = kNoSort;
    input.Order = SortOrder::None;
    input.NumericSort = false;
    input.Columns = kAllColumns;
    // Must come before the presenter is built: it fills input.FilePages, from which the converter
    // learns each file's page.
    TellFilePages(input, legacy);
    CountPresenter presenter(input.FilePages, legacy);
    const RunOutcome outcome = ExecuteSearch(input, presenter);

    TabCounts out;
    const ColumnCountSink& counts = presenter.Counts();
    // Each value is copied into a string of its own, because the presenter and its counter end
    // with this call.
    for (const ColumnCountSink::ValueCount& v : counts.Ranked(top))
        out.Values.push_back({std::string(v.Value), v.Count});
    out.Distinct = counts.Distinct();
    out.Lines = counts.Total();
    out.Completed = outcome.Completed;
    out.Problems = std::move(presenter.Problems());
    return out;
}

}  // namespace tallyrook
