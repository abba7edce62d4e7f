#pragma once
// The sink of the command line: kept lines go to standard output as they are
// found (or, held, once the scan has ended), the request description,
// summary and problems to standard error. With --count the summary is the
// output; with --count-by the values and their counts are, after the summary.

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/ByteBuffer.h"
#include "cli/Utf8Output.h"
#include "engine/ColumnCounts.h"
#include "engine/ResultStores.h"
#include "engine/RunSink.h"
#include "engine/SearchRun.h"
#include "engine/Timeline.h"
#include "state/RunText.h"

namespace tallyrook::cli {

class TerminalSink : public RunSink {
  public:
    // The sink of a run of `input`, which outlives it. stream: print lines as
    // they come; else hold them in input.Cache (in input.TempDir for the
    // disk) and print them after the summary.
    TerminalSink(const RunInput& input, bool stream);
    // What the summary names; none: no source, preset 1 unnamed.
    void NameSummary(SummaryNames names) { names_ = std::move(names); }

    // The lines are the values of column `column` (RunInput::CountColumn):
    // they are counted, and the `top` most frequent printed at the end. The
    // summary names the column without `separator`.
    void CountValues(int column, char separator, size_t top);
    // As CountValues, the lines being "SECONDS<TAB>VALUE" (RunInput::
    // CountWithTimes): only the values first seen at or after `since` are
    // printed, as COUNT<TAB>FIRST-TIME<TAB>VALUE.
    void CountNewValues(int column, char separator, size_t top, CivilSeconds since);
    // The lines are the values of the time column: they are counted per
    // bucket of `seconds`, and the buckets printed at the end.
    void CountTimeline(int64_t seconds);
    // --follow: Finish prints no summary line; one counting the followed
    // lines too is printed when following ends.
    void SummaryLater() { summaryLater_ = true; }

    // Lines (and counted values) are printed in UTF-8, turned from the page
    // of the file they come from (RunInput::FilePages); a line that is not
    // UTF-8 in a file taken as UTF-8 is read in `notUtf8` (Utf8Lines).
    void PrintUtf8(std::vector<CodePageId> filePages, CodePageId notUtf8 = CodePageId::Utf8);
    // With PrintUtf8: the page of a file that came later (--follow).
    void SetFilePage(size_t file, CodePageId page) {
        if (utf8_) utf8_->SetFilePage(file, page);
    }

    // After the run (--follow): lines are printed as they come, held ones
    // were printed already. Flush writes what is pending.
    void StreamFromNowOn();
    bool Flush() { return FlushPending(); }

    void Begin(const RunBegin& begin) override;
    SinkAnswer StartLines() override;
    SinkAnswer Lines(const LineBatch& batch) override;
    SinkAnswer SortedLines(const std::shared_ptr<ResultLines>& lines) override;
    SinkAnswer EndLines() override;
    void Report(const Problem& problem) override;
    SinkAnswer Progress(uint64_t done, uint64_t total) override;
    void Finish(const RunOutcome& outcome) override;

    bool OutputClosed() const { return outputClosed_; }
    bool OutputFailed() const { return outputFailed_; }
    bool HadErrors() const { return hadErrors_; }

  private:
    bool Write(const char* data, size_t size);
    bool FlushPending();
    void PrintHeld();
    // Appends the fields as one tab-separated line to text, written out once
    // it holds kWriteAt bytes; false when that write failed.
    bool PutRow(ByteBuffer& text, std::initializer_list<std::string_view> fields);
    void PrintCounts();
    void PrintNewValues();
    void PrintTimeline();

    const RunInput& input_;
    SummaryNames names_;
    bool countOnly_;
    bool stream_;
    std::unique_ptr<ResultStore> held_;  // lines printed after the summary
    std::unique_ptr<ColumnCountSink> counts_;
    std::unique_ptr<NewValuesSink> newValues_;
    std::unique_ptr<TimelineSink> timeline_;
    int countColumn_ = -1;
    char separator_ = '\t';
    bool summaryLater_ = false;
    size_t top_ = SIZE_MAX;
    RunSink* store_ = nullptr;
    std::unique_ptr<Utf8Output> utf8_;
    ByteBuffer pending_;  // printed text not yet written
    std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
    bool outputClosed_ = false;
    bool outputFailed_ = false;
    bool hadErrors_ = false;
};

void PrintError(const std::string& text);

}  // namespace tallyrook::cli
