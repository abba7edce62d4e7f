// The options of tallyrook-search in-process: ParseCliOptions on every form it
// accepts and every usage error it gives, --help's option lines, and the bash
// completion and the manual page held to the option table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "cli/CliOptions.h"
#include "cli/OptionTable.h"

namespace tallyrook {
namespace {

using cli::CliOption;
using cli::CliOptions;

// TALLYROOK_THREADS of whoever runs the tests must not reach the parser.
class CliOptionsTest : public ::testing::Test {
  protected:
    // Runs before each CliOptionsTest case, so a thread count set in the caller's shell cannot
    // change what a row of arguments parses to.
    void SetUp() override {
        // The value is copied into a string first, because the pointer from getenv need not stay
        // valid once unsetenv has run.
        if (const char* threads = std::getenv("TALLYROOK_THREADS")) saved_ = threads;
        ::unsetenv("TALLYROOK_THREADS");
    }
    // Puts the variable back for whatever runs later in this process. When it was not set before,
    // there is nothing to do, since SetUp left it unset.
    void TearDown() override {
        if (saved_) ::setenv("TALLYROOK_THREADS", saved_->c_str(), 1);
    }

  private:
    // Empty optional: the variable was not set. An optional that holds "" means it was set to
    // nothing, and TearDown restores it as such.
    std::optional<std::string> saved_;
};

// What one call of ParseCliOptions gave, returned by value so that a test can look at the result,
// the options and the message together.
struct Parsed {
    bool ok = false;
    CliOptions options;
    std::string error;
};

// ParseCliOptions on these words, as they follow the program's name.
Parsed Parse(std::vector<std::string> args) {
    // The parser takes argv as main gets it, as pointers to non-const char, hence the cast; the
    // literal itself must not be written to. The other pointers lead into the strings of args,
    // which is a by-value copy, so they hold until Parse returns and the caller's table stays
    // untouched.
    std::vector<char*> argv{const_cast<char*>("tallyrook-search")};
    for (std::string& a : args)
        argv.push_back(a.data());
    // argv ends with a null pointer, as main's does, and the count passed below leaves it out: for
    // the words x and a the vector has 4 entries and argc is 3.
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.ok = cli::ParseCliOptions(static_cast<int>(argv.size()) - 1, argv.data(), parsed.options,
                                     parsed.error);
    return parsed;
}

// Shows the words of a failing row. The brackets keep empty words and words with spaces visible:
// "" and "-" become "[] [-] ".
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += "[" + a + "] ";
    return text;
}

// Each row is one faulty command line and the complete message it must give. Messages are compared
// whole, so a change of wording in the parser has to be made here too.
TEST_F(CliOptionsTest, UsageErrorsGiveTheirMessage) {
    // The shared tails start with the quote that closes the bad word, so a row gives only the
    // start: "bad column '32" plus this tail is the full message.
    const std::string badColumn = "': columns are numbers from 0 to 31";
    const std::string badOrder = "': use asc or desc, and num to compare numbers";
    // Starts after the closing quote, unlike the two above, because the option's name stands
    // between the bad word and the tail: "bad time 'later' for --until" and then this.
    const std::string badTime =
        ": use YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD HH:MM:SS or -30m, -2h, -7d";
    // In most rows x is the search string and a the source, so that the option under test is the
    // one thing wrong. Numeric limits are tried one step outside: 32 where columns end at 31, 257
    // where threads end at 256, 2147483648 where --top ends at 2147483647.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "missing SEARCH-STRING and SOURCE"},
        {{"x"}, "missing SOURCE"},
        {{"--count", "x"}, "missing SOURCE"},
        // Values: columns, sort keys, counts, names.
        {{"x", "a", "--columns", "-1"}, "bad column '-1" + badColumn},
        {{"x", "a", "--columns", "32"}, "bad column '32" + badColumn},
        {{"x", "a", "--columns", "a"}, "bad column 'a" + badColumn},
        {{"x", "a", "--columns", "5-2"}, "bad column range '5-2'"},
        {{"x", "a", "--sort", "40"}, "bad column '40" + badColumn},
        {{"x", "a", "--sort", "1:up"}, "bad sort order 'up" + badOrder},
        {{"x", "a", "--sort", "1:num:num"}, "bad sort order 'num:num" + badOrder},
        {{"x", "a", "--sort", "1:asc:desc"}, "bad sort order 'asc:desc" + badOrder},
        {{"x", "a", "--sort", "1:"}, "bad sort order '" + badOrder},
        {{"x", "a", "--sort", "1:numeric"}, "bad sort order 'numeric" + badOrder},
        {{"x", "a", "--sort", "num"}, "bad column 'num" + badColumn},
        {{"x", "a", "--count-by", "32"}, "bad column '32" + badColumn},
        {{"x", "a", "--time-column", "x", "--since", "2026-01-01"}, "bad column 'x" + badColumn},
        {{"x", "a", "--count-by", "2", "--top", "0"},
         "bad count '0' for --top: use 1 to 2147483647"},
        {{"x", "a", "--count-by", "2", "--top", "-1"},
         "bad count '-1' for --top: use 1 to 2147483647"},
        {{"x", "a", "--count-by", "2", "--top", "2147483648"},
         "bad count '2147483648' for --top: use 1 to 2147483647"},
        {{"x", "a", "--preset", "9"}, "bad preset '9': presets are numbered 1 to 8"},
        {{"x", "a", "--preset", "0"}, "bad preset '0': presets are numbered 1 to 8"},
        {{"x", "a", "--separator", "ab"}, "bad separator 'ab': use tab, none or one byte"},
        {{"x", "a", "--separator="}, "bad separator '': use tab, none or one byte"},
        // A letter beyond ASCII is more than one byte of UTF-8.
        {{"x", "a", "--separator", "\xc3\xa9"},
         "bad separator '\xc3\xa9': use tab, none or one byte (it is 2 bytes)"},
        {{"x", "a", "--cache", "ram"}, "bad cache 'ram': use memory or disk"},
        {{"x", "a", "--threads", "0"}, "bad thread count '0': use 1 to 256"},
        {{"x", "a", "--threads", "abc"}, "bad thread count 'abc': use 1 to 256"},
        {{"x", "a", "--threads=257"}, "bad thread count '257': use 1 to 256"},
        {{"x", "a", "--since", "yesterday"}, "bad time 'yesterday' for --since" + badTime},
        {{"x", "a", "--until", "later"}, "bad time 'later' for --until" + badTime},
        {{"x", "a", "--timeline", "7m"},
         "bad bucket '7m' for --timeline: use a number and s, m, h or d (1s, 10s, 1m, 5m, 15m, "
         "1h, 1d...) that divides a day, or whole days up to 366d"},
        // Longer than a day but not whole days, and too long a bucket.
        {{"x", "a", "--timeline", "25h"},
         "bad bucket '25h' for --timeline: use a number and s, m, h or d (1s, 10s, 1m, 5m, 15m, "
         "1h, 1d...) that divides a day, or whole days up to 366d"},
        {{"x", "a", "--timeline", "3600000s"},
         "bad bucket '3600000s' for --timeline: use a number and s, m, h or d (1s, 10s, 1m, 5m, "
         "15m, 1h, 1d...) that divides a day, or whole days up to 366d"},
        {{"x", "a", "--timeline", "1000000d"},
         "bad bucket '1000000d' for --timeline: use a number and s, m, h or d (1s, 10s, 1m, 5m, "
         "15m, 1h, 1d...) that divides a day, or whole days up to 366d"},
        // An empty range: nothing could be kept.
        {{"x", "a", "--since", "2026-03-14", "--until", "2026-03-13"},
         "--since (2026-03-14 00:00:00) is not before --until (2026-03-13 00:00:00): no line can "
         "be kept"},
        {{"x", "a", "--since", "2026-03-14 10:00", "--until", "2026-03-14 10:00"},
         "--since (2026-03-14 10:00:00) is not before --until (2026-03-14 10:00:00): no line can "
         "be kept"},
        {{"x", "a", "-E", "latin-9"},
         "bad encoding 'latin-9': use auto, utf-8, windows-1251, koi8-r, cp866, windows-1252 or "
         "iso-8859-1"},
        // A value missing at the end, named as it was typed.
        {{"x", "a", "--count-by"}, "option --count-by needs a value"},
        {{"x", "a", "--columns"}, "option --columns needs a value"},
        {{"x", "a", "--label"}, "option --label needs a value"},
        {{"x", "a", "-E"}, "option -E needs a value"},
        // An on/off option never takes a value: `--recursive=no` must not recurse.
        {{"x", "a", "--recursive=no"}, "option '--recursive' takes no value"},
        {{"x", "a", "--ignore-case=false"}, "option '--ignore-case' takes no value"},
        {{"x", "a", "--case-sensitive=yes"}, "option '--case-sensitive' takes no value"},
        {{"x", "a", "--count=no"}, "option '--count' takes no value"},
        {{"x", "a", "--count="}, "option '--count' takes no value"},
        {{"x", "a", "--no-stream=0"}, "option '--no-stream' takes no value"},
        {{"x", "a", "--follow=1"}, "option '--follow' takes no value"},
        {{"x", "a", "--help=no"}, "option '--help' takes no value"},
        {{"x", "a", "--version=2"}, "option '--version' takes no value"},
        // Unknown: a long option's whole word is named; a short one in a
        // group is named with its group.
        {{"x", "a", "--frobnicate"}, "unknown option --frobnicate"},
        {{"x", "a", "--frob=1"}, "unknown option --frob=1"},
        {{"x", "a", "--=x"}, "unknown option --=x"},
        {{"x", "a", "-rx"}, "unknown option -x in -rx"},
        {{"x", "a", "-ir", "-E"}, "option -E needs a value"},
        {{"x", "a", "-rE"}, "option -E needs a value"},
        {{"x", "a", "-E=utf-8"},
         "bad encoding '=utf-8': use auto, utf-8, windows-1251, koi8-r, cp866, windows-1252 or "
         "iso-8859-1"},
        {{"x", "a", "-x"}, "unknown option -x"},
        // --index takes none of the options of a search.
        {{"--index", "a", "--since", "2026-03-14"},
         "--index cannot go with --since: it only indexes files"},
        {{"--index", "--count", "a"}, "--index cannot go with --count: it only indexes files"},
        {{"--index", "a", "--index-stats"},
         "--index cannot go with --index-stats: it only indexes files"},
        {{"--index", "-ri", "a"}, "--index cannot go with --ignore-case: it only indexes files"},
        {{"--index", "a", "--no-index"},
         "--index cannot go with --no-index: it only indexes files"},
        {{"--help", "--frobnicate"}, "unknown option --frobnicate"},
        // Options that need another, or cannot go together.
        {{"x", "a", "--top", "3"}, "--top needs --count-by"},
        {{"x", "a", "--count-by", "2", "--sort", "1"},
         "--count-by cannot go with --sort: it prints values and their counts, not lines"},
        {{"x", "a", "--count", "--count-by", "2"},
         "--count-by cannot go with --count: it prints values and their counts, not lines"},
        {{"x", "a", "--count-by", "2", "--columns", "1"},
         "--count-by cannot go with --columns: it prints values and their counts, not lines"},
        {{"x", "a", "--timeline", "1h", "--sort", "1"},
         "--timeline cannot go with --sort: it prints buckets and their counts, not lines"},
        {{"x", "a", "--timeline", "1h", "-f"},
         "--timeline cannot go with --follow: it prints buckets and their counts, not lines"},
        {{"x", "a", "--time-column", "2"},
         "--time-column needs --since, --until, --new-since or --timeline"},
        {{"x", "a", "-f", "--count"},
         "--follow cannot go with --count: it prints lines as they come"},
    };
    // EXPECT rather than ASSERT, so one wrong message does not hide the rows after it; Joined
    // tells which row failed.
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.args);
        EXPECT_FALSE(parsed.ok) << Joined(c.args);
        EXPECT_EQ(parsed.error, c.message) << Joined(c.args);
    }
}

