// The span index against reading every byte: random logs and requests give
// byte-identical results with and without it, after the logs grew, were cut
// short or rewritten; its files are checked before use.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Ascii.h"
#include "engine/SearchRun.h"
#include "engine/SpanBuild.h"
#include "engine/SpanIndex.h"
#include "engine/SpanSignature.h"
#include "sources/LogFile.h"

namespace tallyrook {
namespace {

using test::TempFolder;

constexpr unsigned kShift = 12;  // spans of 4 KiB: many of them in a small log

struct Collect : RunSink {
    std::string Text;
    SinkAnswer Lines(const LineBatch& b) override {
        Text.append(b.Text, b.Size);
        Text += '|';
        return true;
    }
};

struct Result {
    std::string Text;
    int64_t Lines = 0;
    IndexFigures Index;
};

Result Search(RunInput in, bool index, const std::string& indexDir) {
    in.UseIndex = index;
    in.IndexDir = indexDir;
    in.SpanShift = kShift;
    in.SignBytes = uint64_t{1} << 40;  // index everything on the way
    Collect sink;
    const RunOutcome out = ExecuteSearch(in, sink);
    // Batches may split differently: compare the lines, not the batches.
    std::string text;
    for (char c : sink.Text)
        if (c != '|') text += c;
    return {text, out.LinesCounter, out.Index};
}

// A run read whole, then through the index made by the same run before.
struct BothWays {
    Result Whole, Indexed;
};
BothWays ReadBothWays(const RunInput& in, const std::string& indexDir) {
    BothWays r;
    r.Whole = Search(in, false, indexDir);
    Search(in, true, indexDir);  // makes the index
    r.Indexed = Search(in, true, indexDir);
    return r;
}

// Words that sections of a log favour, so that whole spans lack some of them.
const std::vector<std::string> kWords = {
    "Annika",       "BORIS", "cedric", "Dagmar", "ITEM", "coin", "LOGIN", "Sword of Ash",
    "1.168.31.169", "gold",  "Zz9",    "quEst",  "x",    "ab",   "Wolf",  "Ember Vigil"};

// A line's time: most in order (`minute` counts up through the log), some
// anywhere, and some in shapes a time range reads or refuses.
std::string RandomTime(std::mt19937& rng, int minute) {
    char t[32];
    std::snprintf(t, sizeof t, "2026-03-%02d %02d:%02d:00", 10 + minute / 1440, minute / 60 % 24,
                  minute % 60);
    std::string time = t;
    switch (rng() % 30) {
        case 0:
            return "2026-03-1" + std::to_string(rng() % 10) + " 1" + std::to_string(rng() % 10) +
                   ":00:00";  // out of order
        case 1:
            time[10] = 'T';
            return time;
        case 2:
            return time.insert(12, "\r");  // the CR is dropped: still a time
        case 3:
            return time.insert(8, "\t");  // column 0 ends inside it: no time
        case 4:
            return "-";
        default:
            return time;
    }
}

std::string RandomLine(std::mt19937& rng, size_t section, int minute) {
    std::string line = RandomTime(rng, minute);
    const size_t fields = 2 + rng() % 5;
    for (size_t f = 0; f < fields; ++f) {
        line += '\t';
        // Most words come from the section's few, some from anywhere.
        const size_t w =
            rng() % 40 == 0 ? rng() % kWords.size() : (section * 3 + rng() % 3) % kWords.size();
        line += kWords[w];
        switch (rng() % 40) {
            case 0:
                line += "\r";
                break;  // a lone CR, dropped from the text
            case 1:
                line += std::string(1, '\0') + "hidden";
                break;  // past a zero byte
            case 2:
                line += std::string(5000, 'q') + "Annika";
                break;  // past 4096 bytes
            default:
                break;
        }
    }
    line += rng() % 3 == 0 ? "\r\n" : "\n";
    return line;
}

std::string RandomLog(std::mt19937& rng, size_t bytes) {
    std::string log;
    if (rng() % 5 == 0) log += "\xEF\xBB\xBF";
    while (log.size() < bytes)
        log += RandomLine(rng, (log.size() / 9000 + rng() % 2) % 6,
                          static_cast<int>(log.size() / 700));
    if (rng() % 4 == 0) log += "unfinished Annika line";
    if (rng() % 6 == 0) log.insert(log.size() * 3 / 4, 1, '\x1A');  // the file ends there
    return log;
}

std::string RandomTerm(std::mt19937& rng) {
    const std::string& w = kWords[rng() % kWords.size()];
    if (rng() % 4 == 0 && w.size() > 2) {
        const size_t from = rng() % (w.size() - 2);
        return w.substr(from, 1 + rng() % (w.size() - from));
    }
    return w;
}

std::string RandomRequest(std::mt19937& rng) {
    std::string s;
    const size_t terms = 1 + rng() % 3;
    for (size_t i = 0; i < terms; ++i) {
        const char* marks[] = {"", "+", "&", "!"};
        const std::string term = RandomTerm(rng);
        const char* mark = marks[rng() % 4];
        s += (i ? " " : "") + std::string(mark) +
             (term.find(' ') != std::string::npos ? "\"" + term + "\"" : term);
    }
    return s;
}

void Touch(const std::string& path, const std::string& bytes, bool append) {
    const int fd = ::open(path.c_str(), O_WRONLY | (append ? O_APPEND : O_TRUNC));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

FileIdentity IdentityOfPath(const std::string& path) {
    FileIdentity id;
    const int fd = ::open(path.c_str(), O_RDONLY);
    IdentityOf(fd, id);
    ::close(fd);
    return id;
}

// Bytes in the middle of a log written over with others of the same count,
// and its times put back as they were (`touch -r`).
void EditInPlaceKeepingTimes(const std::string& path, std::mt19937& rng) {
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string bytes = test::ReadFile(path);
    const std::string word = kWords[rng() % kWords.size()];
    if (bytes.size() < word.size() + 2) return;
    bytes.replace(rng() % (bytes.size() - word.size()), word.size(), word);
    Touch(path, bytes, false);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Some bytes of a log's index body zeroed, its header left sound.
void DamageIndexOf(const std::string& log, const std::string& indexDir, std::mt19937& rng) {
    const std::string path = IndexPathFor(indexDir, IdentityOfPath(log));
    std::string bytes = test::ReadFile(path);
    if (bytes.size() <= 4096 + 64) return;
    const size_t at = 4096 + rng() % (bytes.size() - 4096 - 64);
    std::fill(bytes.begin() + at, bytes.begin() + at + 64, '\0');
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data() + at, 64, at), 64);
    ::close(fd);
}

// Values as logs hold them, digits above all: addresses, account numbers,
// ids, amounts and coordinates, times, names with numbers.
std::string RandomValue(std::mt19937& rng) {
    auto num = [&](uint32_t below) { return std::to_string(rng() % below); };
    switch (rng() % 9) {
        case 0:
            return num(256) + "." + num(256) + "." + num(256) + "." + num(256);
        case 1:
            return "acc" + std::to_string(10000 + rng() % 990000);
        case 2:
            return "id:" + std::to_string(1000 + rng() % 99000);
        case 3:
            return (rng() % 3 ? "" : "-") + num(20000) + "." + num(100) + "," + num(20000) + ".0" +
                   num(10);
        case 4:
            return "2026-03-1" + num(10) + " " + num(24) + ":" + num(60) + ":" + num(60);
        case 5:
            return std::string(rng() % 2 ? "Korth" : "MAREL") + num(1000);
        case 6:
            return "amount:" + num(1000000) + " balance:" + num(100000000);
        case 7:
            return num(100000);
        default:
            return std::string(1 + rng() % 3, "x-: .,/=#"[rng() % 9]);
    }
}

// A line of values, now and then with a lone CR, a zero byte or a byte
// above 7F among them; ends with a LF or a CR LF.
std::string RandomNumberLine(std::mt19937& rng) {
    std::string line;
    const size_t values = 1 + rng() % 6;
    for (size_t v = 0; v < values; ++v) {
        if (v) line += "\t :,="[rng() % 5];
        line += RandomValue(rng);
        switch (rng() % 30) {
            case 0:
                line += '\r';
                break;
            case 1:
                line.insert(line.size() - 1, 1, '\r');  // inside a value
                break;
            case 2:
                line += '\0';
                break;
            case 3:
                line += "\xC7\xE5";
                break;
            default:
                break;
        }
    }
    return line + (rng() % 3 == 0 ? "\r\n" : "\n");
}

// A random case for each ASCII letter.
std::string RandomCase(std::mt19937& rng, std::string s) {
    for (char& c : s)
        if (rng() % 2) c = AsciiOtherCase(c);
    return s;
}

// The signature of text handed to the builder in pieces of random sizes.
std::vector<uint64_t> SignInPieces(std::mt19937& rng, const std::string& text, unsigned shift) {
    SignatureBuilder builder(shift);
    std::vector<uint64_t> bits(SignatureWords(shift));
    const size_t most = std::vector<size_t>{1, 3, 17, 200, 70000}[rng() % 5];
    for (size_t at = 0; at < text.size();) {
        const size_t n = std::min(text.size() - at, 1 + rng() % most);
        builder.Add(text.data() + at, n);
        at += n;
    }
    builder.Finish(bits.data());
    return bits;
}

bool MayHold(const std::vector<uint64_t>& bits, std::string_view term, unsigned shift) {
    for (uint32_t s : TermSlots(term, shift))
        if (!((bits[s >> 6] >> (s & 63)) & 1)) return false;
    return true;
}

TEST(SpanSignatureTest, EveryPieceOfALinesTextFindsAllItsBits) {
    // However a term cuts into a number, an address or a name, in either
    // case, its bits are set in the signature of text whose lines hold it.
    std::mt19937 rng(4417);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const size_t lines = 1 + rng() % 40;
        for (size_t i = 0; i < lines; ++i)
            text += RandomNumberLine(rng);
        if (rng() % 4 == 0) text.pop_back();  // the last line without its LF
        const unsigned shift = rng() % 2 ? 12 : 20;
        const std::vector<uint64_t> bits = SignInPieces(rng, text, shift);
        // The lines' text as a scan reads it: CRs dropped.
        std::vector<std::string> texts(1);
        for (char c : text) {
            if (c == '\n')
                texts.emplace_back();
            else if (c != '\r')
                texts.back() += c;
        }
        for (int t = 0; t < 60; ++t) {
            const std::string& line = texts[rng() % texts.size()];
            if (line.size() < 3) continue;
            const size_t from = rng() % (line.size() - 2);
            const size_t length = 3 + rng() % std::min<size_t>(line.size() - from - 2, 24);
            const std::string term = RandomCase(rng, line.substr(from, length));
            ASSERT_TRUE(MayHold(bits, term, shift))
                << "round " << round << ": \"" << term << "\" of \"" << line << "\"";
        }
    }
}

TEST(SpanSignatureTest, RareNumbersAreRuledOutWhereEveryDigitTrigramStands) {
    // Lines of every kind of value, and every trigram of digits besides: a
    // value they do not hold is ruled out, whatever its kind.
    std::mt19937 rng(55292);
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        char d[8];
        std::snprintf(d, sizeof d, "%03d.", i);
        text += d;
    }
    text += "\n";
    for (int i = 0; i < 200; ++i)
        text += "2026-03-14 10:" + std::to_string(10 + i % 50) + ":00\tLOGIN\taccount:acc" +
                std::to_string(10000 + rng() % 990000) + "\tIP:" + std::to_string(rng() % 256) +
                "." + std::to_string(rng() % 256) + "." + std::to_string(rng() % 256) + "." +
                std::to_string(rng() % 256) + "\tid:" + std::to_string(1000 + rng() % 99000) +
                "\tpos:" + std::to_string(rng() % 5000) + "." + std::to_string(rng() % 100) + "\n";
    const unsigned shift = 20;
    const std::vector<uint64_t> bits = SignInPieces(rng, text, shift);
    const std::string folded = [&] {
        std::string f = text;
        for (char& c : f)
            c = AsciiLower(c);
        return f;
    }();
    const struct {
        const char* Kind;
        std::function<std::string()> Make;
    } kinds[] = {
        {"address",
         [&] {
             return std::to_string(1 + rng() % 223) + "." + std::to_string(rng() % 256) + "." +
                    std::to_string(rng() % 256) + "." + std::to_string(1 + rng() % 254);
         }},
        {"account", [&] { return "ACC" + std::to_string(10000 + rng() % 990000); }},
        {"id", [&] { return "id:" + std::to_string(10000 + rng() % 90000); }},
        {"number alone", [&] { return std::to_string(10000 + rng() % 90000); }},
    };
    for (const auto& kind : kinds) {
        int absent = 0, ruledOut = 0;
        while (absent < 100) {
            const std::string term = kind.Make();
            std::string lower = term;
            for (char& c : lower)
                c = AsciiLower(c);
            if (folded.find(lower) != std::string::npos) continue;
            ++absent;
            ruledOut += !MayHold(bits, term, shift);
        }
        EXPECT_GE(ruledOut, 95) << kind.Kind;
    }
}

