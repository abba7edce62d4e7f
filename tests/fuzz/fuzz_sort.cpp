// The sort: the result is a permutation of the input, ordered by the key rule,
// with equal keys in scan order; alone on random keys (as text and as
// numbers), and inside a whole run (keys gathered chunk by chunk, memory and
// disk cache).
//
// Input: a knobs byte (bit 0 descending, bit 1 disk cache, bits 2-3 threads,
// bits 4-7 chunk size), then the keys, one a line.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../core/SortReference.h"
#include "../core/TestSupport.h"
#include "FuzzSupport.h"
#include "engine/NumericKey.h"
#include "engine/SearchRun.h"
#include "engine/SortIndex.h"
#include "state/TabRun.h"

using namespace tallyrook;
using namespace tallyrook::fuzz;

namespace {

// Byte by byte as unsigned values with a..z taken as A..Z; a key that is a
// beginning of the other is the smaller.
int NaiveCompare(const std::string& a, const std::string& b) {
    auto up = [](char c) -> unsigned {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 'a' && u <= 'z' ? u - 32 : u;
    };
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Sign(int x) {
    return (x > 0) - (x < 0);
}

// Checks that `order` lists every index once, in key order, ties in index order.
void CheckOrder(const std::vector<std::string>& keys, const std::vector<uint32_t>& order,
                bool descending, const std::string& where) {
    FUZZ_CHECK(order.size() == keys.size(), where);
    std::vector<bool> seen(keys.size());
    for (uint32_t i : order) {
        FUZZ_CHECK(i < keys.size() && !seen[i], where + "\nnot a permutation");
        seen[i] = true;
    }
    for (size_t p = 1; p < order.size(); ++p) {
        const std::string& a = keys[order[p - 1]];
        const std::string& b = keys[order[p]];
        const int c = NaiveCompare(a, b) * (descending ? -1 : 1);
        FUZZ_CHECK(c < 0 || (c == 0 && order[p - 1] < order[p]),
                   where + "\nout of order at " + std::to_string(p) + ": " + Show(a) + " before " +
                       Show(b));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    static test::TempFolder tempDir;
    if (size < 1) return 0;
    const bool descending = data[0] & 1;
    // Keys hold no zero byte: a line's text ends at its first one.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::replace(text.begin(), text.end(), '\0', '0');
    std::vector<std::string> keys = SplitLines(text);
    if (!text.empty() && text.back() == '\n') keys.push_back("");
    const std::string where = std::string("keys ") + Show(text) + (descending ? " descending" : "");

    // Comparison of two keys, in both argument orders.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        FUZZ_CHECK(
            Sign(CompareSortKeys(keys[i], keys[i + 1])) == NaiveCompare(keys[i], keys[i + 1]),
            where + "\ncomparing " + Show(keys[i]) + " and " + Show(keys[i + 1]));
        FUZZ_CHECK(
            Sign(CompareSortKeys(keys[i + 1], keys[i])) == NaiveCompare(keys[i + 1], keys[i]),
            where);
    }

    // The sort alone, on keys stored as the scanner stores them (capitals).
    std::vector<std::string> folded;
    CheckOrder(keys, test::SortedOrder(keys, descending, folded), descending, where);

    // The sort of the same keys read as numbers: numbers first in either
    // direction, each group in its own order, equal keys in scan order.
    SortKeys numeric(true);
    for (const std::string& k : keys)
        numeric.Add(k);
    const HugeArray<uint32_t> byNumber = numeric.TakeOrder(descending, 1 + (data[0] >> 2) % 2);
    FUZZ_CHECK(byNumber.size() == keys.size(), where + " (numbers)");
    std::vector<bool> placed(keys.size());
    for (size_t p = 0; p < byNumber.size(); ++p) {
        FUZZ_CHECK(byNumber[p] < keys.size() && !placed[byNumber[p]], where + " (numbers)");
        placed[byNumber[p]] = true;
        if (p == 0) continue;
        const std::string& a = keys[byNumber[p - 1]];
        const std::string& b = keys[byNumber[p]];
        const bool an = ParseNumericKey(a).IsNumber, bn = ParseNumericKey(b).IsNumber;
        const int c =
            an != bn ? (an ? -1 : 1) : Sign(CompareNumericKeys(a, b)) * (descending ? -1 : 1);
        FUZZ_CHECK(c < 0 || (c == 0 && byNumber[p - 1] < byNumber[p]),
                   where + " (numbers)\nout of order at " + std::to_string(p) + ": " + Show(a) +
                       " before " + Show(b));
    }

    // A whole sorted run over the lines "key<TAB>number": the keys lose their
    // CRs and 1A bytes and end at their first tab.
    std::string log;
    std::vector<std::string> lineKeys;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string k = keys[i];
        k.erase(std::remove_if(k.begin(), k.end(), [](char c) { return c == '\r' || c == '\x1A'; }),
                k.end());
        k = k.substr(0, std::min(k.find('\t'), size_t{4000}));  // the number stays inside the line
        lineKeys.push_back(k);
        log += k + "\t" + std::to_string(i) + "\n";
    }
    // A log that starts as gzip or zstd data does is read decompressed:
    // fuzz_compressed's part.
    if (ReadAsCompressed(log)) return 0;
    file.Set(log);
    RunInput in;
    in.Files = {file.Path()};
    in.LastFileIndex = 0;
    in.TempDir = tempDir.Path();
    in.SortColumn = 0;
    in.Order = static_cast<SortOrder>(descending ? 1 : 0);
    in.Cache = static_cast<CacheType>((data[0] >> 1) & 1);
    in.Threads = 1 + ((data[0] >> 2) & 3) % 3;
    in.ChunkSize = std::max<uint64_t>(1 + (data[0] >> 4) * 7, log.size() / 48 + 1);
    in.BlockSize = 16 + (data[0] >> 4) * 5;
    test::RecordingHost host;
    const RunOutcome got = RunOnTab(in, false, host);
    FUZZ_CHECK(got.Completed && host.Errors.empty(), where);
    std::vector<uint32_t> runOrder;
    for (const std::string& line : SplitLines(host.ViewText)) {
        const size_t tab = line.rfind('\t');
        FUZZ_CHECK(tab != std::string::npos, where + "\nprinted " + Show(line));
        runOrder.push_back(static_cast<uint32_t>(std::stoul(line.substr(tab + 1))));
    }
    CheckOrder(lineKeys, runOrder, descending, where + " (whole run)");
    FUZZ_CHECK(tempDir.Names().empty(), where + "\na temporary file was left behind");
    return 0;
}
