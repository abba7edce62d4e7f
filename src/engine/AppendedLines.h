#pragma once
// The kept lines among bytes appended to a log that is followed: the same
// request, matcher, line rules and visible text as a run, on whole lines held
// in memory.

#include <memory>
#include <string_view>

#include "base/CodePages.h"
#include "engine/ChunkScanner.h"
#include "engine/PageScans.h"
#include "engine/SearchRun.h"

namespace tallyrook {

class AppendedLines {
  public:
    // Takes the request and the visible columns of `input` (SearchString,
    // CaseSensitive, Separator, Columns, and with FilePages the UTF-8 request
    // put into each file's page).
    explicit AppendedLines(const RunInput& input);
    ~AppendedLines();

    // Scans whole lines (the bytes end with a line end) of a file in `page`
    // (looked at only when the input had FilePages); the visible texts of the
    // kept lines replace what `out` held.
    void Scan(std::string_view lines, CodePageId page, ChunkOutput& out);

  private:
    TimeFilter times_;
    bool pages_;
    PageScans scans_;
    ChunkScanner scanner_;
};

}  // namespace tallyrook
