// The scan against a plainly written reference of the same rules, over many
// random files, block sizes, chunk sizes, thread counts and both caches; every
// test runs under each scan strategy and substring search (ScanPaths.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <thread>

#include "LineRules.h"
#include "ScanPaths.h"
#include "TestSupport.h"
#include "engine/ChunkScanner.h"
#include "engine/RequestLanguage.h"
#include "engine/SearchRun.h"
#include "engine/SortIndex.h"

namespace tallyrook {
namespace {

using test::NaiveLines;
using test::RecordingHost;
using test::SplitLines;
using test::TempFolder;

class ScanTest : public ::testing::TestWithParam<test::ScanPath> {
    test::ForcedScanPath forced_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(AllPaths, ScanTest, ::testing::ValuesIn(test::AllScanPaths()),
                         [](const auto& info) { return info.param.Name(); });

struct Expected {
    std::vector<std::string> Printed;
    std::vector<std::string> Keys;
    int64_t Kept = 0;
    int32_t MaxColumn = 0;
};

Expected Reference(const std::vector<std::string>& files, const std::string& search,
                   bool caseSensitive, char sep, ColumnMask columns, int sortColumn) {
    const SearchRequest request = ParseRequest(search, caseSensitive);
    Expected out;
    for (const std::string& bytes : files) {
        for (const std::string& text : NaiveLines(bytes)) {
            if (text.empty()) continue;
            std::string hay = text;
            if (!caseSensitive)
                for (char& c : hay)
                    c = AsciiLower(c);
            auto has = [&](const std::string& t) { return hay.find(t) != std::string::npos; };
            if (!request.MayTerms.empty() &&
                std::none_of(request.MayTerms.begin(), request.MayTerms.end(), has))
                continue;
            if (!std::all_of(request.MustTerms.begin(), request.MustTerms.end(), has)) continue;
            if (std::any_of(request.ExcludeTerms.begin(), request.ExcludeTerms.end(), has))
                continue;

            std::vector<std::string> cols(1);
            for (char c : text) {
                if (c == sep && sep != '\0')
                    cols.emplace_back(1, c);
                else
                    cols.back() += c;
            }
            std::string visible;
            for (size_t i = 0; i < cols.size() && i < 32; ++i)
                if ((columns >> i) & 1u) visible += cols[i];
            ++out.Kept;
            out.MaxColumn = std::max<int32_t>(out.MaxColumn, static_cast<int32_t>(cols.size()) - 1);
            if (visible.empty()) continue;
            out.Printed.push_back(visible);
            std::string key;
            if (sortColumn >= 0 && static_cast<size_t>(sortColumn) < cols.size())
                key = sortColumn == 0 ? cols[0] : cols[sortColumn].substr(1);
            out.Keys.push_back(key);
        }
    }
    return out;
}

std::string RandomFile(std::mt19937& rng) {
    static const char kAlphabet[] = "aabbAB\t\t  c\n\n\n\r";
    std::string s;
    const int lines = rng() % 60;
    for (int l = 0; l < lines; ++l) {
        int len = rng() % 30;
        if (rng() % 40 == 0) len = 4000 + rng() % 6000;  // beyond the 4096 cap
        for (int i = 0; i < len; ++i) {
            const unsigned r = rng() % 1000;
            if (r == 0)
                s += '\0';
            else if (r == 1 && rng() % 8 == 0)
                s += '\x1A';
            else
                s += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        }
        const unsigned end = rng() % 4;
        s += end == 0 ? "\r\n" : "\n";
    }
    if (rng() % 3 == 0) s += "tail without end";
    return s;
}

struct RunConfig {
    unsigned threads;
    uint64_t chunk;
    size_t block;
    uint8_t cache;
};

TEST_P(ScanTest, MatchesReferenceOnRandomFiles) {
    std::mt19937 rng(12345);
    // The last ones hold lists long enough to be searched for all at once.
    const char* searches[] = {"",
                              "a",
                              "ab",
                              "&ab",
                              "!b",
                              "a+B",
                              "&a&b!c",
                              "\"a\tb\"",
                              "Ab",
                              "ba!ab",
                              "abab",
                              "c+ \t",
                              "ab+ba+aa+bb+cc+Ab",
                              "b+aab+ab a+cc+ \tc+abba",
                              "!aa!bb!ab!ba!c",
                              "&a!bb!ab!ba!cc!AB"};
    // Tiny blocks reach the long-line path and every block edge; tiny chunks
    // put chunk edges inside lines, CR LF pairs and long lines.
    const RunConfig configs[] = {{1, 0, 0, 0},      {1, 0, 16, 1},   {2, 17, 16, 0},
                                 {3, 100, 64, 1},   {2, 23, 200, 0}, {1, 4096, 37, 1},
                                 {4, 5000, 5000, 0}};
    for (int round = 0; round < 8; ++round) {
        TempFolder dir;
        std::vector<std::string> contents;
        RunInput in;
        const int files = 1 + rng() % 4;
        for (int f = 0; f < files; ++f) {
            contents.push_back(RandomFile(rng));
            in.Files.push_back(dir.Write("f" + std::to_string(f) + ".log", contents.back()));
        }
        in.LastFileIndex = files - 1;
        in.TempDir = dir.Path();
        for (const char* search : searches) {
            in.SearchString = search;
            in.CaseSensitive = rng() % 2;
            in.Separator = rng() % 5 == 0 ? ' ' : '\t';
            in.Columns = rng() % 3 == 0 ? kAllColumns : static_cast<ColumnMask>(rng());
            const Expected want =
                Reference(contents, search, in.CaseSensitive, in.Separator, in.Columns, -1);
            for (const RunConfig& cfg : configs) {
                in.Threads = cfg.threads;
                in.ChunkSize = cfg.chunk;
                in.BlockSize = cfg.block;
                in.Cache = static_cast<CacheType>(cfg.cache);
                RecordingHost host;
                const RunOutcome got = RunOnTab(in, false, host);
                SCOPED_TRACE(::testing::Message()
                             << "round " << round << " search '" << search << "' threads "
                             << cfg.threads << " chunk " << cfg.chunk << " block " << cfg.block
                             << " cache " << int(cfg.cache));
                ASSERT_TRUE(got.Completed);
                ASSERT_EQ(got.LinesCounter, want.Kept);
                ASSERT_EQ(SplitLines(host.ViewText), want.Printed);
                if (!got.ColumnNamesChanged) {
                    ASSERT_EQ(got.MaxColumn, want.MaxColumn);
                }
            }
            // Counting alone takes its own shortcuts; it must count the same lines.
            in.CountOnly = true;
            for (const RunConfig& cfg : {configs[0], configs[2]}) {
                in.Threads = cfg.threads;
                in.ChunkSize = cfg.chunk;
                in.BlockSize = cfg.block;
                RecordingHost host;
                ASSERT_EQ(RunOnTab(in, false, host).LinesCounter, want.Kept)
                    << "count only, search '" << search << "'";
                EXPECT_TRUE(host.ViewText.empty());
            }
            in.CountOnly = false;
        }
        EXPECT_EQ(dir.Names().size(), static_cast<size_t>(files))
            << "a temporary file was left behind";
    }
}

TEST_P(ScanTest, SortedRunsMatchReferenceStableSort) {
    std::mt19937 rng(99);
    for (int round = 0; round < 10; ++round) {
        TempFolder dir;
        std::vector<std::string> contents{RandomFile(rng), RandomFile(rng)};
        RunInput in;
        in.Files = {dir.Write("a.log", contents[0]), dir.Write("b.log", contents[1])};
        in.LastFileIndex = 1;
        in.TempDir = dir.Path();
        in.SearchString = round % 2 ? "a" : "";
        in.CaseSensitive = false;
        in.SortColumn = rng() % 4;
        in.Order = static_cast<SortOrder>(rng() % 2);
        in.Columns = rng() % 2 ? kAllColumns : 0x5;
        const Expected want =
            Reference(contents, in.SearchString, false, '\t', in.Columns, in.SortColumn);
        std::vector<size_t> order(want.Printed.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int c = CompareSortKeys(want.Keys[a], want.Keys[b]);
            return in.Order == SortOrder::Descending ? c > 0 : c < 0;
        });
        std::vector<std::string> sorted;
        for (size_t i : order)
            sorted.push_back(want.Printed[i]);
        for (uint8_t cache : {0, 1}) {
            in.Cache = static_cast<CacheType>(cache);
            in.ChunkSize = 50;
            in.Threads = 2;
            RecordingHost host;
            const RunOutcome got = RunOnTab(in, false, host);
            ASSERT_TRUE(got.Completed);
            ASSERT_EQ(SplitLines(host.ViewText), sorted)
                << "round " << round << " cache " << int(cache);
        }
    }
}

TEST_P(ScanTest, LongLineWithoutEndIsReadOnceNotOncePerChunk) {
    // Every chunk inside a long line used to read on to that line's end, so a
    // file without line ends was read about once per chunk: quadratic.
    TempFolder dir;
    const std::string bytes = std::string(1 << 20, 'x') + "\nlast line\n";
    RunInput in;
    in.Files = {dir.Write("long.log", bytes)};
    in.LastFileIndex = 0;
    in.TempDir = dir.Path();
    in.Cache = CacheType::Memory;
    in.ChunkSize = 16 << 10;
    in.BlockSize = 4 << 10;
    for (unsigned threads : {1u, 2u}) {
        in.Threads = threads;
        RecordingHost host;
        const RunOutcome got = RunOnTab(in, false, host);
        EXPECT_EQ(host.ViewText, std::string(4096, 'x') + "\nlast line\n");
        // The chunk that owns the line reads all of it and every other chunk
        // its own stretch and a block more: about twice the file, not 32 times.
        EXPECT_LT(got.BytesRead, 3 * bytes.size()) << threads << " threads";
    }
}

TEST_P(ScanTest, LastLineWithoutEndPastTheListedSizeIsOneStillBeingWritten) {
    // A log grows while it is read: a last line without its line end that
    // runs past the size the file had when listed is half written.
    const std::string longTail(3000, 'y');  // gathered piecemeal with 1 KiB blocks
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t listed;
        std::string printed;
    };
    const Case cases[] = {
        {"ends at the listed size", "one\ntwo", 7, "one\ntwo\n"},
        {"grown, last line ended", "one\ntwo\nthree\n", 7, "one\ntwo\nthree\n"},
        {"grown, last line half written", "one\ntwo\nthr", 7, "one\ntwo\n"},
        {"grown inside the listed last line", "one\ntwo and m", 7, "one\n"},
        {"long line half written", "one\n" + longTail, 4, "one\n"},
        {"long line listed whole", "one\n" + longTail, 3004,
         "one\n" + std::string(3000, 'y') + "\n"},
        {"not known", "one\ntwo", UINT64_MAX, "one\ntwo\n"},
        // A byte 1A ends the file, and so the line, wherever it stands.
        {"grown, last line ended by 1A", "one\ntwo\nthree\x1A", 7, "one\ntwo\nthree\n"},
        {"long line ended by 1A", "one\n" + longTail + "\x1Az", 4, "one\n" + longTail + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.Write("grow.log", c.bytes);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        FdSource source(fd, true, c.listed);
        // Every line looked at (one pass finds line ends and 1A), or only the
        // lines holding a term (1A looked for in each block as it is read).
        const LineMatcher everyLine(ParseRequest("", true));
        const LineMatcher withTerm(ParseRequest("+o+y+e", true));
        for (const LineMatcher* matcher : {&everyLine, &withTerm}) {
            ScanSettings settings;
            settings.Matcher = matcher;
            ChunkOutput out;
            ChunkScanner scanner(1024);
            EXPECT_TRUE(scanner.Scan(source, 0, UINT64_MAX, settings, out, nullptr, nullptr));
            EXPECT_EQ(std::string(out.Text.data(), out.Text.size()), c.printed)
                << (matcher == &everyLine ? "every line" : "with a term");
        }
    }
}

TEST_P(ScanTest, StreamGivesTheLinesTheRulesGive) {
    // A stream (no size, no positioned reads) read through a pipe, so reads
    // come back short and lines cross them, at small blocks: the same lines as
    // the plain reading of the rules, its last line whole without its LF.
    const std::string longLine(5000, 'z');
    const std::string files[] = {
        "one\r\ntwo\nthree", "a\rb\r\n\0c\n\nlast", "one\n" + longLine + "\ntwo\n",
        "one\n" + longLine,  "one\ntwo\x1Athree\n", std::string(),
    };
    for (const std::string& bytes : files) {
        for (size_t block : {16, 1024}) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            std::thread writer([&] {
                // Small writes make the reader see pieces of lines.
                for (size_t at = 0; at < bytes.size(); at += 7)
                    (void)!::write(fds[1], bytes.data() + at,
                                   std::min<size_t>(7, bytes.size() - at));
                ::close(fds[1]);
            });
            FdSource source(fds[0], false, 0);
            ScanSettings settings;
            ChunkOutput out;
            ChunkScanner scanner(block);
            EXPECT_TRUE(scanner.Scan(source, 0, UINT64_MAX, settings, out, nullptr, nullptr));
            writer.join();
            std::string want;
            for (const std::string& line : test::NaiveLines(bytes))
                if (!line.empty()) want += line + "\n";
            EXPECT_EQ(std::string(out.Text.data(), out.Text.size()), want)
                << "block " << block << " file " << bytes.substr(0, 20);
        }
    }
}

}  // namespace
}  // namespace tallyrook

