// Regular-expression terms: random patterns of the syntax both engines share,
// as may, must and exclude terms over random logs, against std::regex on each
// line's text; every scan path and the index give the same lines. Tables for
// the patterns refused, the literals a pattern requires, code pages and the
// spans a window marks.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "LineRules.h"
#include "TestSupport.h"
#include "base/CodePages.h"
#include "engine/ChunkScanner.h"
#include "engine/RegexTerms.h"
#include "engine/SearchRun.h"

namespace tallyrook {
namespace {

using test::TempFolder;

struct Collect : RunSink {
    std::string Text;
    SinkAnswer Lines(const LineBatch& b) override {
        Text.append(b.Text, b.Size);
        return true;
    }
};

struct Found {
    std::string Text;
    int64_t Lines = 0;
    bool Completed = false;
};

Found Search(RunInput in) {
    Collect sink;
    const RunOutcome out = ExecuteSearch(in, sink);
    return {sink.Text, out.LinesCounter, out.Completed};
}

// ---- Random patterns of the shared syntax ----

const char kLiterals[] = "abcAB1x: -";
const char* const kClasses[] = {"[abc]",   "[a-c]", "[^ab]", "[A-Z]", "[0-9x]", "\\d",
                                "\\w",     "\\s",   "\\D",   "\\W",   "\\S",    ".",
                                "[^\\d ]", "\\.",   "\\-",   "[-a]",  "[b-]",   "\\x41"};

std::string RandomPattern(std::mt19937& rng, int depth = 0);

std::string RandomAtom(std::mt19937& rng, int depth, bool& repeatable) {
    repeatable = true;
    switch (rng() % 12) {
        case 0:
        case 1:
        case 2:
        case 3:
            return std::string(1, kLiterals[rng() % (sizeof kLiterals - 1)]);
        case 4:
        case 5:
            return kClasses[rng() % std::size(kClasses)];
        case 6:
            if (depth < 3) return (rng() % 2 ? "(" : "(?:") + RandomPattern(rng, depth + 1) + ")";
            return "a";
        case 7: {
            repeatable = false;
            const char* anchors[] = {"^", "$", "\\b", "\\B"};
            return anchors[rng() % 4];
        }
        default: {
            // A run of letters: literals long enough to reach the index.
            std::string run;
            const size_t n = 2 + rng() % 4;
            for (size_t k = 0; k < n; ++k)
                run += "abcxAB1"[rng() % 7];
            return run;
        }
    }
}

std::string RandomPattern(std::mt19937& rng, int depth) {
    std::string out;
    const size_t branches = rng() % 6 == 0 ? 2 : 1;
    for (size_t b = 0; b < branches; ++b) {
        if (b) out += '|';
        // Anchors at a branch's ends, where they tell most.
        if (rng() % 6 == 0) out += '^';
        const size_t items = 1 + rng() % 3;
        for (size_t i = 0; i < items; ++i) {
            bool repeatable;
            std::string atom = RandomAtom(rng, depth, repeatable);
            if (repeatable && rng() % 3 == 0) {
                // A run of letters repeats as a whole only in a group.
                if (atom.size() > 1 && atom[0] != '\\' && atom[0] != '[' && atom[0] != '(')
                    atom = "(?:" + atom + ")";
                const char* repeats[] = {"*", "+", "?", "{2}", "{1,}", "{0,2}", "*?", "{1,3}"};
                atom += repeats[rng() % std::size(repeats)];
            }
            out += atom;
        }
        if (rng() % 5 == 0) out += '$';
    }
    return out;
}

std::string RandomLogLine(std::mt19937& rng, bool special) {
    static const char kBytes[] = "abcABCx1290 :-.\t_";
    std::string line;
    const size_t n = rng() % 30;
    for (size_t k = 0; k < n; ++k)
        line += kBytes[rng() % (sizeof kBytes - 1)];
    // Lone CRs and zero bytes send a region line by line: only some logs have them.
    switch (special ? rng() % 40 : 2) {
        case 0:
            line.insert(line.size() / 2, "\r");  // a lone CR, dropped from the text
            break;
        case 1:
            line += std::string(1, '\0') + "abc";  // past a zero byte
            break;
        default:
            break;
    }
    if (rng() % 400 == 0) line += std::string(4090, 'z') + "abc";  // past 4096 bytes
    return line + (rng() % 3 == 0 ? "\r\n" : "\n");
}

struct Term {
    char Kind;  // '+', '&' or '!'
    std::string Pattern;
};

bool Keeps(const std::vector<Term>& terms, const std::vector<std::regex>& res,
           const std::string& text) {
    bool anyMay = false, may = false;
    for (size_t k = 0; k < terms.size(); ++k) {
        const bool hit = std::regex_search(text, res[k]);
        if (terms[k].Kind == '+') {
            anyMay = true;
            may = may || hit;
        } else if (terms[k].Kind == '&' && !hit) {
            return false;
        } else if (terms[k].Kind == '!' && hit) {
            return false;
        }
    }
    return !anyMay || may;
}

TEST(RegexTermsTest, RandomPatternsKeepWhatTheReferenceKeepsOnEveryPath) {
    std::mt19937 rng(36);
    int runs = 0, kept = 0;
    for (int round = 0; round < 40; ++round) {
        TempFolder dir;
        std::string log;
        const size_t lines = 50 + rng() % 300;
        const bool special = rng() % 4 == 0;
        for (size_t k = 0; k < lines; ++k)
            log += RandomLogLine(rng, special);
        const std::string file = dir.Write("log.txt", log);

        std::vector<Term> terms;
        const size_t count = 1 + rng() % 3;
        for (size_t k = 0; k < count; ++k)
            terms.push_back({"+&!"[rng() % 3], RandomPattern(rng)});
        const bool caseSensitive = rng() % 2;
        std::string search;
        std::vector<std::regex> res;
        for (const Term& t : terms) {
            search += std::string(1, t.Kind) + "\"" + t.Pattern + "\"";
            auto flags = std::regex::ECMAScript;
            if (!caseSensitive) flags |= std::regex::icase;
            res.emplace_back(t.Pattern, flags);
        }
        std::string expected;
        int64_t expectedLines = 0;
        for (const std::string& text : test::NaiveLines(log)) {
            if (text.empty() || !Keeps(terms, res, text)) continue;
            expected += text + "\n";
            ++expectedLines;
        }

        RunInput in;
        in.Files = {file};
        in.LastFileIndex = 0;
        in.TempDir = dir.Path();
        in.SearchString = search;
        in.Regex = true;
        in.CaseSensitive = caseSensitive;
        in.Separator = 0;
        in.Cache = CacheType::Memory;
        in.ChunkSize = std::vector<uint64_t>{700, 4096, 1 << 20}[rng() % 3];
        in.BlockSize = std::vector<size_t>{64, 1024, 256 << 10}[rng() % 3];
        in.Threads = 1 + rng() % 2;
        ASSERT_EQ(CheckRequestPatterns(RequestOf(in)), "") << search;
        struct Path {
            const char* Name;
            std::optional<ScanStrategy> Strategy;
            bool Checker;
        };
        for (const Path& path : {Path{"region", std::nullopt, false},
                                 Path{"line by line", ScanStrategy::LineByLine, false},
                                 Path{"every line", ScanStrategy::EveryLineAvx2, false},
                                 Path{"checker", std::nullopt, true}}) {
            ForceScanStrategy(path.Strategy);
            ForceRegexChecker(path.Checker);
            const Found got = Search(in);
            ForceScanStrategy(std::nullopt);
            ForceRegexChecker(false);
            ASSERT_TRUE(got.Completed);
            EXPECT_EQ(got.Lines, expectedLines)
                << path.Name << ": " << search << " case " << caseSensitive;
            EXPECT_EQ(got.Text, expected) << path.Name << ": " << search;
            ++runs;
        }
        // Through the index, made by the first run and read by the second.
        in.UseIndex = true;
        in.IndexDir = dir.Path() + "/index";
        in.SpanShift = 10;
        in.SignBytes = uint64_t{1} << 40;
        Search(in);
        const Found indexed = Search(in);
        EXPECT_EQ(indexed.Text, expected) << "indexed: " << search;
        kept += expectedLines > 0;
    }
    EXPECT_GT(kept, 12);  // the patterns do find lines
    EXPECT_EQ(runs, 160);
}

// The line rules on every path: the CR of a CR LF line end, a lone CR, a zero
// byte, the 4096-byte cut and a byte 1A.
TEST(RegexTermsTest, PatternsSeeTheLinesTextOnEveryPath) {
    TempFolder dir;
    const std::string log = "one acc3x\r\nacc3y\n" + std::string("tw\ro acc3z\n") +
                            std::string("thr\0ee acc3w\n", 13) + std::string(4094, 'q') +
                            "acc3v\n" + "acc3u\r\n\x1A" + "acc3t\n";
    const std::string file = dir.Write("log.txt", log);
    struct Case {
        const char* Search;
        int64_t Lines;
    } cases[] = {
        {"acc3x$", 1},   // the CR of CR LF is no part of the line
        {"x\\s*$", 1},   // nor does a space class see it
        {"two acc", 1},  // a lone CR drops out of the text
        {"ee acc", 0},   // a zero byte ends the text
        {"thr$", 1},
        {"qac$", 1},  // the long line ends at 4096 bytes
        {"acc3v", 0},
        {"^acc3.$", 2},  // y, u; t stands past the 1A
        {"!acc3", 2},    // "thr", and the long line cut before its acc3
        {"\"^[a-z]+ acc3\"", 2},
    };
    for (const Case& c : cases) {
        RunInput in;
        in.Files = {file};
        in.LastFileIndex = 0;
        in.TempDir = dir.Path();
        in.SearchString = c.Search;
        in.Regex = true;
        in.Separator = 0;
        in.Cache = CacheType::Memory;
        for (size_t block : {size_t{64}, size_t{256} << 10})
            for (int path = 0; path < 3; ++path) {
                in.BlockSize = block;
                if (path == 1) ForceScanStrategy(ScanStrategy::LineByLine);
                ForceRegexChecker(path == 2);
                EXPECT_EQ(Search(in).Lines, c.Lines)
                    << c.Search << " path " << path << " block " << block;
                ForceScanStrategy(std::nullopt);
                ForceRegexChecker(false);
            }
    }
}

TEST(RegexTermsTest, RefusedPatternsNameTheFaultAndItsPlace) {
    struct Case {
        const char* Pattern;
        size_t Position;
        const char* Says;
    } cases[] = {
        {"acc(3", 4, "not closed"},
        {"ab)", 3, "without a '('"},
        {"[a-", 1, "not closed"},
        {"[z-a]", 3, "before its start"},
        {"*a", 1, "nothing to repeat"},
        {"a{1001}", 2, "above 1000"},
        {"a{3,2}", 2, "less than n"},
        {"a{2", 4, "not closed"},
        {"x{", 2, "must start a repeat"},
        {"a**", 3, "repeat of a repeat"},
        {"(?=a)", 1, "look-arounds"},
        {"(?i)a", 1, "look-arounds or options"},
        {"a\\1", 2, "unknown escape"},
        {"a\\n", 2, "no line end"},
        {"\\x4", 1, "two hexadecimal digits"},
        {"\\x{110000}", 1, "code point"},
        {"[[:alpha:]]", 2, "POSIX"},
        {"a++", 3, "possessive"},
        {"x\\", 2, "at the end"},
        {"^*", 2, "nothing to repeat"},
        {"(((((((((((a){1000}){1000})))))))))", 1, "too large"},
    };
    for (const Case& c : cases) {
        const std::optional<PatternError> e = CheckPattern(c.Pattern);
        ASSERT_TRUE(e) << c.Pattern;
        EXPECT_EQ(e->Position, c.Position) << c.Pattern << ": " << e->Message;
        EXPECT_NE(e->Message.find(c.Says), std::string::npos) << c.Pattern << ": " << e->Message;
    }
    for (const char* fine : {"acc3[0-9]{4}", "a|", "(a|b)*c", "[]a]", "\\{", "x{2,}?", "é+"})
        EXPECT_FALSE(CheckPattern(fine)) << fine;

    // A run reports the first bad pattern of the request and of those it lies within.
    SearchRequest request = ParseRequest("ok&\"a(\"", true, true);
    EXPECT_NE(CheckRequestPatterns(request).find("\"a(\""), std::string::npos);
    SearchRequest outer = ParseRequest("fine", true, true);
    outer.Within.push_back(ParseRequest("[x", true, true));
    EXPECT_NE(CheckRequestPatterns(outer).find("character 1"), std::string::npos);
    EXPECT_EQ(CheckRequestPatterns(ParseRequest("a(", true, false)), "");  // plain terms
}

TEST(RegexTermsTest, RequiredLiteralsComeFromThePatternsStructure) {
    using L = std::vector<std::vector<std::string>>;
    struct Case {
        const char* Pattern;
        L Literals;
    } cases[] = {
        {"acc3[0-9]{4}", {{"acc3"}}},
        {"char:[A-Z][a-z]+[0-9]", {{"char:"}}},
        {"[a-z]+\\d", {}},
        {"(foo|bar)baz", {{"foo", "bar"}, {"baz"}}},
        {"(foo|b*)x", {{"x"}}},
        {"(?:ab){3}", {{"ababab"}}},
        {"(?:ab)+c", {{"ab"}, {"c"}}},
        {"x?yz", {{"yz"}}},
        {"^login\\.ok$", {{"login.ok"}}},
        {"a|b[0-9]", {{"a", "b"}}},
        {"a.*b", {{"a"}, {"b"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequiredLiterals(c.Pattern, CodePageId::Utf8), c.Literals) << c.Pattern;
    // In the bytes of the page: one byte for each Cyrillic letter in Windows-1251.
    EXPECT_EQ(RequiredLiterals("Привет\\d", CodePageId::Windows1251),
              (L{{"\xCF\xF0\xE8\xE2\xE5\xF2"}}));
    EXPECT_EQ(RequiredLiterals("Привет\\d", CodePageId::Utf8), (L{{"Привет"}}));
}

TEST(RegexTermsTest, PatternsAreBuiltForEachFilesCodePage) {
    TempFolder dir;
    std::string cyr;
    ASSERT_TRUE(EncodeFromUtf8(CodePageId::Windows1251, "Привет мир\nпока\nПРИВЕТ\n", cyr));
    RunInput in;
    in.Files = {dir.Write("cp1251.log", cyr), dir.Write("utf8.log", "Привет всем\nhello\n")};
    in.LastFileIndex = 1;
    in.TempDir = dir.Path();
    in.FilePages = {CodePageId::Windows1251, CodePageId::Utf8};
    in.Regex = true;
    in.Separator = 0;
    in.Cache = CacheType::Memory;
    struct Case {
        const char* Search;
        bool CaseSensitive;
        int64_t Lines;
    } cases[] = {
        {"^Прив[а-я]т\\s", true, 2},  // a Cyrillic range is one byte in Windows-1251
        {"^[^a-z]{4}$", true, 1},     // "пока": four characters, eight bytes in UTF-8
        {"^.{6}$", true, 1},          // "ПРИВЕТ"
        {"привет", false, 0},         // only A..Z fold
        {"&\"ПРИВЕТ|hello\"", true, 2},
        {"!ё", true, 5},  // no line has it: nothing excluded
        {"ё", true, 0},
    };
    for (const Case& c : cases) {
        in.SearchString = c.Search;
        in.CaseSensitive = c.CaseSensitive;
        for (bool checker : {false, true}) {
            ForceRegexChecker(checker);
            EXPECT_EQ(Search(in).Lines, c.Lines) << c.Search << (checker ? " (checker)" : "");
            ForceRegexChecker(false);
        }
    }
    // Without a page per file the patterns are built for the one page given.
    in.FilePages.clear();
    in.Files = {in.Files[0]};
    in.LastFileIndex = 0;
    in.LinePage = CodePageId::Windows1251;
    in.SearchString = "\"^П[а-я]+т \"";
    EXPECT_EQ(Search(in).Lines, 1);
}

TEST(RegexTermsTest, MarkedSpansAreTheMayAndMustMatches) {
    SearchRequest request = ParseRequest("acc3[0-9]{2}&\"x+\"!zzz", true, true);
    std::string error;
    const auto terms = RegexTerms::Make(request, error);
    ASSERT_TRUE(terms) << error;
    std::vector<std::pair<size_t, size_t>> spans;
    terms->FindMatches("acc312 xx acc3 acc399x", spans);
    const std::vector<std::pair<size_t, size_t>> expected{{0, 6}, {7, 9}, {15, 21}, {21, 22}};
    EXPECT_EQ(spans, expected);
    // A refused request makes nothing.
    EXPECT_FALSE(RegexTerms::Make(ParseRequest("(", true, true), error));
    EXPECT_NE(error.find("not closed"), std::string::npos);
}

TEST(RegexTermsTest, CommandLineTakesPatternsAndRefusesBadOnesWithStatusTwo) {
    TempFolder dir;
    std::string cyr;
    ASSERT_TRUE(EncodeFromUtf8(CodePageId::Windows1251, "Вход acc31234\r\nвыход acc3x\r\n", cyr));
    const std::string log = dir.Write("game.log", cyr);
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Out;  // the lines printed, as the log holds them
        const char* Err;  // a part of the message
    } cases[] = {
        {{"--regex", "acc3[0-9]{4}$", log}, 0, cyr.substr(0, 13) + "\n", ""},
        {{"--regex", "-i", "^ВХОД", log}, 1, "", ""},  // only A..Z fold
        {{"--regex", "^[А-Я]\\w*", log}, 0, cyr.substr(0, 13) + "\n", ""},
        {{"--regex", "!^Вход", log}, 0, cyr.substr(15, 11) + "\n", ""},
        {{"--regex", "acc(3", log}, 2, "", "'(' is not closed with ')' (at character 4)"},
        {{"--regex", "&x{2,1}", log}, 2, "", "less than n (at character 2)"},
        {{"acc(3", log}, 1, "", ""},  // without --regex a plain term
    };
    for (const Case& c : cases) {
        const test::CliRun run = test::RunCli(c.Args);
        EXPECT_EQ(run.status, c.Status) << c.Args[1] << ": " << run.err;
        EXPECT_EQ(run.out, c.Out) << c.Args[1];
        EXPECT_NE(run.err.find(c.Err), std::string::npos) << c.Args[1] << ": " << run.err;
    }
}

}  // namespace
}  // namespace tallyrook
