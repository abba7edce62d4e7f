#pragma once
// What a search run reports, as data: its stages, the parsed request, batches
// of kept lines, problems, progress and the outcome. A sink decides what
// becomes of them: the window shows them, the command line prints them, a
// store keeps the lines in memory or in a temporary file. A run calls its
// sink from the thread it runs on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Problem.h"
#include "engine/ResultLines.h"
#include "engine/RunOutcome.h"

namespace tallyrook {

enum class RunStage : uint8_t { Starting, Preparing, Processing, Sorting };
// The status text of a stage: "starting search..", "processing..", ...
const char* StageText(RunStage stage);

struct RunBegin {
    std::string RequestText;  // the request described in one line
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

class RunSink {
  public:
    virtual ~RunSink() = default;

    virtual void Stage(RunStage) {}
    virtual void Begin(const RunBegin&) {}
    // Called once before the first batch of lines; false when the sink cannot
    // take lines (Failure says why) and the run stops.
    virtual bool StartLines() { return true; }
    // A batch of kept lines; false stops the run: Failure says why, or the
    // reader is gone (an output closed) and the run just ends.
    virtual bool Lines(const LineBatch& batch) = 0;
    // A sorted run's lines, all at once, in reading order (an order over the
    // lines the run kept). A sink that keeps lines may keep this result
    // itself; by default the lines come as batches through Lines.
    virtual bool SortedLines(const std::shared_ptr<ResultLines>& lines);
    // After the last batch; false when the lines could not all be kept.
    virtual bool EndLines() { return true; }
    // A problem that did not stop the run (a file skipped) or that did.
    virtual void Report(const Problem&) {}
    // Bytes read of the total, at least every tenth of a second while the
    // scan runs; false stops the run as Lines does.
    virtual bool Progress(uint64_t /*done*/, uint64_t /*total*/) { return true; }
    virtual void Finish(const RunOutcome&) {}

    virtual const Problem* Failure() const { return nullptr; }
};

// Hands every line of `lines`, in reading order, to the sink's Lines in
// batches; false as soon as the sink says no.
bool SendLines(const ResultLines& lines, RunSink& sink);

}  // namespace tallyrook
