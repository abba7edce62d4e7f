// Pieces of the block arena: each one writable over its whole length, none
// overlapping another, each outliving the arena and the other pieces.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/BlockArena.h"
#include "base/HugeArray.h"

namespace tallyrook {
namespace {

TEST(BlockArena, PiecesAreDisjointAndOutliveTheArena) {
    // Small pieces, one bigger than any block, and empty ones, mixed.
    const std::vector<size_t> sizes = {0,          1, 4096, (1u << 20) + 3, 100,
                                       200u << 20, 0, 7,    3u << 20,       1};
    std::vector<std::shared_ptr<char[]>> pieces;
    {
        BlockArena arena;
        for (size_t i = 0; i < sizes.size(); ++i) {
            pieces.push_back(arena.Take(sizes[i]));
            ASSERT_NE(pieces.back(), nullptr);
            std::memset(pieces.back().get(), static_cast<int>('a' + i), sizes[i]);
        }
    }
    // Every piece still holds its own fill: no later piece wrote over it.
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] == 0) continue;
        const char* p = pieces[i].get();
        for (size_t at : {size_t{0}, sizes[i] / 2, sizes[i] - 1})
            ASSERT_EQ(p[at], static_cast<char>('a' + i)) << i << " at " << at;
    }
    // Dropping pieces in any order frees their blocks only with the last one.
    pieces.erase(pieces.begin() + 1);
    EXPECT_EQ(pieces[1].get()[0], static_cast<char>('a' + 2));
}

TEST(BlockArena, BigBlockIsWritableToItsEnd) {
    for (size_t bytes : {size_t{1} << 20, (size_t{5} << 20) + 1, size_t{64} << 20}) {
        std::shared_ptr<char[]> block = AllocateBlock(bytes);
        block[0] = 1;
        block[bytes - 1] = 2;
        EXPECT_EQ(block[bytes - 1], 2) << bytes;
    }
}

TEST(HugeArray, GrowsByRemappingAndKeepsEveryValue) {
    // Past several doublings (the first mapping is 2 MiB): each remap must
    // carry the values already held.
    HugeArray<uint64_t> a;
    const size_t n = (size_t{9} << 20) / sizeof(uint64_t) + 3;
    for (size_t i = 0; i < n; ++i)
        a.push_back(i * 2654435761u);
    ASSERT_EQ(a.size(), n);
    for (size_t i = 0; i < n; i += 4099)
        ASSERT_EQ(a[i], i * 2654435761u) << i;
    EXPECT_EQ(a[n - 1], (n - 1) * 2654435761u);

    HugeArray<uint64_t> b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.size(), n);
    EXPECT_EQ(b[n - 1], (n - 1) * 2654435761u);
    a = std::move(b);
    a.resize(3);
    a.push_back(7);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[2], uint64_t{2} * 2654435761u);
    EXPECT_EQ(a[3], 7u);
}

TEST(HugeArray, RecastKeepsTheBytesAndGivesBackTheRest) {
    // 16-byte values read as 4-byte ones: the first quarter of a big array
    // written over in place, the rest of the mapping given back.
    HugeArray<uint64_t> a;
    const size_t n = (size_t{5} << 20) / sizeof(uint64_t);
    for (size_t i = 0; i < n; ++i)
        a.push_back(i);
    HugeArray<uint32_t> b = std::move(a).Recast<uint32_t>(n / 4);
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(b.size(), n / 4);
    for (size_t i = 0; i < n / 4; i += 1021)
        ASSERT_EQ(b[i], (i % 2) ? 0u : i / 2) << i;  // little-endian halves of 0, 1, 2 ...
    // It still grows like any other.
    for (size_t i = 0; i < n; ++i)
        b.push_back(static_cast<uint32_t>(i));
    EXPECT_EQ(b[n / 4 + n - 1], n - 1);
    EXPECT_EQ(b[1022], 511u);  // what was there before the growth stays
    // Too many values for the memory is refused, and nothing empty breaks.
    HugeArray<uint64_t> small(4);
    EXPECT_THROW((void)std::move(small).Recast<uint64_t>(size_t{1} << 40), std::bad_alloc);
    EXPECT_TRUE((HugeArray<uint64_t>().Recast<uint32_t>(0)).empty());
}

}  // namespace
}  // namespace tallyrook
