#include "base/BlockArena.h"
#include "base/HugeArray.h"

#include <sys/mman.h>

#include <algorithm>

namespace tallyrook {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMaxBlock = size_t{64} << 20;
// Below this a block is not worth a mapping of its own.
constexpr size_t kMapThreshold = size_t{1} << 20;

}  // namespace

std::shared_ptr<char[]> AllocateBlock(size_t bytes) {
    if (bytes < kMapThreshold) return std::shared_ptr<char[]>(new char[bytes ? bytes : 1]);
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more, so that the block can start on a huge-page boundary.
    const size_t mapped = length + kHugePage;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return std::shared_ptr<char[]>(new char[bytes]);
    char* raw = static_cast<char*>(map);
    char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) &
                                          ~(uintptr_t{kHugePage} - 1));
    // Unmap the unaligned head and the unused tail.
    if (start > raw) ::munmap(raw, static_cast<size_t>(start - raw));
    char* end = start + length;
    if (raw + mapped > end) ::munmap(end, static_cast<size_t>(raw + mapped - end));
    ::madvise(start, length, MADV_HUGEPAGE);  // a hint: without it the block still works
    return std::shared_ptr<char[]>(start, [length](char* p) { ::munmap(p, length); });
}

void* MapHugeMemory(size_t bytes) {
    void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    ::madvise(map, bytes, MADV_HUGEPAGE);  // a hint: without it the memory still works
    return map;
}

void* RemapHugeMemory(void* p, size_t oldBytes, size_t newBytes) {
    void* map = ::mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (map == MAP_FAILED) return nullptr;
    ::madvise(map, newBytes, MADV_HUGEPAGE);
    return map;
}

void UnmapHugeMemory(void* p, size_t bytes) {
    ::munmap(p, bytes);
}

std::shared_ptr<char[]> BlockArena::Take(size_t bytes) {
    if (!block_ || size_ - used_ < bytes) {
        size_ = std::max(next_, bytes);
        block_ = AllocateBlock(size_);
        used_ = 0;
        next_ = std::min(next_ * 2, kMaxBlock);
    }
    std::shared_ptr<char[]> piece(block_, block_.get() + used_);
    used_ += bytes;
    return piece;
}

}  // namespace tallyrook
