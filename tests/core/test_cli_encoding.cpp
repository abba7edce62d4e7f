// tallyrook-search --encoding: the search string in UTF-8 is matched in each
// file's code page, and the lines are printed in UTF-8.

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Compress.h"
#include "TestSupport.h"
#include "base/CodePages.h"
#include "engine/RequestPages.h"

namespace tallyrook {
namespace {

using test::CliRun;
using test::RunCli;
using test::TempFolder;

// UTF-8 text in the bytes of a single-byte page.
std::string InPage(CodePageId page, const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(EncodeUtf32(page, DecodeUtf32(CodePageId::Utf8, utf8), out)) << utf8;
    return out;
}

std::string ToUtf8(CodePageId page, const std::string& bytes) {
    std::string out;
    EncodeUtf32(CodePageId::Utf8, DecodeUtf32(page, bytes), out);
    return out;
}

// The lines of the Windows-1251 sample that hold `term` (in its bytes), in UTF-8.
std::string SampleLinesWith(const std::string& text, const std::string& term) {
    std::string lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find(term) != std::string::npos)
            lines += ToUtf8(CodePageId::Windows1251, line) + "\n";
        at = end + 1;
    }
    return lines;
}

const std::string kHello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
const std::string kJapan = "\xE6\x97\xA5\xE6\x9C\xAC";                          // 日本

TEST(CliEncodingTest, CyrillicTermInTheWindows1251SampleIsPrintedAsUtf8) {
    const std::string sample = std::string(TALLYROOK_SAMPLES) + "/chat_cp1251.log";
    const std::string text = test::ReadFile(sample);
    const std::string term =
        "\xD0\xB8\xD1\x89\xD1\x83 \xD0\xB3\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD1\x83";  // ищу группу
    const std::string expected = SampleLinesWith(text, InPage(CodePageId::Windows1251, term));
    ASSERT_NE(expected, "");
    ASSERT_TRUE(IsValidUtf8(expected));
    for (const char* how : {"-E", "--encoding"}) {
        for (const char* page : {"auto", "windows-1251", "Windows-1251"}) {
            SCOPED_TRACE(std::string(how) + " " + page);
            const CliRun run = RunCli({how, page, "\"" + term + "\"", sample});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, expected);
        }
    }
    const CliRun joined = RunCli({"--encoding=auto", "\"" + term + "\"", sample, "--no-stream"});
    EXPECT_EQ(joined.out, expected);
}

