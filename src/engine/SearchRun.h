#pragma once
// One search run over a list of log files: parse, scan, sort. The
// run works on a snapshot of everything it reads, so it may run on a worker
// thread while the window goes on; it reports to a sink as it goes.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/CodePages.h"
#include "engine/Columns.h"
#include "engine/LineTime.h"
#include "engine/RequestLanguage.h"
#include "engine/RunOutcome.h"
#include "engine/RunSink.h"

namespace tallyrook {

struct RunInput {
    std::vector<std::string> Files;
    int32_t LastFileIndex = -1;
    std::string SearchString;
    // The search strings of the results this run refines, outermost first: a
    // line is kept only when it passes each of them too (SearchRequest::Within).
    std::vector<std::string> Within;
    // A line is kept only when its columns hold these values (SearchRequest::
    // ColumnValues); UTF-8 with FilePages, as SearchString is.
    std::vector<ColumnValue> ColumnValues;
    // A line is kept only when each of these columns holds one of its set's
    // values (SearchRequest::ColumnSets); UTF-8 with FilePages.
    std::vector<ColumnSet> ColumnSets;
    uint8_t SortColumn = kNoSort;
    SortOrder Order = SortOrder::None;
    bool NumericSort = false;  // keys compared as numbers (NumericKey.h)
    // >= 0: the lines reach the sink as this column's text alone, one for
    // every kept line, empty ones too, in scan order (counts by column); no
    // sort then.
    int CountColumn = -1;
    // With CountColumn: each value comes after its line's time in Times.Column,
    // as "SECONDS<TAB>VALUE" (a tab alone before it when the line has none),
    // for a NewValuesSink.
    bool CountWithTimes = false;
    // Only the lines whose time lies in the range are kept (when it is active).
    TimeRange Times;
    ColumnNameArray ColumnNames{};
    ColumnMask Columns = kAllColumns;
    char Separator = '\t';  // 0: no separator
    bool CaseSensitive = true;
    // The terms of SearchString are regular expressions, typed in UTF-8
    // (engine/RegexTerms.h); WithinRegex tells the same of each Within string
    // (missing: plain terms). Without FilePages they are built for LinePage,
    // the page of every file.
    bool Regex = false;
    std::vector<bool> WithinRegex;
    CodePageId LinePage = CodePageId::Utf8;
    // Where a sorted run keeps its lines until they are ordered.
    CacheType Cache = CacheType::Disk;
    std::string TempDir;     // where temporary result files go; empty: DefaultTempDir()
    unsigned Threads = 0;    // 0: one per core
    uint64_t ChunkSize = 0;  // 0: the default; tests use small ones
    size_t BlockSize = 0;
    bool CountOnly = false;  // only LinesCounter is wanted: no lines reach the sink
    // Each file's index (in IndexDir, empty: DefaultIndexDir()) tells which
    // of its spans to read; and the run signs spans of files not yet indexed
    // whole, about SignBytes of them (0: none, so that a search costs what
    // reading costs; indexes are made by --index and the window when idle),
    // and writes their indexes once it is done.
    bool UseIndex = false;
    std::string IndexDir;
    uint64_t SignBytes = 0;
    unsigned SpanShift = 0;  // 0: kDefaultSpanShift; tests use small spans
    const std::atomic<bool>* Cancel = nullptr;
    // Empty: SearchString is the bytes every file is searched for. Else one
    // code page per file of Files: SearchString is UTF-8, and each file is
    // searched for its terms in the bytes of its page (EncodeRequest); a file
    // whose page leaves the request nothing to match is not read.
    std::vector<CodePageId> FilePages;

    bool Sorting() const {
        return SortColumn != kNoSort && Order != SortOrder::None && !CountOnly && CountColumn < 0;
    }
};

// The run's request: SearchString parsed, within the requests of Within.
SearchRequest RequestOf(const RunInput& input);

// Runs the request. The kept lines go to the sink in print order (scan order,
// or sorted), between its StartLines and EndLines; stages, problems and
// progress as they come; Finish with the outcome, which is also returned.
// Never throws for file problems.
RunOutcome ExecuteSearch(const RunInput& input, RunSink& sink);

}  // namespace tallyrook
