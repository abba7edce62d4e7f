#pragma once
// The visible texts a run printed, held as a few large segments of bytes with
// the start of every line. Lines are never stored as separate strings: a line
// is a view into its segment. Each line's bytes are followed by '\n' in the
// segment, so a segment can be written out as it stands.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Problem.h"

namespace tallyrook {

class ResultLines {
  public:
    struct Segment {
        std::shared_ptr<char[]> Bytes;  // may share a bigger block
        size_t Size = 0;
        std::vector<uint32_t> Starts;  // byte offset of each line in Bytes
    };

    ResultLines() = default;
    ResultLines(const ResultLines&) = delete;
    ResultLines& operator=(const ResultLines&) = delete;
    ResultLines(ResultLines&&) = default;
    ResultLines& operator=(ResultLines&&) = default;

    // Takes a segment of lines, each ended by '\n', with their starts.
    void Append(Segment segment);
    // Copies bytes (lines each ended by '\n'; a missing final '\n' is added) into a new segment.
    void AppendText(std::string_view text);

    size_t LineCount() const { return lineCount_; }
    uint64_t ByteCount() const { return byteCount_; }  // including the '\n' of each line
    std::string_view Line(size_t index) const;         // without its '\n'
    const std::vector<Segment>& Segments() const { return segments_; }

    // Reads a result file whose lines end in CR LF or LF.
    static bool LoadFile(const std::string& path, ResultLines& out, Problem& problem);
    // The same from an open descriptor, read from its start whatever its
    // offset; false with the errno on failure.
    static bool LoadFd(int fd, ResultLines& out, int& err);

  private:
    std::vector<Segment> segments_;
    std::vector<size_t> firstLine_;  // index of the first line of each segment
    size_t lineCount_ = 0;
    uint64_t byteCount_ = 0;
};

}  // namespace tallyrook