// Each row is a command line that must parse, with a function that checks just the fields the row
// is about.
TEST_F(CliOptionsTest, EveryFormOfAnOptionIsTaken) {
    const struct {
        std::vector<std::string> args;
        std::function<void(const CliOptions&)> check;
    } cases[] = {
        // A value after '=' or as the next word; options anywhere among the words.
        {{"x", "--columns=0,2", "a.log", "--preset", "8", "-r", "b.log"},
         [](const CliOptions& o) {
             // The mask has one bit per column, counted from bit 0: columns 0 and 2 give 1 + 4,
             // which is 0b101.
             EXPECT_EQ(o.Columns, ColumnMask{0b101});
             // Presets are numbered from 1 on the command line and from 0 in the options, so 8 is
             // stored as 7.
             EXPECT_EQ(o.Preset, 7);
             EXPECT_TRUE(o.Recursive);
             EXPECT_EQ(o.SearchString, "x");
             // Sources keep the order they were typed in, although options stand between them.
             EXPECT_EQ(o.Sources, (std::vector<std::string>{"a.log", "b.log"}));
         }},
        // The next word is the value whatever it looks like; after '=' it may be empty.
        {{"--label", "--count", "--config=", "x", "a"},
         [](const CliOptions& o) {
             // --label takes --count as its value, so that word never reaches the parser as an
             // option and Count stays off.
             EXPECT_EQ(o.Label, "--count");
             EXPECT_FALSE(o.Count);
             EXPECT_EQ(o.ConfigFile, "");
         }},
        {{"--columns=", "--separator=,", "x", "a"},
         [](const CliOptions& o) {
             // An empty list after '=' is no error and sets no bit.
             EXPECT_EQ(o.Columns, ColumnMask{0});
             EXPECT_EQ(o.Separator, ',');
         }},
        // "--" ends the options; "-" and "" are words, not options.
        {{"-i", "--", "--count", "-", "-r"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.CaseSensitive, false);
             EXPECT_FALSE(o.Count);
             EXPECT_FALSE(o.Recursive);
             // After "--" the first word is the search string and the rest are sources, even those
             // that look like options.
             EXPECT_EQ(o.SearchString, "--count");
             EXPECT_EQ(o.Sources, (std::vector<std::string>{"-", "-r"}));
         }},
        {{"", "-"},
         [](const CliOptions& o) {
             // The empty word still takes the place of the search string. If it were dropped, "-"
             // would become the search string and the source would be missing.
             EXPECT_EQ(o.SearchString, "");
             EXPECT_EQ(o.Sources, std::vector<std::string>{"-"});
         }},
        // Short names, each with its value as the next word.
        {{"-E", "koi8-r", "-f", "-h", "x", "a"},
         [](const CliOptions& o) {
             EXPECT_TRUE(o.Encoding);
             // A named code page and auto exclude each other: the page is stored in EncodingPage
             // and EncodingAuto stays off.
             EXPECT_FALSE(o.EncodingAuto);
             EXPECT_EQ(o.EncodingPage, CodePageId::Koi8R);
             EXPECT_TRUE(o.Follow);
             EXPECT_TRUE(o.Help);
         }},
        {{"--encoding=auto", "x", "a"}, [](const CliOptions& o) { EXPECT_TRUE(o.EncodingAuto); }},
        // Short names together, as every Unix tool takes them; the last may
        // take the rest of its word or the next word as its value.
        {{"-ri", "x", "a"},
         [](const CliOptions& o) {
             EXPECT_TRUE(o.Recursive);
             EXPECT_EQ(o.CaseSensitive, false);
             EXPECT_EQ(o.Sources, std::vector<std::string>{"a"});
         }},
        {{"-rfEkoi8-r", "x", "a"},
         [](const CliOptions& o) {
             // r and f take no value, so reading goes on to the next letter; E takes one, so what
             // is left of the word, koi8-r, is its value and not more letters.
             EXPECT_TRUE(o.Recursive && o.Follow && o.Encoding);
             EXPECT_EQ(o.EncodingPage, CodePageId::Koi8R);
         }},
        {{"-iE", "auto", "x", "a"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.CaseSensitive, false);
             EXPECT_TRUE(o.EncodingAuto);
             // E ends its word here, so it uses up auto as its value, and x is the first word left
             // for the search string.
             EXPECT_EQ(o.SearchString, "x");
         }},
        {{"--index", "-r", "--threads", "2", "a"},
         [](const CliOptions& o) {
             // With --index the single word a is enough, because it is a source; without --index
             // one word alone gives "missing SOURCE".
             EXPECT_TRUE(o.IndexOnly && o.Recursive);
             EXPECT_EQ(o.Threads, 2u);
         }},
        // The last of an option given twice wins, as a whole.
        {{"--sort", "3:num:desc", "--sort=2", "-i", "--case-sensitive", "x", "a"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.SortColumn, 2);
             // --sort=2 replaces the whole earlier 3:num:desc. If only the column were replaced,
             // the order would still be descending and the comparison numeric.
             EXPECT_EQ(o.Order, SortOrder::Ascending);
             EXPECT_FALSE(o.NumericSort);
             EXPECT_EQ(o.CaseSensitive, true);
         }},
        {{"--sort", "4:desc:num", "--separator", "none", "--cache=disk", "x", "a"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.SortColumn, 4);
             EXPECT_EQ(o.Order, SortOrder::Descending);
             // num and the direction may come in either order after the column: 4:desc:num here,
             // 3:num:desc in the row above.
             EXPECT_TRUE(o.NumericSort);
             // The word none is stored as a zero byte.
             EXPECT_EQ(o.Separator, '\0');
             EXPECT_EQ(o.Cache, CacheType::Disk);
         }},
        {{"--count-by", "3", "--top", "2147483647", "--threads", "256", "--no-stream", "x", "a"},
         [](const CliOptions& o) {
             EXPECT_EQ(o.CountBy, 3);
             // The highest count that is taken; one more is a usage error in the test above.
             EXPECT_EQ(o.Top, size_t{2147483647});
             EXPECT_EQ(o.Threads, 256u);
             EXPECT_TRUE(o.NoStream);
         }},
        {{"--since", "2026-01-01", "--until=2026-01-02 10:00", "--time-column", "1", "--timeline",
          "15m", "x", "a"},
         [](const CliOptions& o) {
             EXPECT_TRUE(o.Since && o.Until && *o.Since < *o.Until);
             // From midnight of the first day to 10:00 of the next is 24 + 10 hours, 122400
             // seconds. Checking the difference keeps the test free of which moment counts as
             // zero.
             EXPECT_EQ(*o.Until - *o.Since, 24 * 3600 + 10 * 3600);
             EXPECT_EQ(o.TimeColumn, 1);
             // Buckets are held in seconds: 15m is 900.
             EXPECT_EQ(o.Timeline, 15 * 60);
         }},
        // --help and --version need no search and let anything else be.
        {{"--version", "--count-by", "2", "--sort", "1"},
         [](const CliOptions& o) { EXPECT_TRUE(o.Version); }},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.args);
        // ASSERT ends the test here, since the options of a failed parse would only add misleading
        // failures from the checks.
        ASSERT_TRUE(parsed.ok) << Joined(c.args) << parsed.error;
        // A failure inside a check is reported at the line of its lambda; the trace adds the
        // command line it belongs to.
        SCOPED_TRACE(Joined(c.args));
        c.check(parsed.options);
    }
}

