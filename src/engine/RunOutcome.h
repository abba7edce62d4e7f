#pragma once
// How a search run ended, for the window and the command line to show.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Columns.h"

namespace tallyrook {

// What the files' indexes did for a run.
struct IndexFigures {
    uint32_t FilesIndexed = 0;     // read through their index
    uint32_t FilesStale = 0;       // whose index no longer held their bytes: read whole
    uint32_t FilesCompressed = 0;  // compressed: never indexed
    uint32_t FilesSigned = 0;      // whose index the run made or extended
    uint32_t FilesSetAside = 0;    // whose index was damaged: set aside, read whole
    uint64_t SpansSkipped = 0;     // left unread, the index ruling them out
    uint64_t SpansRead = 0;        // read though indexed
    uint64_t BytesSkipped = 0;
    uint64_t BytesIndexed = 0;  // of the files read through their index, the bytes it covers
    uint64_t BytesSigned = 0;   // newly covered by an index the run wrote
};

struct RunOutcome {
    bool Completed = false;    // false: stopped by an error or a cancel
    bool Cancelled = false;    // stopped by the cancel flag or a reader that left
    bool HadErrors = false;    // some file was skipped or the run failed
    int64_t LinesCounter = 0;  // kept lines, including those with no visible text
    int32_t MaxColumn = 0;
    bool HasTerms = false;
    // Column names taken from the widest kept line, when that line was not the
    // first kept line of its file (the command line's names, for the sort).
    bool ColumnNamesChanged = false;
    ColumnNameArray ColumnNames{};
    // The names the widest kept line gives, whichever line it was: known
    // whenever a line was kept. The window's panel shows these, so that its
    // names are those of the result on show, never of an earlier one.
    bool ResultNamesKnown = false;
    ColumnNameArray ResultNames{};
    // Listed files that were no longer there when the run came to them (a
    // file removed from a folder since it was listed), in the order listed.
    std::vector<std::string> MissingFiles;
    uint64_t BytesRead = 0;
    IndexFigures Index;
    // With a time range: of the lines looked at for a time, those that had
    // one the range could read and those that had none. The lines that
    // passed the request are looked at; when the index left none to read,
    // the lines at the start of the first file.
    int64_t TimedLines = 0;
    int64_t UntimedLines = 0;
    // A kept line had more columns than can be shown (kColumnCount): the
    // columns after the last one were not printed.
    bool WideLines = false;
};

}  // namespace tallyrook
