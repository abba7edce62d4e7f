#pragma once
// Memory for results of many megabytes. On these machines most of the cost
// of fresh memory is its page faults; blocks backed by 2 MiB pages take a
// fraction of them, so big results are copied into such blocks.

#include <cstddef>
#include <memory>

namespace tallyrook {

// A block of `bytes`, uninitialised: 2 MiB pages when the kernel grants them
// (anonymous mapping with a huge-page hint), else ordinary memory.
std::shared_ptr<char[]> AllocateBlock(size_t bytes);

// Hands out consecutive pieces of big blocks. Each piece keeps its block
// alive; a block goes when its last piece does.
class BlockArena {
  public:
    // Room for `bytes` bytes; the pointer owns the piece.
    std::shared_ptr<char[]> Take(size_t bytes);

  private:
    std::shared_ptr<char[]> block_;
    size_t size_ = 0;
    size_t used_ = 0;
    size_t next_ = size_t{2} << 20;  // blocks double up to a cap
};

}  // namespace tallyrook
