// The sample logs in samples/ and the corpus generator that makes them
// (bench/samples/regenerate.sh).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tallyrook {
namespace {

namespace fs = std::filesystem;

// Runs the corpus generator through the shell and compares the files it writes byte for byte, then
// checks the kept sample logs directly. GenCorpusTest gives each test its own scratch folder: Dir
// names output folders in it, Generate fills them, and FolderBytes reads one into a map that can
// be compared whole. The SampleLogs tests do not run the generator; they read the samples folder
// and pass its bytes through SplitLines and the format checks. The lines are views, so the bytes
// must outlive them.
fs::path GeneratorPath() {
    // The two parent_path calls drop the binary's name and then its folder: /b/src/app leads to
    // /b/bench/gen_corpus.
    return fs::path(TALLYROOK_SEARCH_BIN).parent_path().parent_path() / "bench" / "gen_corpus";
}

// Makes s one shell word. A single quote cannot stand inside single quotes, so the quoting is
// closed, an escaped quote added and the quoting opened again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under dir, by path relative to dir.
std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
    // Sorted by path, so begin() and the order of a walk do not depend on the order in which the
    // directory lists its entries.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).generic_string()] = FileBytes(entry.path());
    return files;
}

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (fs::path(testing::TempDir()) / "samples_XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in pattern itself. On failure path_ stays
        // empty, which SetUp checks and the destructor skips.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        // With an error_code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Runs the generator; true when it exits with 0.
bool Generate(const std::string& args) {
    // args goes in unquoted so that it can carry options and redirections; callers must quote the
    // paths in it themselves.
    const std::string cmd = Quoted(GeneratorPath().string()) + " " + args + " >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

class GenCorpusTest : public testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(fs::exists(GeneratorPath()))
            << GeneratorPath() << " is missing: build everything with scripts/build.sh";
        ASSERT_FALSE(scratch_.path().empty());
    }
    fs::path Dir(const std::string& name) const { return scratch_.path() / name; }

    ScratchFolder scratch_;
};

TEST_F(GenCorpusTest, SameArgumentsGiveSameBytesAndExactSizes) {
    ASSERT_TRUE(Generate(Quoted(Dir("a").string()) + " 1 3 5"));
    ASSERT_TRUE(Generate(Quoted(Dir("b").string()) + " 1 3 5"));
    const auto a = FolderBytes(Dir("a"));
    const auto b = FolderBytes(Dir("b"));
    // Checked before the comparison, since two empty folders would also be equal.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a, b);
    // 1 MiB split over three files, the last one taking the remainder.
    const std::vector<size_t> want = {349525, 349525, 349526};
    // 1048576 / 3 is 349525 with 1 left over. The map walks the names in order, so the file with
    // the extra byte comes last.
    std::vector<size_t> sizes;
    for (const auto& [name, bytes] : a)
        sizes.push_back(bytes.size());
    EXPECT_EQ(sizes, want);
    EXPECT_EQ(a.begin()->first, "server_000.log");
}

TEST_F(GenCorpusTest, SeedChangesTheOutput) {
    ASSERT_TRUE(Generate(Quoted(Dir("a").string()) + " 96K 1 5"));
    ASSERT_TRUE(Generate(Quoted(Dir("b").string()) + " 96K 1 6"));
    const auto a = FolderBytes(Dir("a"));
    const auto b = FolderBytes(Dir("b"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a.begin()->second.size(), 96u * 1024);
    // Compares the contents alone, so a mere difference in file names could not pass for a changed
    // output.
    EXPECT_NE(a.begin()->second, b.begin()->second);
}

TEST_F(GenCorpusTest, RejectsBadArguments) {
    const std::string dir = Quoted(Dir("a").string());
    EXPECT_FALSE(Generate(dir + " 0 1 2>/dev/null"));
    EXPECT_FALSE(Generate(dir + " 1 0 2>/dev/null"));
    EXPECT_FALSE(Generate("--kinds=NOPE " + dir + " 1 1 2>/dev/null"));
    EXPECT_FALSE(Generate("--name=x.log " + dir + " 1 2 2>/dev/null"));
    // The same option with one file is accepted, which ties the refusal above to asking for two
    // files under one name.
    EXPECT_TRUE(Generate("--name=x.log " + dir + " 1 1"));
}

// The files kept in git are exactly what bench/samples/regenerate.sh makes, so
// the README's command lines stay true; and samples/ holds nothing else, so
// that opening it in the program shows logs only.
TEST_F(GenCorpusTest, SamplesMatchTheGenerator) {
    const fs::path samples = TALLYROOK_SAMPLES;
    const std::string cmd = "bash " + Quoted(TALLYROOK_SAMPLES_SCRIPT) + " " +
                            Quoted(GeneratorPath().string()) + " " + Quoted(Dir("s").string()) +
                            " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto kept = FolderBytes(samples);
    const auto made = FolderBytes(Dir("s"));
    // Two loops are needed: this one finds kept files that were not generated, the next finds
    // generated files that are missing or differ.
    for (const auto& [name, bytes] : kept)
        EXPECT_TRUE(made.count(name)) << "samples/" << name << " is not a generated log";
    for (const auto& [name, bytes] : made) {
        ASSERT_TRUE(kept.count(name)) << "samples/" << name << " is missing";
        // Comparing inside EXPECT_TRUE keeps a failure from printing both whole files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(kept.at(name) == bytes) << name << " differs from the generator's output";
    }
}

// --- the samples themselves -------------------------------------------------

struct SampleLine {
    std::string_view text;  // without the line end
    bool crlf;
};

// Splits at LF and takes one CR before it off the text: "a\r\n\nb" gives "a" with crlf set, then
// "" and "b" without. Empty input gives no lines.
std::vector<SampleLine> SplitLines(std::string_view bytes) {
    std::vector<SampleLine> lines;
    while (!bytes.empty()) {
        size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) nl = bytes.size();
        std::string_view line = bytes.substr(0, nl);
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) line.remove_suffix(1);
        lines.push_back({line, crlf});
        // A last line without LF has nl equal to the size, so nl + 1 would step one past the end;
        // min stops it there.
        bytes.remove_prefix(std::min(bytes.size(), nl + 1));
    }
    return lines;
}