TEST(SpanIndexTest, RandomRequestsGiveTheSameLinesWithAndWithoutTheIndex) {
    std::mt19937 rng(20261218);
    uint64_t skipped = 0, runs = 0;
    for (int round = 0; round < 12; ++round) {
        TempFolder dir;
        const std::string indexDir = dir.Path() + "/index";
        std::vector<std::string> files;
        for (int f = 0; f < 3; ++f)
            files.push_back(dir.Write("log" + std::to_string(f) + ".txt",
                                      RandomLog(rng, 20000 + rng() % 60000)));
        RunInput in;
        in.Files = files;
        in.LastFileIndex = 2;
        in.TempDir = dir.Path();
        in.Threads = 1 + rng() % 3;
        in.ChunkSize = std::vector<uint64_t>{3000, 8192, 65536}[rng() % 3];
        in.Cache = rng() % 2 ? CacheType::Memory : CacheType::Disk;
        // The first run makes the indexes; the rest read them.
        for (int step = 0; step < 8; ++step) {
            in.SearchString = RandomRequest(rng);
            in.CaseSensitive = rng() % 2;
            in.SortColumn = kNoSort;
            in.Order = SortOrder::None;
            in.CountColumn = -1;
            in.Within.clear();
            in.Columns = rng() % 3 == 0 ? ColumnMask{0b1011} : kAllColumns;
            in.Times = {};
            if (rng() % 3 == 0) {
                // An hour or so of the logs' minutes, one end or both.
                const int from = static_cast<int>(rng() % 120), to = from + 1 + rng() % 60;
                const CivilSeconds base = *LineTime("2026-03-10 00:00:00");
                if (rng() % 3) in.Times.Since = base + from * 60;
                if (rng() % 3) in.Times.Until = base + to * 60;
                if (!in.Times.Active()) in.Times.Until = base + to * 60;
                if (rng() % 4 == 0) in.SearchString = "";
                in.Times.Column = rng() % 8 == 0 ? 1 : 0;
            }
            switch (rng() % 5) {
                case 0:
                    in.SortColumn = static_cast<uint8_t>(rng() % 4);
                    in.Order = SortOrder::Ascending;
                    break;
                case 1:
                    in.CountColumn = static_cast<int>(rng() % 3);
                    break;
                case 2:
                    in.Within = {RandomRequest(rng)};
                    break;
                default:
                    break;
            }
            if (step == 4 || step == 6) {  // the logs change under their indexes
                switch (rng() % 6) {
                    case 0:
                        Touch(files[0], RandomLog(rng, 9000), true);
                        break;
                    case 1:
                        ::truncate(files[1].c_str(), 15000);
                        break;
                    case 2:
                        Touch(files[2], RandomLog(rng, 30000), false);
                        break;
                    case 3:
                        EditInPlaceKeepingTimes(files[rng() % 3], rng);
                        break;
                    case 4:  // cut short, then grown past where it was
                        ::truncate(files[1].c_str(), 12000);
                        Touch(files[1], RandomLog(rng, 40000), true);
                        break;
                    default:
                        DamageIndexOf(files[rng() % 3], indexDir, rng);
                        break;
                }
            }
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + ": " +
                         in.SearchString);
            const Result plain = Search(in, false, indexDir);
            const Result indexed = Search(in, true, indexDir);
            EXPECT_EQ(indexed.Lines, plain.Lines);
            ASSERT_EQ(indexed.Text, plain.Text);
            skipped += indexed.Index.SpansSkipped;
            ++runs;
        }
    }
    // The comparison means something only when spans were skipped.
    EXPECT_GT(skipped, runs);
}

