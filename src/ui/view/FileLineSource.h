#pragma once
// A result held in a temporary file, as a line source: the file is mapped and
// only the start of every line is kept in memory, so a view over a result of
// any size takes memory for its index, not for its text. The file may be
// removed from its folder meanwhile: the source keeps it open.

#include <memory>
#include <string>
#include <vector>

#include "ui/view/LineSource.h"

namespace tallyrook::ui {

class FileLineSource final : public LineSource {
  public:
    // Maps the file behind fd (which the source does not take) and indexes
    // its lines, which end in CR LF or LF. Null with an errno on failure.
    static std::shared_ptr<FileLineSource> Open(int fd, int& err);
    ~FileLineSource() override;

    size_t lineCount() const override { return starts_.empty() ? 0 : starts_.size() - 1; }
    std::string_view line(size_t index) const override;
    size_t longestLine() const override { return longest_; }
    // Drops the mapped pages from this process; the file's pages stay in the
    // system's cache, so lines read later come back without a disk read.
    void releasePages() const override;

  private:
    FileLineSource() = default;

    const char* bytes_ = nullptr;
    size_t size_ = 0;
    std::vector<uint64_t> starts_;  // start of every line, then the end of the text
    size_t longest_ = 0;
};

}  // namespace tallyrook::ui