namespace tallyrook {
namespace {

// Lines where the term's bytes stand but its text does not hold it, or holds
// it only once the bytes needing care are dropped, with one-term requests
// (where finding the term in a clean line decides the match) and others.
TEST_P(ScanTest, TermFoundInTheBytesMatchesOnlyWhatTheLineTextHolds) {
    struct Case {
        std::string bytes, search, want;
    };
    const std::string pad(4094, 'x');
    const Case cases[] = {
        {pad + "Ann\nAnn\n", "Ann", "Ann\n"},  // past the 4096-byte cap
        {pad + "Ann\nAnn\n", "&Ann", "Ann\n"},
        {pad + "An\nAnn\n", "Ann!zz", "Ann\n"},
        {"a\rb Ann\n", "Ann", "ab Ann\n"},  // lone CR dropped
        {"An\rn x\r\n", "Ann", "Ann x\n"},  // a lone CR inside the term
        {std::string("Ann\0 x\nx\0Ann\nAnn\n", 16), "Ann",
         "Ann\nAnn\n"},                               // a zero byte ends the text
        {"y Ann\nAn\x1An\nAnn\n", "Ann", "y Ann\n"},  // 1A ends the file
        {"y\x1A Ann\nAnn\n", "Ann", ""},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        RunInput in;
        in.Files = {dir.Write("f.log", c.bytes)};
        in.LastFileIndex = 0;
        in.TempDir = dir.Path();
        in.Cache = CacheType::Memory;
        in.SearchString = c.search;
        RecordingHost host;
        RunOnTab(in, false, host);
        EXPECT_EQ(host.ViewText, c.want) << c.search << " in case " << (&c - cases);
    }
}

}  // namespace
}  // namespace tallyrook

