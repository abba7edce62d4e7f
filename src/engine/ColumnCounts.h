#pragma once
// Counts by column: a sink that tallies the values of a run whose lines are
// one column's text each (RunInput::CountColumn), as the batches arrive.
// Memory grows with the distinct values, not with the lines: each value's
// bytes are kept once, in big blocks, and found again through a hash table.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/LineTime.h"
#include "engine/RunSink.h"

namespace tallyrook {

class ColumnCountSink : public RunSink {
  public:
    struct ValueCount {
        std::string_view Value;
        int64_t Count = 0;
    };

    SinkAnswer Lines(const LineBatch& batch) override;
    void Add(std::string_view value);
    // The number of the value (its place in order of first appearance),
    // added with a count of 0 when new.
    uint32_t Place(std::string_view value);
    std::string_view ValueAt(uint32_t place) const {
        return std::string_view(entries_[place].Key, entries_[place].Length);
    }

    // Most frequent first, equal counts in the order their values first came;
    // at most `top` of them.
    std::vector<ValueCount> Ranked(size_t top = SIZE_MAX) const;
    size_t Distinct() const { return entries_.size(); }
    int64_t Total() const { return total_; }

  private:
    struct Entry {
        const char* Key;
        uint32_t Length;
        uint64_t Hash;
        int64_t Count;
    };
    const char* Store(std::string_view value);
    void Rehash(size_t slots);

    Entry& Find(std::string_view value);

    std::vector<Entry> entries_;   // in order of first appearance
    std::vector<uint32_t> slots_;  // entry number + 1, 0 for a free slot; a power of two long
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;  // the unused rest of the last block
    size_t left_ = 0;
    int64_t total_ = 0;
};

// What is new: a sink that takes a run whose lines are a column's text after
// the line's time (RunInput::CountWithTimes, "SECONDS<TAB>VALUE") and keeps,
// per value, its first time and the lines at or after `since`. A value is new
// when its first time is at or after `since`; the lines before it only tell
// what was seen. Lines without a time are passed over.
class NewValuesSink : public RunSink {
  public:
    struct NewValue {
        std::string_view Value;
        CivilSeconds First = 0;
        int64_t Count = 0;  // its lines at or after since
    };

    explicit NewValuesSink(CivilSeconds since) : since_(since) {}

    SinkAnswer Lines(const LineBatch& batch) override;
    // One line's value and time.
    void Add(std::string_view value, CivilSeconds time);

    // The new values, most lines first, equal counts earliest first, then in
    // order of first appearance; at most `top` of them.
    std::vector<NewValue> Ranked(size_t top = SIZE_MAX) const;
    size_t Distinct() const { return first_.size(); }  // the values seen, new or not
    size_t New() const;
    int64_t LinesSince() const { return linesSince_; }  // of every value
    CivilSeconds Since() const { return since_; }

  private:
    CivilSeconds since_;
    ColumnCountSink values_;  // the values' bytes, and their place
    std::vector<CivilSeconds> first_;
    std::vector<int64_t> sinceCounts_;
    int64_t linesSince_ = 0;
};

}  // namespace tallyrook
