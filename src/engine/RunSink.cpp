/*
 * Passes the lines of a result to a sink as batches, stopping at its first refusal.
 */
#include "engine/RunSink.h"

namespace tallyrook {

SinkAnswer SendLines(const ResultLines& lines, RunSink& sink) {
    // Stands as the answer when there are no lines to send.
    SinkAnswer answer = true;
    lines.ForEachRun([&](const char* text, size_t size, const uint32_t* starts, size_t count) {
        answer = sink.Lines(LineBatch{text, size, starts, count});
        return static_cast<bool>(answer);
    });
    return answer;
}

SinkAnswer RunSink::SortedLines(const std::shared_ptr<ResultLines>& lines) {
    return SendLines(*lines, *this);
}

}  // namespace tallyrook
