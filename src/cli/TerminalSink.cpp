/*
 * Takes the lines a run keeps and either writes them to standard output as they come or hands them
 * to a store to be printed after the summary. store_ points to the held_, counts_, newValues_ or
 * timeline_ object in use; when it is null, text gathers in pending_. The counting methods choose
 * the store and so come before the lines. During the run Lines fills the store or pending_, while
 * Progress and EndLines flush. Finish prints the summary, then what was stored.
 */
#include "cli/TerminalSink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/FileIO.h"

namespace tallyrook::cli {
namespace {

// Pieces of output gathered before one write: many small files or rare hits
// go out together.
constexpr size_t kWriteAt = size_t{256} << 10;
// What was found so far reaches a terminal within a tenth of a second.
constexpr auto kWriteEvery = std::chrono::milliseconds(100);

}  // namespace

void PrintError(const std::string& text) {
    const std::string line = "tallyrook-search: " + text + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

TerminalSink::TerminalSink(const RunInput& input, bool stream)
    : input_(input), countOnly_(input.CountOnly), stream_(stream) {
    // Without a store Lines prints directly, or under countOnly_ drops the text.
    if (countOnly_ || stream) return;
    held_ = MakeResultStore(input.Cache, input.TempDir);
    store_ = held_.get();
}

// The counter takes the place of the held lines. store_ pointed into held_, so it must be set anew
// before any line comes.
void TerminalSink::CountValues(int column, char separator, size_t top) {
    held_.reset();
    counts_ = std::make_unique<ColumnCountSink>();
    store_ = counts_.get();
    countColumn_ = column;
    separator_ = separator;
    top_ = top;
}

void TerminalSink::CountNewValues(int column, char separator, size_t top, CivilSeconds since) {
    held_.reset();
    newValues_ = std::make_unique<NewValuesSink>(since);
    store_ = newValues_.get();
    countColumn_ = column;
    separator_ = separator;
    top_ = top;
}

// Sets no column, separator or top_: PrintTimeline prints its rows without them.
void TerminalSink::CountTimeline(int64_t seconds) {
    held_.reset();
    timeline_ = std::make_unique<TimelineSink>(seconds);
    store_ = timeline_.get();
}

void TerminalSink::PrintUtf8(std::vector<CodePageId> filePages, CodePageId notUtf8) {
    utf8_ = std::make_unique<Utf8Output>(std::move(filePages), notUtf8);
}

void TerminalSink::StreamFromNowOn() {
    // store_ does not own its target, so it is cleared along with the four owners. countOnly_ is
    // cleared as well, or Lines would go on dropping the text.
    store_ = nullptr;
    counts_.reset();
    newValues_.reset();
    timeline_.reset();
    held_.reset();
    stream_ = true;
    countOnly_ = false;
}

void TerminalSink::Begin(const RunBegin& begin) {
    if (countOnly_) return;
    const std::string line = RequestText(begin) + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
}

SinkAnswer TerminalSink::StartLines() {
    return store_ ? store_->StartLines() : true;
}

// Line starts are asked of Convert only when a store takes the batch; direct printing needs just
// the text.
SinkAnswer TerminalSink::Lines(const LineBatch& given) {
    // Turned before they are kept, so held lines and counted values are
    // UTF-8 too, and equal values of files in different pages count as one.
    const LineBatch& batch = utf8_ ? utf8_->Convert(given, store_ != nullptr) : given;
    if (store_) return store_->Lines(batch);
    if (countOnly_) return true;
    pending_.Append(batch.Text, batch.Size);
    // Gathered text counts as success. kWriteAt is 262144 bytes: at 262143 the batch waits, one
    // byte more and it is written.
    return pending_.size() < kWriteAt || FlushPending();
}

SinkAnswer TerminalSink::SortedLines(const std::shared_ptr<ResultLines>& lines) {
    // Lines printed in UTF-8 are turned as they come through Lines.
    if (store_ && !utf8_) return store_->SortedLines(lines);
    return RunSink::SortedLines(lines);
}

SinkAnswer TerminalSink::EndLines() {
    // Writes the rest that never reached kWriteAt.
    return store_ ? store_->EndLines() : FlushPending();
}

SinkAnswer TerminalSink::Progress(uint64_t, uint64_t) {
    const auto now = std::chrono::steady_clock::now();
    // Lets rare hits out before kWriteAt is reached; a store has nothing to show until Finish.
    if (store_ || now - lastWrite_ < kWriteEvery) return true;
    return FlushPending();
}

void TerminalSink::Report(const Problem& problem) {
    hadErrors_ = true;
    PrintError(StopsTheRun(problem) ? DescribeAsInfo(problem) : Describe(problem));
}

bool TerminalSink::FlushPending() {
    // The clock restarts even when nothing is pending, so a line found just after may wait the
    // full kWriteEvery.
    lastWrite_ = std::chrono::steady_clock::now();
    if (pending_.empty()) return true;
    const bool ok = Write(pending_.data(), pending_.size());
    // Cleared after a failure too: Write refuses everything from then on, so the text could not go
    // out later.
    pending_.clear();
    return ok;
}

bool TerminalSink::Write(const char* data, size_t size) {
    // Both flags are lasting, so a failure is told once and callers get false from then on.
    if (outputClosed_ || outputFailed_) return false;
    if (WriteAll(STDOUT_FILENO, data, size)) return true;
    if (errno == EPIPE) {
        outputClosed_ = true;  // the reader has gone: stop quietly
    } else {
        outputFailed_ = true;
        PrintError(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return false;
}

void TerminalSink::Finish(const RunOutcome& outcome) {
    // A run that did not complete prints neither a summary nor its held lines or counts.
    if (!outcome.Completed) return;
    // Notes, once each, on what the run could not read or show.
    if (input_.Times.Active() && outcome.TimedLines == 0 && outcome.UntimedLines > 0)
        PrintError("no line had a time in column " + std::to_string(input_.Times.Column) +
                   " (YYYY-MM-DD HH:MM:SS, with T, a fraction or a zone, or epoch seconds, at "
                   "the column's start): --time-column names the column that holds it");
    if (outcome.WideLines)
        PrintError("some lines have more than " + std::to_string(kColumnCount) +
                   " columns: only columns 0 to " + std::to_string(kColumnCount - 1) +
                   " are printed");
    std::string line = RunSummary(input_, outcome, outcome.LinesCounter, names_);
    // top_ is capped at the values there are: with a top_ of 10 and 4 distinct values the summary
    // gets 4.
    if (counts_)
        line += CountSummary(countColumn_, &outcome.ColumnNames, separator_, counts_->Distinct(),
                             std::min(top_, counts_->Distinct()), outcome.LinesCounter);
    if (newValues_)
        line += NewValuesSummary(countColumn_, &outcome.ColumnNames, separator_,
                                 newValues_->Distinct(), newValues_->New(),
                                 std::min(top_, newValues_->New()), newValues_->Since());
    line += "\n";
    // With --count the summary is the output itself, and failing to write it
    // is failing to write the output.
    if (countOnly_)
        Write(line.data(), line.size());
    else if (!summaryLater_)
        WriteAll(STDERR_FILENO, line.data(), line.size());
    // Comes after the summary. Under countOnly_ the constructor made no held_, so lines cannot
    // follow the count.
    PrintHeld();
}

void TerminalSink::PrintHeld() {
    if (counts_) {
        PrintCounts();
    } else if (newValues_) {
        PrintNewValues();
    } else if (timeline_) {
        PrintTimeline();
    } else if (held_) {
        // The held lines are written as they are read back (a file's CR LF
        // ends come as LF).
        class Printer final : public RunSink {
          public:
            // A local class has the access of the member function around it, so Printer may call
            // the private Write.
            explicit Printer(TerminalSink& out) : out_(out) {}
            SinkAnswer Lines(const LineBatch& batch) override {
                return out_.Write(batch.Text, batch.Size);
            }

          private:
            TerminalSink& out_;
        } printer(*this);
        // Printer goes straight to Write, not through Lines, which would put the lines back into
        // the store and convert them to UTF-8 again.
        const SinkAnswer printed = held_->SendAll(printer);
        if (const Problem* problem = printed.Failure()) Report(*problem);
    }
}

// The fields "3" and "GET" become 3, a tab, GET and LF. They are copied before the return, so they
// may be views of the caller's temporaries. True can mean that the row is only gathered; the
// caller writes what is left in text.
bool TerminalSink::PutRow(ByteBuffer& text, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view f : fields) {
        if (!first) text.Push('\t');
        text.Append(f.data(), f.size());
        first = false;
    }
    text.Push('\n');
    if (text.size() < kWriteAt) return true;
    const bool ok = Write(text.data(), text.size());
    text.clear();
    return ok;
}

void TerminalSink::PrintTimeline() {
    ByteBuffer text;
    bool ok = true;
    timeline_->ForEachRow([&](const TimelineSink::Row& row) {
        // The result is also kept in ok, because the untimed row and the last write must not
        // follow a failed one.
        return ok = PutRow(text, {FormatCivil(row.Start), std::to_string(row.Count)});
    });
    // Lines without a time share one last row, with "-" in place of the bucket's start.
    if (ok && timeline_->Untimed() > 0)
        ok = PutRow(text, {"-", std::to_string(timeline_->Untimed())});
    if (ok && !text.empty()) Write(text.data(), text.size());
}

void TerminalSink::PrintNewValues() {
    ByteBuffer text;
    for (const NewValuesSink::NewValue& v : newValues_->Ranked(top_))
        if (!PutRow(text, {std::to_string(v.Count), FormatCivil(v.First), v.Value})) return;
    // Rows short of kWriteAt are still in text here.
    if (!text.empty()) Write(text.data(), text.size());
}

void TerminalSink::PrintCounts() {
    ByteBuffer text;
    for (const ColumnCountSink::ValueCount& v : counts_->Ranked(top_))
        if (!PutRow(text, {std::to_string(v.Count), v.Value})) return;
    if (!text.empty()) Write(text.data(), text.size());
}

}  // namespace tallyrook::cli
