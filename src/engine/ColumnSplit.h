#pragma once
// Walks the columns of a log line: column 0 starts at the line's start, every
// other one at its separator, which belongs to it. The one place that knows
// where columns begin and end, for the visible text, the sort key and the
// column names alike.

#include <cstring>
#include <string_view>

namespace tallyrook {

class ColumnSplitter {
  public:
    ColumnSplitter(std::string_view line, char separator)
        : at_(line.data()), end_(line.data() + line.size()), separator_(separator) {}

    // The next column, its opening separator included after column 0; false
    // once the line is used up.
    bool Next(std::string_view& column) {
        if (done_) return false;
        const size_t skip = index_ >= 0 ? 1 : 0;  // past the column's own separator
        const char* next =
            static_cast<const char*>(std::memchr(at_ + skip, separator_, end_ - at_ - skip));
        const char* stop = next ? next : end_;
        column = std::string_view(at_, stop - at_);
        ++index_;
        at_ = stop;
        done_ = !next;
        return true;
    }
    // The number of the column Next gave last.
    int Index() const { return index_; }
    // What is left after that column: the separators and columns after it.
    std::string_view Rest() const { return std::string_view(at_, end_ - at_); }

    // A column's text without its opening separator.
    static std::string_view Text(std::string_view column, int index) {
        return index > 0 ? column.substr(1) : column;
    }

  private:
    const char* at_;
    const char* end_;
    char separator_;
    int index_ = -1;
    bool done_ = false;
};

}  // namespace tallyrook
