#pragma once
// Small results for the view tests, and a source that records which lines
// were read.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ResultLines.h"
#include "ui/view/LineSource.h"

namespace tallyrook::ui::test {

// A result of the given lines (bytes as they stand).
inline std::shared_ptr<ResultLines> Result(const std::vector<std::string>& lines) {
    auto result = std::make_shared<ResultLines>();
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    result->AppendText(text);
    return result;
}

// A result of lines "line 0", "line 1", ... in segments of segmentLines each.
inline std::shared_ptr<ResultLines> NumberedResult(size_t count, size_t segmentLines = 1 << 20) {
    auto result = std::make_shared<ResultLines>();
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + '\n';
        if ((i + 1) % segmentLines == 0) {
            result->AppendText(text);
            text.clear();
        }
    }
    result->AppendText(text);
    return result;
}

inline std::shared_ptr<ResultLinesSource> Source(std::shared_ptr<ResultLines> result) {
    return std::make_shared<ResultLinesSource>(std::move(result));
}

// Wraps a result and remembers every line index read from it; it offers no
// runs, so every scan over it goes line by line.
class CountingSource final : public LineSource {
  public:
    explicit CountingSource(std::shared_ptr<ResultLines> result) : inner_(std::move(result)) {}

    size_t lineCount() const override { return inner_.lineCount(); }
    std::string_view line(size_t index) const override {
        read_.insert(index);
        return inner_.line(index);
    }
    size_t longestLine() const override { return inner_.longestLine(); }

    const std::set<size_t>& read() const { return read_; }
    void forget() const { read_.clear(); }

  private:
    ResultLinesSource inner_;
    mutable std::set<size_t> read_;
};

}  // namespace tallyrook::ui::test
