#pragma once
// The unedited lines a result view starts from. The view reads them in place
// and never copies them; the result file or the engine's result stays owned
// by whoever handed it over, shared with the view.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tallyrook {
class ResultLines;
}

namespace tallyrook::ui {

class LineSource {
  public:
    // Lines stored back to back, each followed by '\n': line first + i starts
    // at bytes + starts[i]; the run ends at bytes + size.
    struct Run {
        const char* bytes = nullptr;
        size_t size = 0;
        const uint32_t* starts = nullptr;
        size_t first = 0;
        size_t count = 0;
    };

    virtual ~LineSource() = default;
    virtual size_t lineCount() const = 0;
    virtual std::string_view line(size_t index) const = 0;  // without its '\n'
    // Length in bytes of the longest line, known without reading the lines.
    virtual size_t longestLine() const = 0;
    // The run holding line index, for scans that go over many lines at once;
    // an empty run (count 0) when the source keeps no such runs.
    virtual Run runAt(size_t index) const {
        (void)index;
        return {};
    }
    // Gives back the memory that reading many lines brought in (a save, a find
    // or a copy over the whole result); the lines stay readable.
    virtual void releasePages() const {}
};

// The engine's result as a line source.
class ResultLinesSource final : public LineSource {
  public:
    explicit ResultLinesSource(std::shared_ptr<const ResultLines> result);

    size_t lineCount() const override;
    std::string_view line(size_t index) const override;
    size_t longestLine() const override { return longest_; }
    Run runAt(size_t index) const override;

  private:
    std::shared_ptr<const ResultLines> result_;
    std::vector<size_t> firstLine_;  // first line of each segment
    size_t longest_ = 0;
};

// Sources shown one after another: a followed tab's result, then each batch
// of lines appended to its logs since. Made anew for every batch, which
// costs a pointer per batch, not a pass over the lines.
class JoinedLinesSource final : public LineSource {
  public:
    explicit JoinedLinesSource(std::vector<std::shared_ptr<const LineSource>> parts);

    size_t lineCount() const override { return count_; }
    std::string_view line(size_t index) const override;
    size_t longestLine() const override { return longest_; }
    Run runAt(size_t index) const override;
    void releasePages() const override;

  private:
    size_t partAt(size_t index) const;

    std::vector<std::shared_ptr<const LineSource>> parts_;
    std::vector<size_t> firstLine_;  // first line of each part
    size_t count_ = 0;
    size_t longest_ = 0;
};

}  // namespace tallyrook::ui
