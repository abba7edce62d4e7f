#pragma once
// What a search run reports, as data: its stages, the parsed request, batches
// of kept lines, problems, progress and the outcome. A sink decides what
// becomes of them: the window shows them, the command line prints them, a
// store keeps the lines in memory or in a temporary file. A run calls its
// sink from the thread it runs on.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Problem.h"
#include "engine/ResultLines.h"
#include "engine/RunOutcome.h"

namespace tallyrook {

enum class RunStage : uint8_t { Starting, Preparing, Processing, Sorting, Printing };
// The status text of a stage: "starting search..", "processing..", ...
const char* StageText(RunStage stage);

struct RunBegin {
    std::string RequestText;  // the request described in one line
    bool HasTerms = false;
};

// Kept lines in print order: their visible texts, each ended by LF.
struct LineBatch {
    const char* Text = nullptr;
    size_t Size = 0;
    const uint32_t* Starts = nullptr;  // start of each line in Text
    size_t Count = 0;
    // When set, the lines' own segment, which a sink may take instead of
    // copying it (sorted lines made just for this batch).
    ResultLines::Segment* Owned = nullptr;
    // The index in RunInput::Files of the file all the lines come from; -1
    // when they may come from several (sorted lines).
    int32_t File = -1;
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

// A sink that keeps nothing: counts, or lines that nobody reads.
class DiscardSink : public RunSink {
  public:
    bool Lines(const LineBatch&) override { return true; }
};

}  // namespace tallyrook