namespace tallyrook {
namespace {

TEST_P(ScanTest, StreamWhoseTextOutgrowsTheOutputStopsWithItsLinesSoFarKept) {
    // A stream is scanned whole by one scan; its 32-bit line starts must
    // never wrap. Here the room is 100 bytes: nine 10-byte lines fit.
    TempFolder dir;
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += "line " + std::to_string(1000 + i) + "\n";
    const std::string path = dir.Write("s.log", bytes);
    for (const char* search : {"", "line"}) {
        const SearchRequest request = ParseRequest(search, true);
        const LineMatcher matcher(request);
        ScanSettings settings;
        settings.Matcher = &matcher;
        settings.MaxOutputBytes = 100;
        FdSource source(::open(path.c_str(), O_RDONLY | O_CLOEXEC), false, 0);
        ChunkScanner scanner(64);
        ChunkOutput out;
        EXPECT_FALSE(scanner.Scan(source, 0, UINT64_MAX, settings, out, nullptr, nullptr));
        EXPECT_EQ(out.Failure.Error, EFBIG);
        EXPECT_EQ(std::string(out.Text.data(), out.Text.size()), bytes.substr(0, 90)) << search;
        EXPECT_EQ(out.Kept, 9);
    }
}

}  // namespace
}  // namespace tallyrook
