// Compressed logs (gzip, zstd, bzip2, xz, lz4) and standard input: the same lines as the
// plain originals, whichever way they are run; damaged data named with what
// was read before the damage kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "Compress.h"
#include "TestSupport.h"
#include "base/CodePages.h"
#include "engine/SearchRun.h"
#include "sources/Decompressor.h"
#include "sources/SampleLine.h"
#include "state/TabRun.h"

namespace tallyrook {
namespace {

using test::Bzip2;
using test::CliRun;
using test::Gzip;
using test::Lz4;
using test::Lz4Legacy;
using test::Lzma;
using test::RecordingHost;
using test::RunCli;
using test::TempFolder;
using test::Xz;
using test::Zstd;
using test::ZstdSkippable;
using test::ZstdWithWindow;

// `count` lines of game-log kinds, with the edges the line rules care about:
// CR LF ends, an empty line, a line past the 4096-byte cap, a zero byte.
std::string GameLines(int first, int count) {
    static const char* const kinds[] = {"ITEM", "COIN", "KILL", "CHAT"};
    static const char* const names[] = {"Ann", "Bob", "ann", "Cid"};
    std::string lines;
    for (int i = first; i < first + count; ++i) {
        lines += "2026-01-01 10:" + std::to_string(i % 60) + "\t" + kinds[i % 4] +
                 "\tname:" + names[i % 7 % 4] + "\t" + (i % 3 ? "drop" : "pick") + " " +
                 std::to_string(i);
        if (i % 97 == 5) lines += "\t" + std::string(5000, 'x');
        if (i % 89 == 7) lines += std::string("\0zero", 5);
        lines += i % 2 ? "\r\n" : "\n";
        if (i % 50 == 0) lines += "\n";
    }
    return lines;
}

// Two folders of the same logs: plain, and mixed (plain and the five
// compressed kinds), whose names sort alike.
struct Folders {
    TempFolder plain, mixed;
    std::vector<std::string> texts;
    const std::vector<std::string> plainNames = {"a.log", "b.log", "c.log",
                                                 "d.log", "e.log", "f.log"};
    const std::vector<std::string> mixedNames = {"a.log",     "b.log.gz", "c.log.zst",
                                                 "d.log.bz2", "e.log.xz", "f.log.lz4"};
    uint64_t mixedBytes = 0;  // the sizes of the mixed folder's files
    Folders() {
        texts = {GameLines(0, 900),     GameLines(900, 1500), GameLines(2400, 40),
                 GameLines(2440, 1200), GameLines(3640, 700), GameLines(4340, 1300)};
        const std::string files[] = {texts[0],        Gzip(texts[1]), Zstd(texts[2]),
                                     Bzip2(texts[3]), Xz(texts[4]),   Lz4(texts[5])};
        for (size_t i = 0; i < texts.size(); ++i) {
            plain.Write(plainNames[i], texts[i]);
            mixed.Write(mixedNames[i], files[i]);
            mixedBytes += files[i].size();
        }
    }
};

RunInput InputFor(const std::string& dir, const std::vector<std::string>& names,
                  const TempFolder& temp) {
    RunInput in;
    for (const std::string& n : names)
        in.Files.push_back(dir + "/" + n);
    in.LastFileIndex = static_cast<int32_t>(in.Files.size()) - 1;
    in.TempDir = temp.Path();
    return in;
}

TEST(CompressedLogTest, SameResultsAsThePlainOriginalsThroughTheEngine) {
    Folders f;
    TempFolder temp;
    const struct {
        const char* search;
        uint8_t sortColumn;
        uint64_t chunk;  // small: the compressed files are looked into and read whole
    } cases[] = {
        {"", kNoSort, 0},
        {"ITEM&Ann!drop", kNoSort, 16 << 10},
        {"+COIN+KILL", 2, 16 << 10},
        {"pick", 3, 0},
    };
    for (const auto& c : cases) {
        for (CacheType cache : {CacheType::Memory, CacheType::Disk}) {
            for (unsigned threads : {1u, 2u}) {
                const std::string what = std::string(c.search) + " cache " +
                                         std::to_string(static_cast<int>(cache)) + " threads " +
                                         std::to_string(threads);
                RecordingHost hosts[2];
                RunOutcome outs[2];
                const std::string dirs[2] = {f.plain.Path(), f.mixed.Path()};
                const std::vector<std::string> names[2] = {f.plainNames, f.mixedNames};
                for (int k = 0; k < 2; ++k) {
                    RunInput in = InputFor(dirs[k], names[k], temp);
                    in.SearchString = c.search;
                    in.SortColumn = c.sortColumn;
                    in.Order = c.sortColumn == kNoSort ? SortOrder::None : SortOrder::Descending;
                    in.Cache = cache;
                    in.Threads = threads;
                    in.ChunkSize = c.chunk;
                    outs[k] = RunOnTab(in, false, hosts[k]);
                }
                EXPECT_TRUE(outs[1].Completed) << what;
                EXPECT_TRUE(hosts[1].Errors.empty()) << what << ": " << hosts[1].Errors[0];
                EXPECT_GT(outs[1].LinesCounter, 0) << what;
                EXPECT_EQ(outs[1].LinesCounter, outs[0].LinesCounter) << what;
                EXPECT_EQ(hosts[1].ViewText, hosts[0].ViewText) << what;
                EXPECT_EQ(hosts[1].Summary, hosts[0].Summary) << what;
                // Progress is told in the files' own bytes: all of them at the
                // end (small chunks read past their ends: no measure then).
                if (c.chunk == 0) {
                    EXPECT_EQ(hosts[1].LastProgress, hosts[1].ProgressTotal) << what;
                }
                EXPECT_EQ(hosts[1].ProgressTotal, f.mixedBytes) << what;
            }
        }
    }
}

TEST(CompressedLogTest, SameOutputAsThePlainOriginalsThroughTheCommandLine) {
    Folders f;
    const std::vector<std::vector<std::string>> options = {
        {"ITEM!pick"},
        {"-i", "ann", "--columns", "0,2"},
        {"", "--sort", "4:desc", "--cache", "memory"},
        {"COIN", "--sort", "1", "--cache", "disk"},
        {"--count", "Ann"},
    };
    for (const auto& o : options) {
        for (const char* threads : {"1", "2"}) {
            std::vector<std::string> args = o;
            args.insert(args.end(), {"--threads", threads});
            std::vector<std::string> plainArgs = args, mixedArgs = args;
            plainArgs.push_back(f.plain.Path());
            mixedArgs.push_back(f.mixed.Path());
            const CliRun plain = RunCli(plainArgs), mixed = RunCli(mixedArgs);
            const std::string what = o[0] + " threads " + threads;
            EXPECT_EQ(mixed.status, 0) << what << "\n" << mixed.err;
            EXPECT_EQ(mixed.out.substr(0, mixed.out.find(f.mixed.Path())),
                      plain.out.substr(0, plain.out.find(f.plain.Path())))
                << what;
            EXPECT_EQ(mixed.err.find("Cannot"), std::string::npos) << mixed.err;
            // The listing counts a compressed file as the one file it is.
            if (o[0] != "--count") {
                EXPECT_NE(mixed.err.find(f.mixed.Path() + " (6files)"), std::string::npos)
                    << mixed.err;
            }
        }
    }
    // One file: the summary names it as it is.
    const CliRun one = RunCli({"--count", "", f.mixed.Path() + "/b.log.gz"});
    EXPECT_NE(one.out.find(" Lines in b.log.gz found"), std::string::npos) << one.out;
}

TEST(CompressedLogTest, EveryMemberStreamAndFrameIsRead) {
    TempFolder dir;
    const std::string a = GameLines(0, 300), b = GameLines(300, 5), c = GameLines(305, 200);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // `cat a.gz b.gz c.gz`, with an empty member among them.
        {"members.gz", Gzip(a) + Gzip("") + Gzip(b, 1) + Gzip(c, 9)},
        // Zero bytes after the last member are padding.
        {"padded.gz", Gzip(a) + Gzip(b + c) + std::string(700, '\0')},
        {"frames.zst", Zstd(a) + Zstd("") + Zstd(b, 1) + Zstd(c, 19)},
        // `cat a.bz2 b.bz2 c.bz2`; pbzip2 writes one stream per block too.
        {"streams.bz2", Bzip2(a) + Bzip2("") + Bzip2(b, 1) + Bzip2(c, 5)},
        // Stream padding (zero bytes in fours) may follow any xz stream.
        {"streams.xz",
         Xz(a) + std::string(8, '\0') + Xz("") + Xz(b, 0) + Xz(c, 9) + std::string(4, '\0')},
        {"frames.lz4", Lz4(a) + Lz4("") + Lz4(b, true) + Lz4(c)},
        {"one.lzma", Lzma(a + b + c)},
        // lz4 -l files joined: a magic where the next block's size would be.
        {"legacy.lz4", Lz4Legacy(a, 1000) + Lz4Legacy(b) + Lz4Legacy(c, 7)},
    };
    for (const auto& c2 : cases) {
        const std::string path = dir.Write(c2.name, c2.bytes);
        const CliRun run = RunCli({"", path});
        EXPECT_EQ(run.status, 0) << c2.name << "\n" << run.err;
        const CliRun plain = RunCli({"", dir.Write("plain.log", a + b + c)});
        EXPECT_EQ(run.out, plain.out) << c2.name;
        // The window reads the sample line through the decompressor too.
        std::string sample;
        Problem problem;
        EXPECT_EQ(ReadSampleLine(path, 1, sample, problem), FileStatus::Found) << c2.name;
        const std::string second = GameLines(1, 1);
        EXPECT_EQ(sample, second.substr(0, second.size() - 2)) << c2.name;
    }
}

// An input that hands out its bytes a few at a time, as a pipe may.
class TrickleSource final : public ByteSource {
  public:
    TrickleSource(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
    bool Positioned() const override { return false; }
    uint64_t ListedSize() const override { return kUnknownSize; }
    ssize_t ReadAt(char*, size_t, uint64_t) override { return -1; }
    uint64_t SizeNow() const override { return kUnknownSize; }
    ssize_t Read(char* buf, size_t n) override {
        const size_t k = std::min({n, step_ + at_ % 3, bytes_.size() - at_});
        std::memcpy(buf, bytes_.data() + at_, k);
        at_ += k;
        return static_cast<ssize_t>(k);
    }

  private:
    std::string bytes_;
    size_t step_;
    size_t at_ = 0;
};

// Every edge of input and output reads against member and frame ends: the
// decoder may step back over bytes it read ahead, which came with an
// earlier read.
TEST(CompressedLogTest, AnyReadSizesGiveTheWholeData) {
    const std::string a = GameLines(0, 40), b = GameLines(40, 3), c = GameLines(43, 30);
    const struct {
        const char* what;
        Compression kind;
        std::string data;
    } cases[] = {
        {"gzip", Compression::Gzip, Gzip(a) + Gzip(b, 1) + Gzip("") + Gzip(c, 9)},
        {"zstd", Compression::Zstd, Zstd(a) + Zstd(b, 1) + Zstd("") + Zstd(c, 19)},
        {"bzip2", Compression::Bzip2, Bzip2(a) + Bzip2(b, 1) + Bzip2("") + Bzip2(c)},
        {"xz", Compression::Xz, Xz(a) + Xz(b, 0) + std::string(4, '\0') + Xz("") + Xz(c)},
        {"lz4", Compression::Lz4, Lz4(a) + Lz4(b, true) + Lz4("") + Lz4(c)},
        {"lzma", Compression::Lzma, Lzma(a + b + c, 1)},
        {"legacy lz4", Compression::Lz4Legacy, Lz4Legacy(a + b, 333) + Lz4Legacy(c)},
        {"lz4 after skippable frames", Compression::SkippableFrames,
         ZstdSkippable("ab") + ZstdSkippable("") + Lz4(a) + ZstdSkippable("c") + Lz4(b + c)},
        {"zstd after skippable frames", Compression::SkippableFrames,
         ZstdSkippable("abc", 7) + Zstd(a + b) + ZstdSkippable("") + Zstd(c)},
    };
    for (const auto& c2 : cases) {
        for (size_t in = 1; in <= 24; in += 1) {
            for (size_t out : {1, 7, 16, 100, 4096}) {
                auto source =
                    MakeDecompressor(c2.kind, std::make_unique<TrickleSource>(c2.data, in));
                std::string got(4096, '\0'), all;
                uint64_t pos = 0;
                ssize_t n;
                while ((n = source->ReadNext(got.data(), out, pos)) > 0)
                    all.append(got.data(), static_cast<size_t>(n));
                ASSERT_EQ(n, 0) << c2.what << " in " << in << " out " << out << ": "
                                << Describe({ProblemKind::Read, "x", errno});
                ASSERT_EQ(all, a + b + c) << c2.what << " in " << in << " out " << out;
            }
        }
    }
}

// Lines of `text` as the search prints them with every column (no cap on the
// long lines is met here: the parts used have none).
std::string Printed(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch != '\r') out += ch;
    return out;
}

TEST(CompressedLogTest, DamagedDataIsNamedAndTheRunGoesOn) {
    const std::string good = "1\tITEM\tgood one\n2\tITEM\tgood two\n";
    const std::string lost = "3\tITEM\tlost\n";
    // Many zstd blocks (128 KiB each): half of the data holds whole ones.
    const std::string big = GameLines(0, 12000);
    std::string badMethod = Gzip(lost);
    badMethod[2] = 7;  // a compression method gzip does not know
    std::string badCheck = Gzip(lost);
    badCheck[badCheck.size() - 6] ^= 0x55;  // the trailer's check value
    std::string badFrame = Zstd(lost);
    badFrame[4] = static_cast<char>(badFrame[4] | 0x08);  // a reserved bit of the frame header
    // A frame with a window descriptor (byte 5): one that names dictionary 42
    // (the dictionary flag of the header, the id's byte after the window
    // descriptor), one that asks for a 4 GiB window.
    const std::string windowed = ZstdWithWindow(lost, 20);
    std::string dictionary = windowed.substr(0, 6) + '\x2A' + windowed.substr(6);
    dictionary[4] = static_cast<char>(dictionary[4] | 0x01);
    std::string wide = windowed;
    wide[5] = static_cast<char>((32 - 10) << 3);
    const std::string cutGzip = Gzip(big), cutZstd = Zstd(big);
    // bzip2 blocks of 100 kB and lz4 blocks of 64 KiB: half of the data holds
    // whole ones; xz hands out what it decodes as it goes.
    const std::string cutBzip2 = Bzip2(big, 1), cutXz = Xz(big), cutLz4 = Lz4(big),
                      cutLegacy = Lz4Legacy(big, 64 << 10), cutLzma = Lzma(big);
    // .lzma data whose first byte of the range coder is not zero.
    const std::string badLzma = Lzma("").substr(0, 13) + std::string(20, '\xFF');
    // .lzma data whose header claims a dictionary of 4 GiB less 64 KiB
    // (bytes 1-4, little-endian).
    std::string hugeLzma = Lzma(lost);
    hugeLzma.replace(1, 4, std::string("\x00\x00\xFF\xFF", 4));
    // A legacy lz4 block whose size is more than any block may take.
    const std::string tooBig = std::string("\xFF\xFF\xFF\x00", 4) + "xxxx";
    // A check value: the bzip2 block's CRC after the stream header and block
    // magic (bytes 10-13), verified once the block's bytes were handed out;
    // the lz4 frame's content checksum (its last 4 bytes).
    std::string badBlock = Bzip2(lost);
    badBlock[10] ^= 0x55;
    std::string badContent = Lz4(lost);
    badContent[badContent.size() - 2] ^= 0x55;
    // The xz stream header's flags name a check that does not exist, and
    // their CRC32 no longer matches.
    std::string badHeader = Xz(lost);
    badHeader[7] = 0x0F;
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
        std::string keptPart;  // what must be printed (cut data: a part of `big` at least this)
        bool cut;
    } cases[] = {
        {"method.gz", Gzip(good) + badMethod, "corrupt gzip data", good, false},
        {"check.gz", Gzip(good) + badCheck, "corrupt gzip data", good + lost, false},
        {"garbage.gz", Gzip(good) + "not gzip", "corrupt gzip data", good, false},
        {"frame.zst", Zstd(good) + badFrame, "corrupt zstd data", good, false},
        {"dictionary.zst", Zstd(good) + dictionary,
         "zstd data made with a dictionary, which cannot be read without it", good, false},
        {"wide.zst", Zstd(good) + wide, "zstd data whose window is larger than 2 GiB", good, false},
        {"block.bz2", Bzip2(good) + badBlock, "corrupt bzip2 data", good + lost, false},
        {"garbage.bz2", Bzip2(good) + "not bzip2", "corrupt bzip2 data", good, false},
        {"header.xz", Xz(good) + badHeader, "corrupt xz data", good, false},
        {"garbage.xz", Xz(good) + "not xz data but text", "corrupt xz data", good, false},
        // The frame's last bytes come with its checksum: not told once it fails.
        {"content.lz4", Lz4(good) + badContent, "corrupt lz4 data", good, false},
        {"garbage.lz4", Lz4(good) + "not lz4", "corrupt lz4 data", good, false},
        {"legacy-size.lz4", Lz4Legacy(good) + tooBig, "corrupt lz4 data", good, false},
        // A block of 3 bytes whose token asks for more literals than follow.
        {"legacy-block.lz4", Lz4Legacy(good) + std::string("\x03\0\0\0\xF0xx", 7),
         "corrupt lz4 data", good, false},
        {"cut.gz", cutGzip.substr(0, cutGzip.size() / 2), "unexpected end of gzip data", "", true},
        {"cut.zst", cutZstd.substr(0, cutZstd.size() / 2), "unexpected end of zstd data", "", true},
        {"cut.bz2", cutBzip2.substr(0, cutBzip2.size() / 2), "unexpected end of bzip2 data", "",
         true},
        {"cut.xz", cutXz.substr(0, cutXz.size() / 2), "unexpected end of xz data", "", true},
        {"cut.lz4", cutLz4.substr(0, cutLz4.size() / 2), "unexpected end of lz4 data", "", true},
        {"range.lzma", badLzma, "corrupt lzma data", "", false},
        {"dictionary.lzma", hugeLzma, "xz or lzma data whose dictionary needs more than 2 GiB", "",
         false},
        {"cut.lzma", cutLzma.substr(0, cutLzma.size() / 2), "unexpected end of lzma data", "",
         true},
        {"cut-legacy.lz4", cutLegacy.substr(0, cutLegacy.size() / 2), "unexpected end of lz4 data",
         "", true},
        {"legacy-size-cut.lz4", Lz4Legacy(good) + "\x10\x00", "unexpected end of lz4 data", good,
         false},
        {"header.gz", cutGzip.substr(0, 5), "unexpected end of gzip data", "", false},
        {"magic.zst", cutZstd.substr(0, 4), "unexpected end of zstd data", "", false},
        {"magic.bz2", cutBzip2.substr(0, 4), "unexpected end of bzip2 data", "", false},
        {"magic.xz", cutXz.substr(0, 6), "unexpected end of xz data", "", false},
        {"magic.lz4", cutLz4.substr(0, 4), "unexpected end of lz4 data", "", false},
        // Skippable frames, then nothing whole.
        {"skippable.lz4", ZstdSkippable("abc") + cutLz4.substr(0, 9), "unexpected end of lz4 data",
         "", false},
        {"skippable.zst", ZstdSkippable("abcdef").substr(0, 10), "unexpected end of zstd data", "",
         false},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const std::string path = dir.Write(c.name, c.bytes);
        dir.Write("z.log", "9\tITEM\tnext file\n");
        const std::string message = "Cannot read " + path + ": " + c.reason;
        for (const char* threads : {"1", "2"}) {
            const CliRun run = RunCli({"ITEM", dir.Path(), "--threads", threads});
            EXPECT_EQ(run.status, 2) << c.name;
            EXPECT_NE(run.err.find("tallyrook-search: " + message + "\n"), std::string::npos)
                << c.name << "\n"
                << run.err;
            // The next file is still searched, after what came before the damage.
            const std::string next = "9\tITEM\tnext file\n";
            ASSERT_GE(run.out.size(), next.size()) << c.name;
            EXPECT_EQ(run.out.substr(run.out.size() - next.size()), next) << c.name;
            const std::string before = run.out.substr(0, run.out.size() - next.size());
            if (c.cut) {
                // The lines of the first half, as they are: a start of the whole.
                TempFolder other;
                const std::string whole = RunCli({"ITEM", other.Write("big.log", big)}).out;
                EXPECT_GT(before.size(), whole.size() / 4) << c.name;
                EXPECT_EQ(whole.substr(0, before.size()), before) << c.name;
            } else {
                EXPECT_EQ(before, Printed(c.keptPart)) << c.name;
            }
        }
        // The window's run names it the same way and shows what was read.
        RecordingHost host;
        TempFolder temp;
        RunInput in = InputFor(dir.Path(), {c.name, "z.log"}, temp);
        in.SearchString = "ITEM";
        RunOnTab(in, false, host);
        ASSERT_EQ(host.Errors.size(), 1u) << c.name;
        EXPECT_EQ(host.Errors[0], message);
        EXPECT_NE(host.ViewText.find("next file"), std::string::npos) << c.name;
    }
}