TEST(SpanIndexTest, NumberTermsGiveTheSameLinesWithAndWithoutTheIndex) {
    // Logs of digits above all, searched for values they hold, pieces cut
    // from them at any byte, and values they may not hold.
    std::mt19937 rng(35793);
    uint64_t skipped = 0;
    for (int round = 0; round < 6; ++round) {
        TempFolder dir;
        const std::string indexDir = dir.Path() + "/index";
        std::vector<std::string> lines;
        std::string log;
        while (log.size() < 40000 + rng() % 40000) {
            lines.push_back(RandomNumberLine(rng));
            log += lines.back();
        }
        RunInput in;
        in.Files = {dir.Write("numbers.log", log)};
        in.LastFileIndex = 0;
        in.TempDir = dir.Path();
        in.Threads = 1 + rng() % 2;
        in.ChunkSize = 8192;
        Search(in, true, indexDir);  // makes the index
        for (int step = 0; step < 10; ++step) {
            std::string term;
            if (rng() % 3 == 0) {
                term = RandomValue(rng);
            } else {
                std::string text;
                for (char c : lines[rng() % lines.size()])
                    if (c != '\r' && c != '\n') text += c;
                if (text.size() < 3) continue;
                term = text.substr(rng() % (text.size() - 2), 3 + rng() % 12);
            }
            term = RandomCase(rng, term);
            // Quoted, so that a space or a mark stays in the term.
            std::string quoted = "\"";
            for (char c : term)
                if (c != '"' && c != '\0' && c != '\\') quoted += c;
            in.SearchString = quoted + "\"";
            in.CaseSensitive = rng() % 2;
            SCOPED_TRACE("round " + std::to_string(round) + ": " + in.SearchString);
            const Result plain = Search(in, false, indexDir);
            const Result indexed = Search(in, true, indexDir);
            EXPECT_EQ(indexed.Lines, plain.Lines);
            ASSERT_EQ(indexed.Text, plain.Text);
            skipped += indexed.Index.SpansSkipped;
        }
    }
    EXPECT_GT(skipped, 100u);
}

