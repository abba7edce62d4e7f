#include "engine/RunSink.h"

namespace tallyrook {

bool SendLines(const ResultLines& lines, RunSink& sink) {
    return lines.ForEachRun(
        [&](const char* text, size_t size, const uint32_t* starts, size_t count) {
            return sink.Lines(LineBatch{text, size, starts, count});
        });
}

bool RunSink::SortedLines(const std::shared_ptr<ResultLines>& lines) {
    return SendLines(*lines, *this);
}

}  // namespace tallyrook