// Keeps the problems a run reports.
class ProblemSink final : public RunSink {
  public:
    std::vector<Problem> Problems;
    SinkAnswer Lines(const LineBatch&) override { return true; }
    void Report(const Problem& problem) override { Problems.push_back(problem); }
};

// What a decompressor finds in the data is its own reason, never an errno:
// the sample line's look and the run both give Error 0 with the reason, and
// the sentence names the format.
TEST(CompressedLogTest, DamageIsAReasonAndNoErrno) {
    const std::string text = GameLines(0, 40);
    std::string badFrame = Zstd(text);
    badFrame[4] = static_cast<char>(badFrame[4] | 0x08);  // a reserved bit of the frame header
    const struct {
        const char* name;
        std::string bytes;
        DataReason reason;
        const char* words;
    } cases[] = {
        {"header.gz", Gzip(text).substr(0, 5), DataReason::CutGzip, "unexpected end of gzip data"},
        {"garbage.gz", Gzip("") + "not gzip", DataReason::CorruptGzip, "corrupt gzip data"},
        {"frame.zst", badFrame, DataReason::CorruptZstd, "corrupt zstd data"},
        {"skippable.zst", ZstdSkippable("abcdef").substr(0, 10), DataReason::CutZstd,
         "unexpected end of zstd data"},
        {"magic.bz2", Bzip2(text).substr(0, 4), DataReason::CutBzip2,
         "unexpected end of bzip2 data"},
        {"garbage.xz", Xz("") + "not xz data but text", DataReason::CorruptXz, "corrupt xz data"},
        {"range.lzma", Lzma("").substr(0, 13) + std::string(20, '\xFF'), DataReason::CorruptLzma,
         "corrupt lzma data"},
        {"garbage.lz4", Lz4("") + "not lz4", DataReason::CorruptLz4, "corrupt lz4 data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.Write(c.name, c.bytes);
        const std::string message = "Cannot read " + path + ": " + c.words;

        std::string sample;
        Problem looked;
        EXPECT_EQ(ReadSampleLine(path, 0, sample, looked), FileStatus::Failed);
        EXPECT_EQ(looked.Error, 0);
        EXPECT_EQ(looked.Reason, c.reason);
        EXPECT_EQ(Describe(looked), message);

        TempFolder temp;
        RunInput in = InputFor(dir.Path(), {c.name}, temp);
        ProblemSink sink;
        ExecuteSearch(in, sink);
        ASSERT_EQ(sink.Problems.size(), 1u);
        EXPECT_EQ(sink.Problems[0].Kind, ProblemKind::Read);
        EXPECT_EQ(sink.Problems[0].Error, 0);
        EXPECT_EQ(sink.Problems[0].Reason, c.reason);
        EXPECT_EQ(Describe(sink.Problems[0]), message);
    }
}

// An input that hands out its bytes, then ends or fails as a file's read may.
class FailingSource final : public ByteSource {
  public:
    FailingSource(std::string bytes, bool fails) : bytes_(std::move(bytes)), fails_(fails) {}
    bool Positioned() const override { return false; }
    uint64_t ListedSize() const override { return kUnknownSize; }
    ssize_t ReadAt(char*, size_t, uint64_t) override { return -1; }
    uint64_t SizeNow() const override { return kUnknownSize; }
    ssize_t Read(char* buf, size_t n) override {
        if (at_ == bytes_.size() && fails_) {
            errno = EIO;
            return -1;
        }
        const size_t k = std::min(n, bytes_.size() - at_);
        std::memcpy(buf, bytes_.data() + at_, k);
        at_ += k;
        return static_cast<ssize_t>(k);
    }

  private:
    std::string bytes_;
    bool fails_;
    size_t at_ = 0;
};

// A decompressor's failed read tells why, and goes on telling it: its input's
// errno when the input failed, else the reason it found in the data.
TEST(CompressedLogTest, FailedReadTellsTheInputsErrnoOrTheReason) {
    const std::string gz = Gzip(GameLines(0, 400)), zst = Zstd(GameLines(0, 400));
    const std::string half = gz.substr(0, gz.size() / 2);
    const std::string skippable = ZstdSkippable("abc") + zst.substr(0, zst.size() / 2);
    const struct {
        const char* what;
        Compression kind;
        std::string bytes;
        bool inputFails;
        int error;
        DataReason reason;
    } cases[] = {
        {"cut gzip", Compression::Gzip, half, false, 0, DataReason::CutGzip},
        {"gzip over a failed input", Compression::Gzip, half, true, EIO, DataReason::None},
        {"cut zstd after a skippable frame", Compression::SkippableFrames, skippable, false, 0,
         DataReason::CutZstd},
        {"zstd after a skippable frame, over a failed input", Compression::SkippableFrames,
         skippable, true, EIO, DataReason::None},
        {"a skippable frame over a failed input", Compression::SkippableFrames,
         ZstdSkippable("abcdef").substr(0, 10), true, EIO, DataReason::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source =
            MakeDecompressor(c.kind, std::make_unique<FailingSource>(c.bytes, c.inputFails));
        std::string buf(4096, '\0');
        uint64_t pos = 0;
        ssize_t n;
        do {
            n = source->ReadNext(buf.data(), buf.size(), pos);
        } while (n > 0);
        ASSERT_EQ(n, -1);
        for (int again = 0; again < 2; ++again) {
            const ReadFailure failure = source->Failure();
            EXPECT_EQ(failure.Error, c.error);
            EXPECT_EQ(failure.Reason, c.reason);
            EXPECT_EQ(source->ReadNext(buf.data(), buf.size(), pos), -1);
        }
    }
}

// zstd data as the zstd tools write it: pzstd puts a skippable frame before
// each frame (the frame's size in it), other tools put them anywhere; zstd
// --long makes frames whose window is above the library's default limit of
// 128 MiB, up to 2 GiB. lz4 data may hold skippable frames too (the same
// magic), at its start as well.
TEST(CompressedLogTest, ZstdAndLz4AsTheirToolsMakeThem) {
    const std::string a = GameLines(0, 300), b = GameLines(300, 200);
    const auto pzstd = [](const std::string& frame) {
        std::string size;
        for (int i = 0; i < 4; ++i)
            size += static_cast<char>((frame.size() >> (8 * i)) & 0xFF);
        return ZstdSkippable(size) + frame;
    };
    const std::string long28 = ZstdWithWindow(a + b, 28);
    ASSERT_EQ(static_cast<unsigned char>(long28[5]), (28 - 10) << 3);
    std::string long31 = long28;
    long31[5] = static_cast<char>((31 - 10) << 3);  // the same data in a 2 GiB window
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"pzstd.zst", pzstd(Zstd(a)) + pzstd(Zstd(b, 1))},
        {"skippable-between-and-after.zst", Zstd(a) + ZstdSkippable("", 15) +
                                                ZstdSkippable("index", 9) + Zstd(b) +
                                                ZstdSkippable("end", 1)},
        {"long28.zst", long28},
        {"long31.zst", long31},
        {"skippable-then-long.zst", ZstdSkippable("x", 3) + ZstdWithWindow(a, 29) + Zstd(b)},
        {"skippable-first.lz4", ZstdSkippable(std::string(70000, 'x'), 2) + ZstdSkippable("") +
                                    Lz4(a) + ZstdSkippable("index", 5) + Lz4(b, true)},
        {"skippable-between.lz4", Lz4(a) + ZstdSkippable("", 15) + Lz4(b) + ZstdSkippable("e")},
    };
    TempFolder dir, temp;
    const CliRun plain = RunCli({"", dir.Write("plain.log", a + b)});
    for (const auto& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        CliRun run = RunCli({"", path});
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, plain.out) << c.name;
        test::ChildSetup setup;
        setup.input = c.bytes;
        run = RunCli({"", "-"}, setup);
        EXPECT_EQ(run.status, 0) << c.name << " on standard input\n" << run.err;
        EXPECT_EQ(run.out, plain.out) << c.name << " on standard input";
        // Told compressed by its first bytes when the run plans its chunks.
        RunInput in = InputFor(dir.Path(), {c.name}, temp);
        in.ChunkSize = 64;
        RecordingHost host;
        RunOnTab(in, false, host);
        EXPECT_TRUE(host.Errors.empty()) << c.name << ": " << host.Errors[0];
        EXPECT_EQ(host.ViewText, plain.out) << c.name;
    }
}

