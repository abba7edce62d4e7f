#pragma once
// Counts by column: a sink that tallies the values of a run whose lines are
// one column's text each (RunInput::CountColumn), as the batches arrive.
// Memory grows with the distinct values, not with the lines: each value's
// bytes are kept once, in big blocks, and found again through a hash table.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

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

    std::vector<Entry> entries_;   // in order of first appearance
    std::vector<uint32_t> slots_;  // entry number + 1, 0 for a free slot; a power of two long
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;  // the unused rest of the last block
    size_t left_ = 0;
    int64_t total_ = 0;
};

}  // namespace tallyrook
