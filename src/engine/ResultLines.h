#pragma once
// The visible texts a run printed, held as a few large segments of bytes with
// the start of every line. Lines are never stored as separate strings: a line
// is a view into its segment. Each line's bytes are followed by '\n' in the
// segment, so a segment can be written out as it stands.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/HugeArray.h"
#include "base/Problem.h"
#include "engine/MemoryLinesInOrder.h"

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
    // Copies bytes (lines each ended by '\n'; a missing final '\n' is added) into a
    // new segment. Tests build their results with it.
    void AppendText(std::string_view text);

    size_t LineCount() const { return lineCount_; }
    uint64_t ByteCount() const { return byteCount_; }  // including the '\n' of each line
    std::string_view Line(size_t index) const;         // without its '\n', in reading order
    // The stored lines, in the order they were stored.
    const std::vector<Segment>& Segments() const { return segments_; }

    // Lines are read in this order of the stored ones (a sorted result, which
    // is an order over the lines kept, not a second copy of them): line i is
    // stored line order[i]. The order holds every stored line once.
    void SetOrder(HugeArray<uint32_t> order) { order_ = std::move(order); }
    bool Ordered() const { return !order_.empty(); }

    // Hands the lines in reading order to visit(text, size, starts, count) as
    // runs of lines each ended by '\n': the stored segments as they stand, or
    // for an ordered result, the lines gathered into one reused buffer. Stops
    // when visit returns false, and returns false then.
    template <typename Visit>
    bool ForEachRun(Visit&& visit) const;

    // Reads a result file whose lines end in CR LF or LF.
    static bool LoadFile(const std::string& path, ResultLines& out, Problem& problem);
    // The same from an open descriptor, read from its start whatever its
    // offset; false with the errno on failure.
    static bool LoadFd(int fd, ResultLines& out, int& err);

  private:
    std::string_view StoredLine(size_t index) const;

    std::vector<Segment> segments_;
    HugeArray<uint32_t> order_;
    std::vector<size_t> firstLine_;  // index of the first line of each segment
    size_t lineCount_ = 0;
    uint64_t byteCount_ = 0;
};

template <typename Visit>
bool ResultLines::ForEachRun(Visit&& visit) const {
    if (!Ordered()) {
        for (const Segment& seg : segments_)
            if (!visit(seg.Bytes.get(), seg.Size, seg.Starts.data(), seg.Starts.size()))
                return false;
        return true;
    }
    constexpr size_t kRunBytes = size_t{1} << 20;
    return GatherMemoryLinesInOrder(*this, order_.data(), lineCount_, kRunBytes, std::ref(visit));
}

}  // namespace tallyrook
