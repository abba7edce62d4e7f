/*
 * Picks one line of a log file by reading from its start and counting non-empty lines until the
 * wanted one. Each line read overwrites `line`, so at the file's end it holds the last one, which
 * may be empty; an empty file counts as found.
 */
#include "sources/SampleLine.h"

#include "sources/LineRules.h"
#include "sources/LogFile.h"

namespace tallyrook {

FileStatus ReadSampleLine(const std::string& path, int32_t n, std::string& line, Problem& problem) {
    line.clear();
    // A look: a stream's scan reads these bytes again.
    OpenedLogFile file = LookAtLogFile(path);
    if (file.State != FileStatus::Found) {
        if (file.State == FileStatus::Failed) problem = file.Trouble;
        return file.State;
    }
    LineReader reader(*file.Source);
    std::string current;
    int32_t nonEmptySeen = 0;
    bool first = true;
    for (;;) {
        switch (reader.Next(current)) {
            case LineReader::Result::Failed:
                problem = ReadProblem(path, reader.Failure());
                line.clear();
                return FileStatus::Failed;
            case LineReader::Result::End:
                return FileStatus::Found;
            case LineReader::Result::Line:
                line = current;
                // A UTF-8 byte order mark starts the file, not its first field.
                if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
                first = false;
                // With n = 1 and the lines "a", "", "b", the count reaches 2 at "b". A line
                // holding only the mark is empty by now and not counted.
                if (n == 0 || (!line.empty() && ++nonEmptySeen == n + 1)) return FileStatus::Found;
                break;
        }
    }
}

}  // namespace tallyrook