TEST(CompressedLogTest, KindToldByTheFirstBytes) {
    using C = Compression;
    const struct {
        std::string first;
        Compression kind;  // CompressionOf
        bool mayStillBe;   // MayStillBeCompressed: what follows decides
    } cases[] = {
        {"\x1F\x8B\x08\x00", C::Gzip, false},
        {"\x28\xB5\x2F\xFD", C::Zstd, false},
        {"\x50\x2A\x4D\x18", C::SkippableFrames, false},
        {"\x5F\x2A\x4D\x18", C::SkippableFrames, false},
        {"\x60\x2A\x4D\x18", C::None, false},
        {"\x4F\x2A\x4D\x18", C::None, false},
        {"\x5A\x2A\x4D\x19", C::None, false},
        {"\x5A\x2A\x4D", C::None, true},
        {"\x53", C::None, true},
        {"\x53\x2B", C::None, false},
        {"P*M", C::None, true},
        {"BZh1", C::Bzip2, false},
        {"BZh9", C::Bzip2, false},
        {"BZh0", C::None, false},
        {"BZh:", C::None, false},
        {"BZh", C::None, true},
        {"BZ", C::None, true},
        {"Bz", C::None, false},
        {"\xFD\x37\x7A\x58", C::Xz, false},
        {"\xFD\x37\x7A", C::None, true},
        {"\xFD\x37\x7B\x58", C::None, false},
        {"\x04\x22\x4D\x18", C::Lz4, false},
        {"\x04\x22\x4D", C::None, true},
        {"\x02\x21\x4C\x18", C::Lz4Legacy, false},
        {std::string("\x5D\x00\x00\x80", 4), C::Lzma, false},
        {std::string("\x5D\x00\x00", 3), C::Lzma, false},
        {std::string("\x5D\x00\x01", 3), C::None, false},
        {std::string("]\0", 2), C::None, true},
        {"]", C::None, true},
        {"] x", C::None, false},
        {"\x02\x21\x4C", C::None, true},
        {"BZip", C::None, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto* first = reinterpret_cast<const unsigned char*>(cases[i].first.data());
        const size_t n = cases[i].first.size();
        EXPECT_EQ(CompressionOf(first, n), cases[i].kind) << "case " << i;
        EXPECT_EQ(MayStillBeCompressed(first, n), cases[i].mayStillBe) << "case " << i;
    }
}

TEST(StandardInputTest, ReadWithItsFirstLineNamingTheColumns) {
    const std::string log = "time\tkind\tname\n1\tITEM\tAnn\n2\tCOIN\tBob\n3\tITEM\tCid\n";
    const std::string big = GameLines(0, 3000);  // beyond what the first look keeps
    const struct {
        const char* what;
        std::string input;
        std::string plain;
    } cases[] = {
        {"plain", log, log},
        {"gzip", Gzip(log), log},
        {"zstd", Zstd(log), log},
        {"bzip2", Bzip2(log), log},
        {"xz", Xz(log), log},
        {"lz4", Lz4(log), log},
        {"gzip members", Gzip(big.substr(0, 1000)) + Gzip(big.substr(1000)), big},
        {"bzip2 streams", Bzip2(big.substr(0, 1000)) + Bzip2(big.substr(1000)), big},
        {"xz streams", Xz(big.substr(0, 1000)) + Xz(big.substr(1000)), big},
        {"lz4 frames", Lz4(big.substr(0, 1000)) + Lz4(big.substr(1000)), big},
        {"big plain", big, big},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        test::ChildSetup setup;
        setup.input = c.input;
        const std::string file = dir.Write("plain.log", c.plain);
        for (const char* cache : {"memory", "disk"}) {
            const CliRun in = RunCli({"", "-", "--sort", "2", "--cache", cache}, setup);
            const CliRun want = RunCli({"", file, "--sort", "2", "--cache", cache});
            EXPECT_EQ(in.status, 0) << c.what << "\n" << in.err;
            EXPECT_EQ(in.out, want.out) << c.what;
            // The summary calls it "-"; the column name comes from its first line.
            std::string summary = want.err;
            const size_t name = summary.find("plain.log");
            ASSERT_NE(name, std::string::npos) << want.err;
            summary = summary.substr(0, name) + "-" + summary.substr(name + 9);
            EXPECT_EQ(in.err, summary) << c.what;
        }
    }
    test::ChildSetup setup;
    setup.input = Gzip(log);
    const CliRun run = RunCli({"&ITEM", "-", "--columns", "0,2", "--sort", "2"}, setup);
    EXPECT_EQ(run.out, "1\tAnn\n3\tCid\n");
    EXPECT_NE(run.err.find("2 Lines in - found | using preset 1 (0) and search string | sorted "
                           "Ascending by column 2 (name)"),
              std::string::npos)
        << run.err;
}

TEST(StandardInputTest, LabelAndReadOnceAmongOtherSources) {
    TempFolder dir;
    const std::string file = dir.Write("a.log", "file line\n");
    test::ChildSetup setup;
    setup.input = "input line\n";
    // Named twice, it is read once, where it is first named (as grep does).
    CliRun run = RunCli({"line", "-", file, "-", "--label", "game.log"}, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "input line\nfile line\n");
    EXPECT_NE(run.err.find("2 Lines in game.log; a.log found"), std::string::npos) << run.err;

    run = RunCli({"line", file, "-"}, setup);
    EXPECT_EQ(run.out, "file line\ninput line\n");
    EXPECT_NE(run.err.find("2 Lines in a.log; - found"), std::string::npos) << run.err;

    // Damaged compressed input is named like a damaged file.
    setup.input = Gzip("one\ntwo\n").substr(0, 15);
    run = RunCli({"", "-"}, setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Cannot read -: unexpected end of gzip data"), std::string::npos)
        << run.err;

    // Empty input: nothing kept.
    setup.input = "";
    run = RunCli({"x", "-"}, setup);
    EXPECT_EQ(run.status, 1) << run.err;
}

// -E tells the page of standard input from a look at its start (decompressed),
// and the scan still reads it from its first byte.
TEST(StandardInputTest, EncodingOfCompressedInput) {
    const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
    std::string cp;
    ASSERT_TRUE(EncodeUtf32(CodePageId::Windows1251, DecodeUtf32(CodePageId::Utf8, hello), cp));
    test::ChildSetup setup;
    setup.input = Gzip("1\t" + cp + "\n2\tnone\n3\t" + cp + "!\n");
    const CliRun run = RunCli({"-E", "auto", hello, "-"}, setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\t" + hello + "\n3\t" + hello + "!\n");
}

}  // namespace
}  // namespace tallyrook