// Filler lines of exactly `bytes` (at least 8), none holding "Zebulon".
std::string Filler(size_t bytes) {
    std::string log;
    for (int i = 0; log.size() + 120 < bytes; ++i)
        log += "2026-03-14 10:00:00\tITEM\tfiller line number " + std::to_string(i) + "\n";
    return log + "pad\t" + std::string(bytes - log.size() - 5, 'p') + "\n";
}

TEST(SpanIndexTest, TheIndexSeesEveryPlaceAKeptLineCanBeFrom) {
    const size_t span = size_t{1} << kShift;
    // Rows without a search string keep the lines of 11:30 (the filler's are
    // of 10:00).
    const std::string at1130 = "2026-03-14 11:30:00\tCHAT\tZebulon\n";
    const struct {
        const char* Name;
        std::string Log;
        const char* Search;
        bool CaseSensitive;
        int64_t Lines;
    } cases[] = {
        // The line starts in span 3 and holds the name past that span's end.
        {"past the span's end",
         Filler(3 * span + span - 20) + "2026\t" + std::string(40, 'w') + " Zebulon\n" +
             Filler(3 * span),
         "Zebulon", true, 1},
        {"cut by a lone CR", Filler(5 * span) + "x\tZebu\rlon\n" + Filler(span), "Zebulon", true,
         1},
        {"CR LF lines", Filler(5 * span) + "x\tZebulon\r\n" + Filler(span), "&Zebulon", true, 1},
        {"in the other case", Filler(5 * span) + "x\tzEBULON\n" + Filler(span), "Zebulon", false,
         1},
        // The mark holds for the words after it: all three must stand in a line.
        {"three must terms, one missing", Filler(5 * span) + "Ann\tZebulon\n" + Filler(span),
         "&Zebulon Ann Bob", true, 0},
        {"after a byte 1A", Filler(5 * span) + "\x1A" + "x\tZebulon\n" + Filler(span), "Zebulon",
         true, 0},
        {"the last line, without a LF", Filler(5 * span) + "x\tZebulon", "Zebulon", true, 1},
        {"a time at a span's first byte", Filler(5 * span) + at1130 + Filler(span), "", true, 1},
        {"a time past the span's end", Filler(5 * span - 8) + at1130 + Filler(span), "", true, 1},
        {"a time cut by a CR", Filler(5 * span) + "2026-03-14 11:3\r0:00\tx\n" + Filler(span), "",
         true, 1},
        {"T between date and time", Filler(5 * span) + "2026-03-14T11:30:00.25\tx\n" + Filler(span),
         "", true, 1},
        {"a time after a byte order mark", "\xEF\xBB\xBF" + at1130 + Filler(6 * span), "", true, 1},
        {"a time on the last line, without a LF",
         Filler(5 * span) + at1130.substr(0, at1130.size() - 1), "", true, 1},
        {"a time on a CR LF line", Filler(5 * span) + "2026-03-14 11:30:00\r\n" + Filler(span), "",
         true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder dir;
        const std::string indexDir = dir.Path() + "/index";
        RunInput in;
        in.Files = {dir.Write("a.log", c.Log)};
        in.LastFileIndex = 0;
        in.SearchString = c.Search;
        in.CaseSensitive = c.CaseSensitive;
        in.ChunkSize = 8192;
        if (in.SearchString.empty()) {
            in.FilePages = {CodePageId::Utf8};  // a run per page: its mark is no text
            in.Times.Since = LineTime("2026-03-14 11:30:00");
            in.Times.Until = LineTime("2026-03-14 11:31:00");
        }
        const auto [plain, indexed] = ReadBothWays(in, indexDir);
        EXPECT_EQ(plain.Lines, c.Lines);
        EXPECT_EQ(indexed.Text, plain.Text);
        EXPECT_EQ(indexed.Index.FilesIndexed, 1u);
        EXPECT_GT(indexed.Index.SpansSkipped, 3u);
    }
}

TEST(SpanIndexTest, AnotherTimeColumnIsNotAskedOfTheIndex) {
    // The index knows the times of column 0 only; column 1 holds the one kept.
    TempFolder dir;
    const std::string indexDir = dir.Path() + "/index";
    RunInput in;
    in.Files = {dir.Write(
        "a.log", Filler(5 * 4096) + "2026-03-14 10:00:00\t2026-03-14 11:30:00\n" + Filler(4096))};
    in.LastFileIndex = 0;
    in.Times.Since = LineTime("2026-03-14 11:30:00");
    in.Times.Column = 1;
    Search(in, true, indexDir);  // makes the index
    const Result indexed = Search(in, true, indexDir);
    EXPECT_EQ(indexed.Lines, 1);
    EXPECT_EQ(indexed.Index.SpansSkipped, 0u);
}

TEST(SpanIndexTest, ALogInALegacyPageIsAskedForTheTermInItsBytes) {
    // "Зебулон" in Windows-1251, where the search string is UTF-8.
    const std::string cp1251 = "\xC7\xE5\xE1\xF3\xEB\xEE\xED";
    TempFolder dir;
    const std::string indexDir = dir.Path() + "/index";
    RunInput in;
    in.Files = {dir.Write("a.log", Filler(6 * 4096) + "x\t" + cp1251 + "\n" + Filler(4096))};
    in.LastFileIndex = 0;
    in.FilePages = {CodePageId::Windows1251};
    in.SearchString = "\xD0\x97\xD0\xB5\xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBD";
    const auto [plain, indexed] = ReadBothWays(in, indexDir);
    ASSERT_EQ(plain.Lines, 1);
    EXPECT_EQ(indexed.Text, plain.Text);
    EXPECT_GT(indexed.Index.SpansSkipped, 3u);
}

TEST(SpanIndexTest, AGrownLogIsReadPastItsIndexAndTheIndexExtended) {
    TempFolder dir;
    const std::string indexDir = dir.Path() + "/index";
    const std::string path = dir.Write("a.log", Filler(20000));
    RunInput in;
    in.Files = {path};
    in.LastFileIndex = 0;
    in.SearchString = "Zebulon";
    const Result first = Search(in, true, indexDir);
    EXPECT_EQ(first.Lines, 0);
    EXPECT_GT(first.Index.BytesSigned, 0u);
    const Result second = Search(in, true, indexDir);
    EXPECT_EQ(second.Index.FilesIndexed, 1u);
    EXPECT_EQ(second.Index.SpansRead, 0u);  // the name is in no span

    Touch(path, "2026-03-14 11:00:00\tCHAT\tZebulon says hi\n", true);
    const Result grown = Search(in, true, indexDir);
    EXPECT_EQ(grown.Lines, 1);
    // An append moves the change time on: the log is read whole and indexed anew.
    EXPECT_EQ(grown.Index.FilesStale, 1u);
    const Result again = Search(in, true, indexDir);
    EXPECT_EQ(again.Lines, 1);
    EXPECT_EQ(again.Index.FilesIndexed, 1u);

    // Written over in place (same size, a new time): read whole, indexed again.
    std::string rewritten = test::ReadFile(path);
    rewritten.replace(100, 7, "Zebulon");
    Touch(path, rewritten, false);
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    const Result changed = Search(in, true, indexDir);
    EXPECT_EQ(changed.Lines, 2);
    EXPECT_EQ(changed.Index.FilesStale, 1u);
}

// What was seen to crash a run or to drop lines: each sequence must end in
// a search through the index that gives the lines a search without it gives.
TEST(SpanIndexTest, SequencesThatOnceCrashedOrDroppedLinesGiveTheSameLines) {
    const size_t span = size_t{1} << kShift;
    const std::string zebulon = "2026-03-14 11:00:00\tCHAT\tZebulon says hi\n";
    struct Scene {
        TempFolder Dir;
        std::string IndexDir = Dir.Path() + "/index";
        std::string Path;
        RunInput In;
    };
    auto indexWhole = [](Scene& log) {
        std::atomic<uint64_t> done{0};
        return IndexFile(log.Path, log.IndexDir, kShift, 2, done);
    };
    // A run that signs only `spans` spans on its way.
    auto indexSome = [](Scene& log, uint64_t spans) {
        RunInput in = log.In;
        in.UseIndex = true;
        in.IndexDir = log.IndexDir;
        in.SpanShift = kShift;
        in.SignBytes = spans << kShift;
        Collect sink;
        return ExecuteSearch(in, sink).Index;
    };
    const struct {
        const char* Name;
        std::string Log;
        std::function<void(Scene&)> Steps;
        uint32_t SetAside = 0;
    } cases[] = {
        {"part indexed by a search, then --index", Filler(20 * span) + zebulon,
         [&](Scene& log) {
             EXPECT_EQ(indexSome(log, 5).FilesSigned, 1u);
             EXPECT_EQ(indexWhole(log).Result, FileIndexing::Outcome::Indexed);
         }},
        {"part indexed inside a line holding the name, then searched",
         Filler(5 * span - 10) + zebulon + Filler(10 * span),
         [&](Scene& log) { EXPECT_EQ(indexSome(log, 5).FilesSigned, 1u); }},
        {"appended to after --index, then --index", Filler(20 * span + 100),
         [&](Scene& log) {
             EXPECT_EQ(indexWhole(log).Result, FileIndexing::Outcome::Indexed);
             Touch(log.Path, zebulon, true);
             const FileIndexing again = indexWhole(log);
             EXPECT_EQ(again.Result, FileIndexing::Outcome::Indexed);
             EXPECT_LT(again.BytesSigned, 2 * span);  // the spans that still hold stay
         }},
        {"a byte 1A, --index twice", Filler(8 * span) + "\x1A" + zebulon + Filler(8 * span),
         [&](Scene& log) {
             EXPECT_EQ(indexWhole(log).Result, FileIndexing::Outcome::Indexed);
             EXPECT_EQ(indexWhole(log).Result, FileIndexing::Outcome::UpToDate);
         }},
        {"written over with the same size, then appended to", Filler(20 * span),
         [&](Scene& log) {
             indexWhole(log);
             std::string bytes = test::ReadFile(log.Path);
             bytes.replace(10 * span, 7, "Zebulon");
             Touch(log.Path, bytes, false);
             Touch(log.Path, "more\n", true);
         }},
        {"edited in the middle and appended to", Filler(20 * span),
         [&](Scene& log) {
             indexWhole(log);
             std::string bytes = test::ReadFile(log.Path);
             bytes.replace(10 * span, 7, "Zebulon");
             Touch(log.Path, bytes + "more\n", false);
         }},
        {"the same size with its times put back", Filler(20 * span),
         [&](Scene& log) {
             indexWhole(log);
             struct stat before;
             ::stat(log.Path.c_str(), &before);
             std::string bytes = test::ReadFile(log.Path);
             bytes.replace(10 * span, 7, "Zebulon");
             Touch(log.Path, bytes, false);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, log.Path.c_str(), times, 0);
         }},
        {"its index's body zeroed, the header sound",
         Filler(10 * span) + zebulon + Filler(90 * span),
         [&](Scene& log) {
             indexWhole(log);
             const std::string index = IndexPathFor(log.IndexDir, IdentityOfPath(log.Path));
             const int fd = ::open(index.c_str(), O_WRONLY);
             const std::string zeros(8192, '\0');
             EXPECT_EQ(::pwrite(fd, zeros.data(), zeros.size(), 4096), 8192);
             ::close(fd);
         },
         1},
        // A span's last line ends just past it (its LF is the next span's
        // first byte): the span's signature reads no rest of a line.
        {"renamed, as a rotation does",
         Filler(10 * span - 10) + "1234567890\n" + zebulon + Filler(10 * span),
         [&](Scene& log) {
             indexWhole(log);
             const std::string rotated = log.Path + ".1";
             ASSERT_EQ(::rename(log.Path.c_str(), rotated.c_str()), 0);
             log.Dir.Write("a.log", Filler(span));  // the new log
             ::unlink((log.IndexDir + "/pruned").c_str());
             PruneIndexes(log.IndexDir);
             log.Path = rotated;
             log.In.Files = {rotated};
             // Its spans still hold: the index is kept, nothing signed again.
             const FileIndexing again = indexWhole(log);
             EXPECT_EQ(again.Result, FileIndexing::Outcome::UpToDate);
             EXPECT_EQ(again.BytesSigned, 0u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene log;
        log.Path = log.Dir.Write("a.log", c.Log);
        log.In.Files = {log.Path};
        log.In.LastFileIndex = 0;
        log.In.SearchString = "Zebulon";
        log.In.ChunkSize = 8192;
        c.Steps(log);
        const Result plain = Search(log.In, false, log.IndexDir);
        RunInput in = log.In;
        in.UseIndex = true;
        in.IndexDir = log.IndexDir;
        in.SpanShift = kShift;
        Collect sink;
        const RunOutcome indexed = ExecuteSearch(in, sink);
        std::string text;
        for (char ch : sink.Text)
            if (ch != '|') text += ch;
        EXPECT_EQ(text, plain.Text);
        EXPECT_EQ(indexed.LinesCounter, plain.Lines);
        EXPECT_EQ(indexed.Index.FilesSetAside, c.SetAside);
        // Indexed again now, the index gives the same lines and skips.
        std::atomic<uint64_t> done{0};
        IndexFile(log.Path, log.IndexDir, kShift, 2, done);
        Collect again;
        const RunOutcome reindexed = ExecuteSearch(in, again);
        EXPECT_EQ(reindexed.LinesCounter, plain.Lines);
        EXPECT_EQ(reindexed.Index.FilesIndexed, 1u);
        EXPECT_GT(reindexed.Index.SpansSkipped, 0u);
    }
}

TEST(SpanIndexTest, ALogWrittenOverWhileItIsSignedKeepsNoIndex) {
    TempFolder dir;
    const std::string indexDir = dir.Path() + "/index";
    const std::string path = dir.Write("a.log", Filler(20 * 4096));
    FileIdentity id = IdentityOfPath(path);
    WaitPastLastChange(id);
    std::unique_ptr<SpanBuild> build =
        PlanSpanBuild(path, id, nullptr, 0, id.Size, kShift, UINT64_MAX);
    ASSERT_NE(build, nullptr);
    OpenedLogFile opened = OpenLogFile(path, id.Size);
    SignatureBuilder builder(kShift);
    std::vector<char> buffer;
    for (uint64_t k = 0; k < build->To / 2; ++k)
        SignSpan(*opened.Source, *build, k, builder, buffer);
    // `cat new > log`: the same inode, cut and written again to the same size.
    std::string bytes = test::ReadFile(path);
    bytes.replace(100, 7, "Zebulon");
    Touch(path, bytes, false);
    for (uint64_t k = build->To / 2; k < build->To; ++k)
        SignSpan(*opened.Source, *build, k, builder, buffer);
    EXPECT_EQ(FinishSpanBuild(*build, indexDir).Result, FileIndexing::Outcome::Changed);
    EXPECT_EQ(test::TempFolder::Count(indexDir, ".idx"), 0u);
}

TEST(SpanIndexTest, IndexingStoppedEarlyKeepsNothingWrongAndGoesOnLater) {
    TempFolder dir;
    const std::string indexDir = dir.Path() + "/index";
    const std::string path = dir.Write("a.log", Filler(40 * 4096) + "x\tZebulon\n");
    std::atomic<uint64_t> done{0};
    const std::atomic<bool> stop{true};
    const FileIndexing stopped = IndexFile(path, indexDir, kShift, 1, done, &stop);
    EXPECT_EQ(stopped.Result, FileIndexing::Outcome::Failed);
    EXPECT_EQ(stopped.Error, ECANCELED);
    EXPECT_EQ(IndexFile(path, indexDir, kShift, 1, done).Result, FileIndexing::Outcome::Indexed);
    RunInput in;
    in.Files = {path};
    in.LastFileIndex = 0;
    in.SearchString = "Zebulon";
    const Result indexed = Search(in, true, indexDir);
    EXPECT_EQ(indexed.Lines, 1);
    EXPECT_GT(indexed.Index.SpansSkipped, 30u);
}

TEST(SpanIndexTest, AnIndexThatCannotBeWrittenSaysWhy) {
    TempFolder dir;
    const std::string path = dir.Write("a.log", Filler(20 * 4096));
    const std::string notAFolder = dir.Write("file", "x");
    std::atomic<uint64_t> done{0};
    const FileIndexing made = IndexFile(path, notAFolder + "/index", kShift, 1, done);
    EXPECT_EQ(made.Result, FileIndexing::Outcome::Failed);
    EXPECT_TRUE(made.OfIndex);
    EXPECT_EQ(made.Error, ENOTDIR);
    EXPECT_EQ(made.IndexPath.rfind(notAFolder + "/index/", 0), 0u);
}

TEST(SpanIndexTest, ADamagedIndexFileIsNotUsed) {
    TempFolder dir;
    const std::string indexDir = dir.Path() + "/index";
    const std::string path = dir.Write("a.log", Filler(20000));
    std::atomic<uint64_t> done{0};
    const FileIndexing made = IndexFile(path, indexDir, kShift, 2, done);
    ASSERT_EQ(made.Result, FileIndexing::Outcome::Indexed);
    EXPECT_EQ(done.load(), made.BytesSigned);

    const int fd = ::open(path.c_str(), O_RDONLY);
    FileIdentity id;
    ASSERT_TRUE(IdentityOf(fd, id));
    const std::string indexPath = IndexPathFor(indexDir, id);
    ASSERT_NE(SpanIndex::Open(indexPath, id, kShift), nullptr);
    EXPECT_EQ(SpanIndex::Open(indexPath, id, kShift + 1), nullptr);  // another span size
    std::string bytes = test::ReadFile(indexPath);
    const std::string good = bytes;
    for (size_t at : {size_t{0}, size_t{40}, size_t{70}}) {
        bytes = good;
        bytes[at] ^= 1;
        Touch(indexPath, bytes, false);
        EXPECT_EQ(SpanIndex::Open(indexPath, id, kShift), nullptr) << at;
    }
    Touch(indexPath, good.substr(0, good.size() - 8), false);  // cut short
    EXPECT_EQ(SpanIndex::Open(indexPath, id, kShift), nullptr);
    ::close(fd);
}

TEST(SpanIndexTest, TheIndexesOfLogsGoneArePruned) {
    TempFolder dir;
    const std::string indexDir = dir.Path() + "/index";
    std::atomic<uint64_t> done{0};
    const std::string kept = dir.Write("kept.log", Filler(5 * 4096));
    const std::string gone = dir.Write("gone.log", Filler(6 * 4096));
    auto indexOf = [&](const std::string& log) {
        const int fd = ::open(log.c_str(), O_RDONLY);
        FileIdentity id;
        IdentityOf(fd, id);
        ::close(fd);
        return IndexPathFor(indexDir, id);
    };
    for (const std::string& log : {kept, gone})
        ASSERT_EQ(IndexFile(log, indexDir, kShift, 1, done).Result, FileIndexing::Outcome::Indexed);
    const std::string keptIndex = indexOf(kept), goneIndex = indexOf(gone);
    PruneIndexes(indexDir);  // both logs are there: nothing goes
    EXPECT_TRUE(test::ReadFile(goneIndex).size() > 0);
    ::unlink(gone.c_str());
    PruneIndexes(indexDir);  // at most once a day: not yet
    EXPECT_TRUE(test::ReadFile(goneIndex).size() > 0);
    ::unlink((indexDir + "/pruned").c_str());
    PruneIndexes(indexDir);
    EXPECT_TRUE(test::ReadFile(goneIndex).empty());
    EXPECT_EQ(test::TempFolder::Count(indexDir, ".idx"), 1u);
    // The kept log's index is left, and a search still reads through it.
    EXPECT_FALSE(test::ReadFile(keptIndex).empty());
    RunInput in;
    in.Files = {kept};
    in.LastFileIndex = 0;
    in.SearchString = "Zebulon";
    EXPECT_EQ(Search(in, true, indexDir).Index.FilesIndexed, 1u);
}

}  // namespace
}  // namespace tallyrook
