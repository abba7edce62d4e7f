/*
 * Makes a repeatable test result of `count` lines: a xorshift generator with a fixed seed picks
 * the fields, so equal counts give equal text on every run. Lines are formatted straight into a
 * segment's buffer while their start offsets are noted, and each filled segment is moved into the
 * shared result. A count of 0 gives a result with no segments.
 */
#pragma once
// Result lines like those a search over game-server logs keeps: timestamp,
// kind, player (Windows-1251), address and amount, tab-separated, about 59
// bytes each. Made straight into the engine's result segments.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/ResultLines.h"

namespace tallyrook::bench {

inline std::shared_ptr<ResultLines> GameLines(size_t count) {
    static const char* const kKinds[] = {"KILL", "LOGIN", "TRADE", "CHAT", "ITEM", "QUEST"};
    // Воин, Маг, Лучник, Жрец, Ведьма in Windows-1251
    static const char* const kPlayers[] = {"\xC2\xEE\xE8\xED", "\xCC\xE0\xE3",
                                           "\xCB\xF3\xF7\xED\xE8\xEA", "\xC6\xF0\xE5\xF6",
                                           "\xC2\xE5\xE4\xFC\xEC\xE0"};
    auto result = std::make_shared<ResultLines>();
    constexpr size_t kSegmentLines = 1 << 22;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (size_t done = 0; done < count;) {
        const size_t lines = std::min(kSegmentLines, count - done);
        ResultLines::Segment seg;
        // The longest line is 59 bytes, so 96 a line also holds the terminator snprintf adds,
        // which the next line overwrites. A full segment of 4,194,304 lines takes 402,653,184
        // bytes, so its offsets fit in 32 bits.
        seg.Bytes.reset(new char[lines * 96]);
        seg.Starts.reserve(lines);
        char* out = seg.Bytes.get();
        size_t pos = 0;
        for (size_t i = 0; i < lines; ++i) {
            const size_t n = done + i;
            const uint64_t r = next();
            seg.Starts.push_back(static_cast<uint32_t>(pos));
            const unsigned secs = static_cast<unsigned>(n / 4);
            pos += static_cast<size_t>(std::snprintf(
                out + pos, 96, "2024-05-%02u %02u:%02u:%02u\t%s\t%s_%05u\t10.%u.%u.%u\t%u\n",
                1 + secs / 86400 % 28, secs / 3600 % 24, secs / 60 % 60, secs % 60, kKinds[r % 6],
                kPlayers[(r >> 8) % 5], static_cast<unsigned>((r >> 16) % 100000),
                static_cast<unsigned>((r >> 24) % 256), static_cast<unsigned>((r >> 32) % 256),
                static_cast<unsigned>((r >> 40) % 256), static_cast<unsigned>((r >> 48) % 5000)));
        }
        seg.Size = pos;
        result->Append(std::move(seg));
        done += lines;
    }
    return result;
}

}  // namespace tallyrook::bench