bool IsTimestamp(std::string_view s) {
    // A 'd' stands for any digit and other characters for themselves. Only the shape is checked,
    // so a month of 99 passes.
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (s.size() != kShape.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (kShape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != kShape[i]) return false;
    }
    return true;
}

bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3;
        else
            return false;
        // i + extra is the last byte of the sequence. A two-byte lead at the very end of s is
        // refused here, before the loop below could read past it.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

std::string SampleBytes(const std::string& name) {
    return FileBytes(fs::path(TALLYROOK_SAMPLES) / name);
}

TEST(SampleLogs, EveryFileIsWellFormed) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(TALLYROOK_SAMPLES)) {
        if (entry.path().extension() != ".log") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        const std::string bytes = FileBytes(entry.path());
        // Must stop the test here, because back() and lines.front() below need at least one byte.
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes.back(), '\n') << name;
        const auto lines = SplitLines(bytes);
        const bool crlf = lines.front().crlf;
        // Starts empty for each file, so the first stamp passes and times are not compared across
        // files.
        std::string_view previous;
        for (size_t i = 0; i < lines.size(); ++i) {
            const SampleLine& line = lines[i];
            SCOPED_TRACE(name + " line " + std::to_string(i + 1));
            EXPECT_EQ(line.crlf, crlf) << "mixed line ends";
            if (line.text.empty()) continue;
            const size_t columns = 1 + std::count(line.text.begin(), line.text.end(), '\t');
            EXPECT_GE(columns, 3u);
            EXPECT_LE(columns, 40u);
            // Without a tab, find gives npos and substr takes the whole line.
            const std::string_view stamp = line.text.substr(0, line.text.find('\t'));
            ASSERT_TRUE(IsTimestamp(stamp)) << stamp;
            // The fields have fixed widths and run from year to second, so comparing the text
            // compares the times.
            EXPECT_GE(stamp, previous) << "time goes back";
            previous = stamp;
        }
    }
    // Without this count, a folder holding no logs would pass with nothing checked.
    EXPECT_EQ(files, 7);
}

TEST(SampleLogs, HoldWhatTheReadmePromises) {
    const std::string chat = SampleBytes("chat_cp1251.log");
    // Windows-1251 Cyrillic: single bytes from 0xC0 up, which do not make
    // valid UTF-8.
    EXPECT_NE(chat.find_first_of("\xc0\xe0\xee\xef\xf0"), std::string::npos);
    EXPECT_FALSE(IsUtf8(chat));
    EXPECT_NE(chat.find("!bot"), std::string::npos);

    // Kept in a named string because the lines point into it; a temporary would be gone before the
    // loop.
    const std::string mixedBytes = SampleBytes("server_mixed.log");
    const auto mixed = SplitLines(mixedBytes);
    EXPECT_TRUE(mixed.front().crlf);
    size_t longest = 0, widest = 0;
    for (const auto& line : mixed) {
        longest = std::max(longest, line.text.size());
        widest = std::max<size_t>(widest, std::count(line.text.begin(), line.text.end(), '\t'));
    }
    EXPECT_GT(longest, 4096u);
    EXPECT_EQ(widest + 1, 40u);

    // Only item records, then the line that pads the file to its exact size.
    const std::string itemBytes = SampleBytes("items.log");
    const auto items = SplitLines(itemBytes);
    EXPECT_FALSE(items.front().crlf);
    EXPECT_NE(items.back().text.find("\tSYS\tsegment end -"), std::string_view::npos);
    size_t drops = 0;
    // Leaves out the closing line checked above. Writing i + 1 on the left avoids subtracting from
    // an unsigned size.
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        const std::string_view text = items[i].text;
        if (text.empty()) continue;
        EXPECT_NE(text.find("\tITEM\t"), std::string_view::npos) << text;
        if (text.find("\tdrop\t") != std::string_view::npos) ++drops;
    }
    // The bounds count all lines, blank ones included, in whole numbers: 100 lines would need 17
    // to 32 drops.
    EXPECT_GT(drops, items.size() / 6);
    EXPECT_LT(drops, items.size() / 3);

    // The tab after the value makes it match as a whole, not as the start of a longer one.
    EXPECT_NE(SampleBytes("logins.log").find("IP:1.168.31.169\t"), std::string::npos);
    EXPECT_NE(SampleBytes("coins.log").find("\tCOIN\tfrom:"), std::string::npos);
    EXPECT_NE(SampleBytes("archive/server_2026-02-20.log").find("2026-02-20 "), std::string::npos);
}

}  // namespace
}  // namespace tallyrook
