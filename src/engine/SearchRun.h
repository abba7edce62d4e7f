#pragma once
// One search run over a list of log files: parse, scan, sort, summarise, print.
// The run works on a snapshot of everything it reads, so it may run on a worker
// thread while the window goes on; the caller applies the outcome to the tab.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/SearchHost.h"
#include "state/ProgramSettings.h"

namespace tallyrook {

class ResultLines;

enum class CacheType : uint8_t { Memory = 0, Disk = 1 };

struct RunInput {
    std::vector<std::string> Files;
    int32_t LastFileIndex = -1;
    std::string SearchString;
    std::string SourceTitle;
    uint8_t SelectedSet = 0;
    uint8_t SortColumn = kNoSort;
    uint8_t SortOrder = kNoSort;
    std::array<ColumnName, kColumnCount> ColumnNames{};
    std::array<std::string, kPresetCount> PresetNames{};
    ColumnMask Columns = kAllColumns;
    char Separator = '\t';  // 0: no separator
    bool CaseSensitive = true;
    uint8_t Cache = 1;  // 0 memory, anything else the hard drive
    bool UseNotepad = false;
    std::string TempDir;     // where the temporary result file goes
    unsigned Threads = 0;    // 0: one per core
    uint64_t ChunkSize = 0;  // 0: the default; tests use small ones
    size_t BlockSize = 0;
    bool CountOnly = false;  // only LinesCounter is wanted: nothing is printed
    const std::atomic<bool>* Cancel = nullptr;
};

struct RunOutcome {
    bool Completed = false;  // false: stopped by an error or a cancel
    bool Cancelled = false;
    bool HadErrors = false;    // some file was skipped or the run failed
    int64_t LinesCounter = 0;  // kept lines, including those with no visible text
    int32_t MaxColumn = 0;
    std::string RequestText;
    std::string ResultText;
    bool HasTerms = false;
    // Column names taken from the widest kept line, when that line was not the
    // first kept line of its file.
    bool ColumnNamesChanged = false;
    std::array<ColumnName, kColumnCount> ColumnNames{};
    std::shared_ptr<const ResultLines> Result;  // memory cache, or the sorted lines
    uint64_t BytesRead = 0;
};

// The run of one request. Reports stages through host.ChangeStatus and prints
// through the host; never throws for file problems.
RunOutcome ExecuteSearch(const RunInput& input, SearchHost& host);

}  // namespace tallyrook