// Files made in each single-byte page: the term is found in the page named,
// and the line comes out as the UTF-8 it was written from.
TEST(CliEncodingTest, FilesInEachNamedPage) {
    TempFolder dir;
    const std::string line = "7\t" + kHello + " \xD0\x81\xD0\xB6\n";  // Привет Ёж
    const std::string latin = "7\tcaf\xC3\xA9 na\xC3\xAFve\n";        // café naïve
    const struct {
        const char* name;
        CodePageId page;
        std::string utf8Line;
        std::string term;
    } cases[] = {
        {"koi8-r", CodePageId::Koi8R, line, kHello},
        {"cp866", CodePageId::Cp866, line, kHello},
        {"windows-1251", CodePageId::Windows1251, line, kHello},
        {"windows-1252", CodePageId::Windows1252, latin, "caf\xC3\xA9"},
        {"iso-8859-1", CodePageId::Iso8859_1, latin, "na\xC3\xAFve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = InPage(c.page, c.utf8Line);
        const std::string log = dir.Write("x.log", "1\tother\n" + bytes);
        CliRun run = RunCli({"-E", c.name, c.term, log});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.utf8Line);
        // The same file read as UTF-8 holds no such term.
        run = RunCli({"-E", "utf-8", c.term, log});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// auto: a UTF-8 file is searched as UTF-8, a Windows-1251 one (or the page
// --config names) as that page, each in the same run, in file order; sorted
// lines and counted values come out in UTF-8 too.
TEST(CliEncodingTest, AutoTellsEachFilesPage) {
    TempFolder dir;
    const std::string a = "2\t" + kHello + " utf\n";
    const std::string b = "1\t" + kHello + " cp\n";
    dir.Write("a.log", "0\tplain ascii\n" + a);
    dir.Write("b.log", InPage(CodePageId::Windows1251, b));
    CliRun run = RunCli({"-E", "auto", kHello, dir.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, a + b);

    run = RunCli({"-E", "auto", kHello, dir.Path(), "--sort", "0"});
    EXPECT_EQ(run.out, b + a);
    run = RunCli({"-E", "auto", kHello, dir.Path(), "--sort", "1:desc", "--cache", "disk"});
    EXPECT_EQ(run.out, a + b);

    // The same word in both files is one value.
    run = RunCli({"-E", "auto", kHello, dir.Path(), "--count-by", "1"});
    EXPECT_EQ(run.out, "1\t" + kHello + " utf\n1\t" + kHello + " cp\n");
    dir.Write("c.log", InPage(CodePageId::Windows1251, "3\t" + kHello + " utf\n"));
    run = RunCli({"-E", "auto", kHello, dir.Path(), "--count-by", "1"});
    EXPECT_EQ(run.out, "2\t" + kHello + " utf\n1\t" + kHello + " cp\n");

    // A KOI8-R log when the settings file names KOI8-R.
    TempFolder koi;
    const std::string k = "5\t" + kHello + "\n";
    koi.Write("k.log", InPage(CodePageId::Koi8R, k));
    const std::string cfg = dir.Write("my.cfg", "CodePage=KOI8-R\r\nTab0_0=-1\r\n");
    run = RunCli({"--config", cfg, "-E", "auto", kHello, koi.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, k);
    run = RunCli({"-E", "auto", kHello, koi.Path()});
    EXPECT_EQ(run.status, 1) << "read as Windows-1251 it holds no such word";
}

// Lines of plain ASCII filling more than the first 64 KiB of a log.
std::string AsciiLines(size_t bytes) {
    std::string text;
    for (int n = 0; text.size() < bytes; ++n)
        text += std::to_string(n) + "\tlogin\tplayer" + std::to_string(n % 97) + "\n";
    return text;
}

// auto: ASCII reads the same in every page, so a log whose first 64 KiB are
// ASCII is told by the bytes after them: in a file, a compressed file and on
// standard input alike.
TEST(CliEncodingTest, AutoTellsThePageFromTheFirstBytesThatAreNotAscii) {
    TempFolder dir;
    const std::string head = AsciiLines(size_t{100} << 10);
    const std::string chat = "9\tmsg:" + kHello + "\n";
    const struct {
        const char* name;
        CodePageId page;
        bool gzip;
        bool input;
    } cases[] = {
        {"1251 file", CodePageId::Windows1251, false, false},
        {"utf-8 file", CodePageId::Utf8, false, false},
        {"1251 gzip", CodePageId::Windows1251, true, false},
        {"1251 input", CodePageId::Windows1251, false, true},
        {"1251 gzip input", CodePageId::Windows1251, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = head + "8\tplain\n" +
                            (c.page == CodePageId::Utf8 ? chat : InPage(c.page, chat)) + "7\tend\n";
        if (c.gzip) bytes = test::Gzip(bytes);
        test::ChildSetup setup;
        std::string source = "-";
        if (c.input)
            setup.input = bytes;
        else
            source = dir.Write(c.gzip ? "a.log.gz" : "a.log", bytes);
        const CliRun run = RunCli({"-E", "auto", kHello, source}, setup);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, chat);
    }
}

// auto never prints bytes that are not UTF-8: a line that is not UTF-8 in a
// file taken as UTF-8 is read in the legacy page, alone or among lines of
// other files, sorted or not; a UTF-8 line cut to the length limit loses only
// its cut character.
TEST(CliEncodingTest, AutoPrintsUtf8OnlyWhenALaterLineIsInTheLegacyPage) {
    TempFolder dir;
    const std::string utf8Line = "1\tmsg " + kHello + " utf\n";
    const std::string cpLine = "2\tmsg " + kHello + " cp\n";
    // Past the 64 KiB that told UTF-8.
    dir.Write("a.log",
              utf8Line + AsciiLines(size_t{70} << 10) + InPage(CodePageId::Windows1251, cpLine));
    // Cut to 4096 bytes inside "р".
    dir.Write("b.log", "3\tmsg" + std::string(4088, 'x') + kHello + "\n");
    const std::string cutShown = "3\tmsg" + std::string(4088, 'x') + "\xD0\x9F\xEF\xBF\xBD\n";
    const std::vector<std::vector<std::string>> runs = {
        {"-E", "auto", "msg", dir.Path() + "/a.log"},
        {"-E", "auto", "msg", dir.Path()},
        {"-E", "auto", "msg", dir.Path(), "--sort", "0"},
        {"-E", "auto", "msg", dir.Path(), "--sort", "0", "--cache", "disk"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.back());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(IsValidUtf8(run.out));
        EXPECT_EQ(run.out.substr(0, utf8Line.size() + cpLine.size()), utf8Line + cpLine);
        if (args[3] == dir.Path()) {
            EXPECT_EQ(run.out.substr(utf8Line.size() + cpLine.size()), cutShown);
        }
    }
}

// A UTF-8 byte order mark starts the file, not its first column.
TEST(CliEncodingTest, ByteOrderMarkIsNoPartOfColumnZero) {
    TempFolder dir;
    const std::string log = dir.Write("bom.log",
                                      "\xEF\xBB\xBF"
                                      "b\t" +
                                          kHello + "\na\tx\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-E", "auto", "", log}, "b\t" + kHello + "\na\tx\n"},
        {{"-E", "auto", "", log, "--sort", "0"}, "a\tx\nb\t" + kHello + "\n"},
        {{"-E", "utf-8", "", log, "--columns", "0"}, "b\na\n"},
        {{"-E", "auto", "", log, "--count-by", "0"}, "1\tb\n1\ta\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// With --encoding the summary names the sort column in UTF-8 too, a name
// cut inside a character without that character.
TEST(CliEncodingTest, ColumnNamesInTheSummaryAreUtf8) {
    TempFolder dir;
    const std::string name = "\xD0\x98\xD0\xBC\xD1\x8F";  // Имя
    const std::string log =
        dir.Write("a.log", "1\tx\n2\t" + InPage(CodePageId::Windows1251, name) + "\tb\n");
    const CliRun run = RunCli({"-E", "auto", "", log, "--sort", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsValidUtf8(run.err)) << run.err;
    EXPECT_NE(run.err.find("sorted Ascending by column 1 (\xD0\x98\xD0\xBC)"), std::string::npos)
        << run.err;
}

// A term a file's page cannot hold: a must term keeps no line of the file, a
// may term is left out, an exclude term excludes nothing.
TEST(CliEncodingTest, TermsAPageCannotHold) {
    TempFolder dir;
    const std::string u = "1\t" + kHello + " " + kJapan + "\n";
    const std::string c = "2\t" + kHello + "\n";
    dir.Write("a.log", u);
    dir.Write("b.log", InPage(CodePageId::Windows1251, c));
    const struct {
        std::string request;
        std::string out;
    } cases[] = {
        {kHello + "&" + kJapan, u}, {kJapan, u},       {kJapan + "+" + kHello, u + c},
        {kHello + "!" + kJapan, c}, {"!" + kJapan, c},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.request);
        const CliRun run = RunCli({"-E", "auto", t.request, dir.Path()});
        EXPECT_EQ(run.out, t.out) << run.err;
        EXPECT_EQ(run.status, 0);
    }
    // A page named for every file: such a term is a mistake.
    const CliRun run = RunCli({"-E", "windows-1251", "!" + kJapan, dir.Path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the term '" + kJapan + "' cannot be written in Windows-1251"),
              std::string::npos)
        << run.err;
}

TEST(CliEncodingTest, WithoutTheOptionBytesAreUnchanged) {
    TempFolder dir;
    const std::string bytes = "1\t" + InPage(CodePageId::Windows1251, kHello) + "\n";
    const std::string log = dir.Write("a.log", bytes);
    const CliRun run = RunCli({kHello, log});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, bytes);
    // A UTF-8 page prints the bytes as the file holds them, invalid ones too.
    const std::string odd = "1\tab\xFF\n";
    EXPECT_EQ(RunCli({"-E", "utf-8", "ab", dir.Write("b.log", odd)}).out, odd);
}

TEST(CliEncodingTest, UsageErrors) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", "1\tx\n");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-E", "latin-9", "x", log}, "bad encoding 'latin-9'"},
        {{"--encoding=", "x", log}, "bad encoding ''"},
        {{"x", log, "-E"}, "option -E needs a value"},
        {{"-E", "auto", "\xCF\xF0", log}, "with --encoding the search string must be UTF-8"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The request in a page: what each kind of term becomes when the page lacks it.
TEST(RequestPagesTest, TermsOutsideThePage) {
    const std::string cp = InPage(CodePageId::Windows1251, kHello);
    SearchRequest utf8;
    utf8.MustTerms = {kHello};
    utf8.MayTerms = {kJapan, "a"};
    utf8.ExcludeTerms = {kJapan, kHello};
    SearchRequest out;
    ASSERT_TRUE(EncodeRequest(utf8, CodePageId::Windows1251, out));
    EXPECT_EQ(out.MustTerms, std::vector<std::string>{cp});
    EXPECT_EQ(out.MayTerms, std::vector<std::string>{"a"});
    EXPECT_EQ(out.ExcludeTerms, std::vector<std::string>{cp});
    ASSERT_TRUE(EncodeRequest(utf8, CodePageId::Utf8, out));
    EXPECT_EQ(out.MayTerms, utf8.MayTerms);
    EXPECT_EQ(out.ExcludeTerms, utf8.ExcludeTerms);

    utf8.MayTerms = {kJapan};
    EXPECT_FALSE(EncodeRequest(utf8, CodePageId::Windows1251, out)) << "no may term is left";
    utf8.MayTerms = {};
    utf8.MustTerms = {kHello, kJapan};
    EXPECT_FALSE(EncodeRequest(utf8, CodePageId::Koi8R, out));
    EXPECT_EQ(*FirstTermOutside(utf8, CodePageId::Koi8R), kJapan);
    EXPECT_EQ(FirstTermOutside(utf8, CodePageId::Utf8), nullptr);
}

}  // namespace
}  // namespace tallyrook
