#pragma once
// What a search run reports, as data: its stages, the parsed request, batches
// of kept lines, problems, progress and the outcome. A sink decides what
// becomes of them: the window shows them, the command line prints them, a
// store keeps the lines in memory or in a temporary file. A run calls its
// sink from the thread it runs on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Problem.h"
#include "engine/LineTime.h"
#include "engine/RequestLanguage.h"
#include "engine/ResultLines.h"
#include "engine/RunOutcome.h"

namespace tallyrook {

enum class RunStage : uint8_t { Starting, Preparing, Processing, Sorting };

// The request as the run took it: the search string parsed (RequestOf) and
// the time range.
struct RunBegin {
    SearchRequest Request;
    TimeRange Times;
};

// Kept lines in print order: their visible texts, each ended by LF.
struct LineBatch {
    const char* Text = nullptr;
    size_t Size = 0;
    const uint32_t* Starts = nullptr;  // start of each line in Text
    size_t Count = 0;
    // The index in RunInput::Files of the file all the lines come from; -1
    // when they may come from several (sorted lines).
    int32_t File = -1;

    // Line i with its line end: it runs to the next line's start, the last
    // one to the end of Text.
    std::string_view Line(size_t i) const {
        const size_t end = i + 1 < Count ? Starts[i + 1] : Size;
        return std::string_view(Text + Starts[i], end - Starts[i]);
    }
};

// A sink's answer to what it was given: go on; stop, because whoever reads
// the output is gone (the run ends quietly); or failed, with the problem that
// stops the run. true and false are the first two.
class SinkAnswer {
  public:
    SinkAnswer(bool goOn) : goOn_(goOn) {}  // NOLINT(google-explicit-constructor)
    static SinkAnswer Failed(Problem problem) {
        SinkAnswer answer(false);
        answer.failure_ = std::move(problem);
        return answer;
    }
    explicit operator bool() const { return goOn_; }
    // Why the sink failed; null when it goes on or its reader left.
    const Problem* Failure() const { return failure_ ? &*failure_ : nullptr; }

  private:
    bool goOn_;
    std::optional<Problem> failure_;
};

class RunSink {
  public:
    virtual ~RunSink() = default;

    virtual void Stage(RunStage) {}
    virtual void Begin(const RunBegin&) {}
    // Called once before the first batch of lines; the run stops unless it
    // goes on.
    virtual SinkAnswer StartLines() { return true; }
    // A batch of kept lines.
    virtual SinkAnswer Lines(const LineBatch& batch) = 0;
    // A sorted run's lines, all at once, in reading order (an order over the
    // lines the run kept). A sink that keeps lines may keep this result
    // itself; by default the lines come as batches through Lines.
    virtual SinkAnswer SortedLines(const std::shared_ptr<ResultLines>& lines);
    // After the last batch; failed when the lines could not all be kept.
    virtual SinkAnswer EndLines() { return true; }
    // A problem that did not stop the run (a file skipped) or that did.
    virtual void Report(const Problem&) {}
    // Bytes read of the total, at least every tenth of a second while the
    // scan runs.
    virtual SinkAnswer Progress(uint64_t /*done*/, uint64_t /*total*/) { return true; }
    virtual void Finish(const RunOutcome&) {}
};

// Hands every line of `lines`, in reading order, to the sink's Lines in
// batches, until the sink answers other than go on; gives its last answer.
SinkAnswer SendLines(const ResultLines& lines, RunSink& sink);

}  // namespace tallyrook