// Names and values of the table, as "-r" and "--recursive".
std::set<std::string> TableNames(bool valuesOnly) {
    std::set<std::string> names;
    for (const CliOption& option : cli::CliOptionTable()) {
        // With valuesOnly, just the options that take a value are named; the completion and the
        // manual page treat those differently.
        if (valuesOnly && !option.TakesValue()) continue;
        names.insert(std::string("--") + option.Long);
        // A zero Short means the option has no short name. The braces build a string of two
        // characters; with parentheses the '-' would be taken as a repeat count.
        if (option.Short) names.insert(std::string{'-', option.Short});
    }
    return names;
}

// Splits at blanks and line ends. The result is a set, so order and repeats in the script do not
// matter.
std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.insert(w);
    return words;
}

TEST(CliOptionTable, NamesAreUniqueAndHelpFitsTheTerminal) {
    size_t count = 0;
    for (const CliOption& option : cli::CliOptionTable()) {
        // Counts the names the table holds, repeats included. A name used twice enters the set of
        // TableNames once, which makes the set smaller than this count.
        count += option.Short ? 2 : 1;
        ASSERT_NE(option.Help.Text, nullptr) << option.Long;
        // Compares addresses: the lookup must return this very entry of the table, which is why
        // the loop takes entries by reference.
        EXPECT_EQ(cli::FindCliOption(std::string("--") + option.Long), &option);
    }
    EXPECT_EQ(TableNames(false).size(), count);
    std::istringstream help(cli::UsageText());
    for (std::string line; std::getline(help, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

// Where the completion lists the options: the words offered for "-...", the
// options whose value it skips when it looks for the search string, and the
// options whose value it completes (or leaves alone) in `case $prev`.
TEST(CliOptionTable, BashCompletionOffersTheOptionsOfTheTable) {
    const std::string script = test::ReadFile(TALLYROOK_COMPLETION);
    ASSERT_FALSE(script.empty());

    // The matches point into script, which therefore has to stay alive and unchanged while m is
    // used.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        script, m,
        std::regex(R"re(\[\[ \$cur == -\* \]\]; then\s+COMPREPLY=\(\$\(compgen -W "([^"]*)")re")));
    EXPECT_EQ(Words(m[1]), TableNames(false))
        << "the options offered for a word that starts with -";

    // Finds the bash pattern of the form ^(--(sort|top)|-E)$ in the script. The first group holds
    // the long names without their dashes, the second the short ones, each led by a bar.
    ASSERT_TRUE(
        std::regex_search(script, m, std::regex(R"(=~ \^\(--\(([a-z|-]+)\)((\|-[A-Za-z])*)\)\$)")));
    std::set<std::string> skipped;
    std::string longNames = m[1];
    for (size_t start = 0; start <= longNames.size();) {
        // The last name has no bar after it, so find gives npos and min turns that into the
        // length. For "sort|top" start goes 0, 5, 9, and 9 is past the length of 8, which ends the
        // loop.
        const size_t bar = std::min(longNames.find('|', start), longNames.size());
        skipped.insert("--" + longNames.substr(start, bar - start));
        start = bar + 1;
    }
    const std::string shortNames = m[2];
    // The pattern above lets only pieces of three characters through, a bar, a dash and a letter:
    // "|-E|-f" gives -E at 0 and -f at 3.
    for (size_t bar = 0; bar < shortNames.size(); bar += 3)
        skipped.insert(shortNames.substr(bar + 1, 2));
    EXPECT_EQ(skipped, TableNames(true)) << "the options whose value is no search string";

    const size_t caseStart = script.find("case $prev in");
    const size_t caseEnd = script.find("esac", caseStart);
    // Covers both searches: when the case line is not found, the search for esac starts at npos
    // and finds nothing either.
    ASSERT_NE(caseEnd, std::string::npos);
    const std::string cases = script.substr(caseStart, caseEnd - caseStart);
    std::set<std::string> labelled;
    // Matches a label at the start of a line, from its first dash to the closing parenthesis. Bars
    // need blanks around them in the script: "-E | --encoding)" splits into two names below, while
    // "-E|--encoding)" would stay one word and fail the comparison.
    const std::regex label(R"(\n\s*(-[-a-zA-Z| ]*)\))");
    for (std::sregex_iterator it(cases.begin(), cases.end(), label), end; it != end; ++it) {
        for (std::string word : Words((*it)[1]))
            if (word != "|") labelled.insert(word);
    }
    EXPECT_EQ(labelled, TableNames(true)) << "the options that `case $prev` completes the value of";
}

// The head of each item of the OPTIONS section: its names, and after them
// its value when it takes one.
TEST(CliOptionTable, ManualPageDescribesTheOptionsOfTheTable) {
    const std::string page = test::ReadFile(TALLYROOK_DIST_DIR "/man/tallyrook-search.1.in");
    const size_t start = page.find("\n.SH OPTIONS\n");
    ASSERT_NE(start, std::string::npos);
    // The search starts one past the OPTIONS heading so as not to find it again. If no section
    // follows, end is npos, and the length computed from it still reaches to the end of the page.
    const size_t end = page.find("\n.SH ", start + 1);
    std::istringstream section(page.substr(start, end - start));
    std::set<std::string> named, withValue;
    bool head = false;
    // head is set after each line, also after a continue, so the body sees whether the line before
    // was .TP; only the line right after one is taken apart.
    for (std::string line; std::getline(section, line); head = line == ".TP") {
        if (!head) continue;
        // ".BR \-E \", \" \-\-encoding \" \" \fINAME\fR": names and a value.
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        std::istringstream words(line);
        std::string word, macro;
        // Takes the macro, such as .BR, off the line first; otherwise it would count as a value
        // below.
        words >> macro;
        std::vector<std::string> names;
        bool value = false;
        while (words >> word) {
            // Quoted separators such as ", " leave only quotes and commas as words; they become
            // empty here and are passed over.
            word = std::regex_replace(word, std::regex(R"([",])"), "");
            if (std::regex_match(word, std::regex("--?[a-zA-Z][-a-zA-Z]*")))
                names.push_back(word);
            else if (!word.empty())
                value = true;
        }
        EXPECT_FALSE(names.empty()) << "an item of OPTIONS names no option: " << line;
        for (const std::string& name : names) {
            named.insert(name);
            // A value in the head belongs to each name in it, so both -E and --encoding are
            // entered, as TableNames(true) lists both.
            if (value) withValue.insert(name);
        }
    }
    EXPECT_EQ(named, TableNames(false)) << "the options the manual page describes";
    // Compared as whole sets, so it fails both for a value the page leaves out and for one shown
    // on an option that takes none.
    EXPECT_EQ(withValue, TableNames(true)) << "the options the manual page shows a value for";
}

}  // namespace
}  // namespace tallyrook
