// Value sets and what is new, end to end: --in COL=@FILE (files, standard
// input, the output of --count-by, several sets, values with blanks and
// quotes, 100,000 values, archives, code pages, the index) and --new-since
// with --count-by, each against a plain reading of the same lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "Compress.h"
#include "TestSupport.h"
#include "base/CodePages.h"
#include "cli/RunSetup.h"
#include "engine/LineTime.h"

namespace tallyrook {
namespace {

using test::ChildSetup;
using test::CliRun;
using test::RunCli;
using test::TempFolder;

// Runs the program as a child process on logs built here and compares what it prints with an
// answer worked out in the test from the same lines. MakeLog gives the lines, Join turns them into
// the file's text, and Kept or NewSince filters or counts the same vector for the expected output,
// so a test must hand the program and the reference the same lines and column numbers. Smaller
// tests use hand-written logs and literal output instead. Standard output is compared whole where
// it is checked; standard error is searched for a part of its message.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A line of a game server's log: time, event, player, character, IP, item.
struct Line {
    std::string time;  // "-" in a line without one
    std::string event, player, character, ip, item;
    std::string Text() const {
        return time + "\t" + event + "\t" + player + "\t" + character + "\t" + ip + "\t" + item;
    }
    // The order of this array must stay that of Text(): c is the zero-based number given to --in
    // and --count-by, so 2 is the player and 4 the IP. It must be 0 to 5, as nothing here checks
    // it.
    std::string Column(int c) const {
        const std::string* cols[] = {&time, &event, &player, &character, &ip, &item};
        return *cols[c];
    }
};

// Two days of lines, a few out of time order and a few without a time;
// players share IPs, and items hold blanks and quotes.
std::vector<Line> MakeLog(int count = 3000) {
    // A fixed seed and plain remainders instead of library distributions give the same lines on
    // each run, so a failure can be repeated.
    std::mt19937 rng(37);
    std::vector<Line> lines;
    int64_t t = *ParseTimeArgument("2026-03-14", 0);
    const char* items[] = {"sword",  "sword of \"Frost\"", "shield 2",
                           "potion", "\"quoted\"",         "sword of"};
    for (int i = 0; i < count; ++i) {
        // Steps of 0 to 59 seconds add up to about 88,500 seconds over 3000 lines, a little more
        // than one day, so the log runs past the noon and evening bounds that the tests use.
        t += rng() % 60;
        Line l;
        // About one line in 20 is stamped up to 7199 seconds back while t itself stays, so the
        // next line goes on from the later time. First and last times therefore cannot be taken
        // from the order of the lines.
        const int64_t at = rng() % 20 == 0 ? t - rng() % 7200 : t;
        l.time = rng() % 40 == 0 ? "-" : FormatCivil(at);
        l.event = rng() % 3 ? "LOGIN" : "TRADE";
        const int player = static_cast<int>(rng() % 60);
        l.player = "p" + std::to_string(player);
        // The character follows from the player alone: p7 is char:Frost2 and p8 is char:Ash3. The
        // "char:" prefix lets a search tell a Frost character from the item that also holds the
        // word Frost.
        l.character =
            "char:" + std::string(player % 7 == 0 ? "Frost" : "Ash") + std::to_string(player % 5);
        l.ip =
            "10.0." + std::to_string((player + rng() % 3) % 25) + "." + std::to_string(player % 4);
        // "sword", "sword of" and the longer Frost name begin alike, so a set matched by prefix or
        // by part of a column would keep too many lines.
        l.item = items[rng() % std::size(items)];
        lines.push_back(l);
    }
    return lines;
}

std::string Join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines)
        out += l.Text() + "\n";
    return out;
}

// The lines whose columns hold one of their set's values, in order.
std::string Kept(const std::vector<Line>& lines,
                 const std::vector<std::pair<int, std::set<std::string>>>& sets,
                 const std::string& mustHold = "") {
    std::string out;
    for (const Line& l : lines) {
        // The term may stand anywhere in the line, while a set's value must equal its whole
        // column. An empty term passes each line, and a second set narrows the first, since keep
        // can only turn false from here on.
        bool keep = mustHold.empty() || Has(l.Text(), mustHold);
        for (const auto& [column, values] : sets)
            keep = keep && values.count(l.Column(column));
        if (keep) out += l.Text() + "\n";
    }
    return out;
}

// The last value gets the line end too, and no values give an empty text. Passing "\r\n" writes
// the same list with CR LF ends.
std::string Lines(const std::vector<std::string>& values, const std::string& end = "\n") {
    std::string out;
    for (const std::string& v : values)
        out += v + end;
    return out;
}

TEST(CliPivotTest, ValueListsAreReadAsTheirValues) {
    // A count is cut off only when the whole list looks like --count-by output. "3\t" then yields
    // an empty value and "1\ta\tb" yields "a\tb", as only the first tab ends the count. In the
    // last case the line "plain" has no count, so "12\tx" stays whole. Empty lines of a plain list
    // give no value.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> values;
    } cases[] = {
        {"plain", "a b\n\"q\"\n", {"a b", "\"q\""}},
        {"CR LF, empty lines, no last LF", "x\r\n\r\n\ny", {"x", "y"}},
        {"byte order mark", "\xEF\xBB\xBFx\n", {"x"}},
        {"count-by output", "12\t10.0.0.1\n3\t\n1\ta\tb\n", {"10.0.0.1", "", "a\tb"}},
        {"digits and a tab in a list", "12\tx\nplain\n", {"12\tx", "plain"}},
    };
    for (const auto& c : cases) {
        // The views own no text, so the list must outlive them: c.text does, a temporary string
        // would not. They are copied to strings for a comparison by content.
        const std::vector<std::string_view> got = cli::ListedValues(c.text);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.values) << c.name;
    }
}

TEST(CliPivotTest, InKeepsTheLinesOfTheSetsValues) {
    TempFolder dir;
    const std::vector<Line> lines = MakeLog();
    const std::string log = dir.Write("game.log", Join(lines));
    const std::string gz = dir.Write("game.log.gz", test::Gzip(Join(lines)));
    const std::set<std::string> ips = {"10.0.3.1", "10.0.7.3", "10.0.24.0", "10.0.99.9"};
    // The players overlap the address set only in part: p7, p24 and p55 can appear on a listed
    // address, p3 and p21 cannot, and p1 can but is not listed here. The case with two sets thus
    // differs from either set alone.
    const std::set<std::string> players = {"p3", "p7", "p21", "p24", "p55"};
    // "sword" and "sword of" are left out on purpose of the comparison: both begin a listed value,
    // and their lines must not be kept.
    const std::set<std::string> items = {"sword of \"Frost\"", "shield 2", "\"quoted\""};
    const std::string ipFile = dir.Write("ips.txt", Lines({ips.begin(), ips.end()}));
    const std::string ipCrlf = dir.Write("ips-crlf.txt", Lines({ips.begin(), ips.end()}, "\r\n"));
    const std::string playerFile =
        dir.Write("players.txt", Lines({players.begin(), players.end()}));
    const std::string itemFile = dir.Write("items.txt", Lines({items.begin(), items.end()}));
    const std::string empty = dir.Write("empty.txt", "");
    // The empty argument is the search string, which holds for each line, so the sets alone
    // decide. The reference is worked out from the uncompressed lines for the archives as well,
    // and input stays empty where a case needs nothing on standard input.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string input = {};
    } cases[] = {
        {"a file", {"--in", "4=@" + ipFile, "", log}, Kept(lines, {{4, ips}})},
        {"CR LF", {"--in=4=@" + ipCrlf, "", log}, Kept(lines, {{4, ips}})},
        {"standard input",
         {"--in", "4=@-", "", log},
         Kept(lines, {{4, ips}}),
         Lines({ips.begin(), ips.end()})},
        {"with a term", {"--in", "4=@" + ipFile, "&TRADE", log}, Kept(lines, {{4, ips}}, "TRADE")},
        {"two sets: both must hold",
         {"--in", "4=@" + ipFile, "--in", "2=@" + playerFile, "", log},
         Kept(lines, {{4, ips}, {2, players}})},
        {"blanks and quotes, the whole text only",
         {"--in", "5=@" + itemFile, "", log},
         Kept(lines, {{5, items}})},
        {"a gzip archive", {"--in", "4=@" + ipFile, "", gz}, Kept(lines, {{4, ips}})},
        {"an archive on standard input... and the set from a file",
         {"--in", "2=@" + playerFile, "", "-"},
         Kept(lines, {{2, players}}),
         test::Gzip(Join(lines))},
        {"an empty set", {"--in", "4=@" + empty, "", log}, ""},
        {"not the index", {"--no-index", "--in", "4=@" + ipFile, "", log}, Kept(lines, {{4, ips}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildSetup setup;
        if (!c.input.empty()) setup.input = c.input;
        const CliRun run = RunCli(c.args, setup);
        // No line kept means status 1, as for a search that finds nothing; an empty set is such a
        // result and not an error. The message about the set is expected even then.
        EXPECT_EQ(run.status, c.out.empty() ? 1 : 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(Has(run.err, "is one of ")) << run.err;
    }
}

// The chain player -> IPs -> players, the second step reading the first's
// --count-by output through a pipe.
TEST(CliPivotTest, ThePlayersSeenOnTheIpsOfACharacter) {
    TempFolder dir;
    const std::vector<Line> lines = MakeLog();
    const std::string log = dir.Write("game.log", Join(lines));
    const CliRun ips = RunCli({"--count-by", "4", "&LOGIN&char:Frost", log});
    // Stop here on failure, since this output is the next run's list of values and a second
    // mismatch would only hide the first.
    ASSERT_EQ(ips.status, 0) << ips.err;
    ChildSetup setup;
    // The output goes in unchanged, as COUNT, tab, IP; reading the list has to drop the counts
    // before the addresses can match column 4.
    setup.input = ips.out;
    const CliRun players = RunCli({"--in", "4=@-", "--count-by", "2", "&LOGIN", log}, setup);
    ASSERT_EQ(players.status, 0) << players.err;

    std::set<std::string> frostIps;
    for (const Line& l : lines)
        if (l.event == "LOGIN" && Has(l.character, "char:Frost")) frostIps.insert(l.ip);
    // The counter is zero just at a player's first kept line, so order lists each player once by
    // first appearance. The tests before && keep lines of other events or addresses from touching
    // the counter.
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    for (const Line& l : lines)
        if (l.event == "LOGIN" && frostIps.count(l.ip) && counts[l.player]++ == 0)
            order.push_back(l.player);
    // The sort must be stable: players with equal counts stay in order of first appearance, which
    // is the tie order expected of --count-by. Counts of 5, 7 and 5 for p3, p7 and p9 give p7, p3,
    // p9.
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        return counts[a] > counts[b];
    });
    std::string want;
    for (const std::string& p : order)
        want += std::to_string(counts[p]) + "\t" + p + "\n";
    EXPECT_EQ(players.out, want);
    // Guards the fixture: with a handful of players or none, the comparison above would prove
    // little about the order.
    EXPECT_GT(order.size(), 3u);
}

// 100,000 values, a few of them in the log.
TEST(CliPivotTest, AHundredThousandValues) {
    TempFolder dir;
    const std::vector<Line> lines = MakeLog();
    const std::string log = dir.Write("game.log", Join(lines));
    std::set<std::string> values;
    std::string list;
    // The loop ends on the number of values, not on i, because skipped addresses do not count. For
    // 10.0.0.x to 10.0.24.x odd endings are left out, 3200 in all, so the last value comes at i =
    // 103199 and is 10.1.147.31. Of the log's addresses those ending in 0 or 2 are listed, those
    // in 1 or 3 are not.
    for (int i = 0; values.size() < 100000; ++i) {
        const std::string v = "10." + std::to_string(i / 65536) + "." +
                              std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        // The log's IPs are 10.0.N.M; only some of them are listed.
        if (i < 256 * 25 && (i % 256) % 2) continue;
        values.insert(v);
        list += v + "\n";
    }
    const std::string file = dir.Write("many.txt", list);
    const CliRun run = RunCli({"--in", "4=@" + file, "", log});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Kept(lines, {{4, values}}));
    EXPECT_TRUE(Has(run.err, "column 4 is one of 100000 values")) << run.err;
}

// With the index, the spans that hold none of the set's values are skipped,
// and the lines are those of a search without it.
TEST(CliPivotTest, TheIndexSkipsSpansWithoutAValue) {
    TempFolder dir;
    std::string log;
    // The filler uses 10.1.N.1 alone, so neither listed value occurs in it. The single matching
    // line is added after 5 MiB, at the very end, which leaves one span to read.
    for (int i = 0; log.size() < (size_t{5} << 20); ++i)
        log += "2026-03-14 10:00:00\tLOGIN\tp" + std::to_string(i % 1000) + "\tchar:Ash\t10.1." +
               std::to_string(i % 200) + ".1\tfiller\n";
    log += "2026-03-14 11:00:00\tLOGIN\tzed\tchar:Frost\t192.168.77.5\tlast\n";
    const std::string path = dir.Write("big.log", log);
    const std::string set = dir.Write("ips.txt", "192.168.77.5\n172.16.0.9\n");
    // The index has to exist before the next runs, or there would be no spans to skip.
    ASSERT_EQ(RunCli({"--index", path}).status, 0);
    const CliRun indexed = RunCli({"--index-stats", "--in", "4=@" + set, "", path});
    // The same search without the index is the control: skipping may save reading but must not
    // change a line of the output.
    const CliRun plain = RunCli({"--no-index", "--in", "4=@" + set, "", path});
    EXPECT_EQ(indexed.out, "2026-03-14 11:00:00\tLOGIN\tzed\tchar:Frost\t192.168.77.5\tlast\n");
    EXPECT_EQ(plain.out, indexed.out);
    EXPECT_TRUE(Has(indexed.err, "5 of 6 spans skipped")) << indexed.err;
    // A value the index cannot check (under 3 bytes) lets every span through.
    const std::string shortSet = dir.Write("short.txt", "192.168.77.5\nab\n");
    const CliRun all = RunCli({"--index-stats", "--in", "4=@" + shortSet, "", path});
    EXPECT_EQ(all.out, indexed.out);
    EXPECT_TRUE(Has(all.err, "Index: 0 files read through an index")) << all.err;
}

// Values typed in UTF-8 find a log in Windows-1251, as the search string
// does, with and without --encoding.
TEST(CliPivotTest, ValuesInTheLogsCodePage) {
    TempFolder dir;
    std::string utf8Log =
        "2026-03-14 10:00:00\tLOGIN\tИван\t1\n2026-03-14 10:00:01\tLOGIN\tОля\t2\n";
    for (int i = 0; i < 50; ++i)
        utf8Log += "2026-03-14 10:00:02\tLOGIN\tБорис\t3\n";
    // The file gets Windows-1251 bytes while the set file below stays UTF-8, so the names match
    // only if the values are converted to the log's code page.
    std::string cp;
    ASSERT_TRUE(EncodeFromUtf8(CodePageId::Windows1251, utf8Log, cp));
    const std::string log = dir.Write("ru.log", cp);
    const std::string set = dir.Write("names.txt", "Иван\nНикто\n");
    // Column 3 holds a digit, so the expected output has no Cyrillic letters and does not depend
    // on the encoding in which a name would be printed.
    CliRun run = RunCli({"--in", "2=@" + set, "--columns", "3", "", log});
    EXPECT_EQ(run.out, "\t1\n") << run.err;
    // With -E auto no code page is named, and the whole line is expected back in UTF-8 although
    // the file holds other bytes.
    run = RunCli({"-E", "auto", "--in", "2=@" + set, "", log});
    EXPECT_EQ(run.out, "2026-03-14 10:00:00\tLOGIN\tИван\t1\n") << run.err;
}

TEST(CliPivotTest, InUsageErrors) {
    TempFolder dir;
    const std::string log = dir.Write("a.log", "x\n");
    // Standard input can be read for one purpose only: a set from "-" excludes both "-" as a
    // source and a second set from it.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--in", "4", "", log}, "bad --in '4': use COL=@FILE"},
        {{"--in", "4=ips", "", log}, "bad --in '4=ips': use COL=@FILE"},
        {{"--in", "40=@x", "", log}, "bad column '40'"},
        {{"--in", "4=@" + dir.Path() + "/none", "", log}, "none: No such file or directory"},
        {{"--in", "4=@-", "", log, "-"}, "it cannot be a SOURCE too"},
        {{"--in", "4=@-", "--in", "2=@-", "", log}, "one --in only"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        // A usage error must stop the run before any search: status 2 sets it apart from status 1
        // for nothing found, and standard output stays empty.
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(Has(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// What is new since a time: the values whose first line is at or after it,
// with their first time and their lines since then; --since bounds how far
// back they were seen.
std::string NewSince(const std::vector<Line>& lines, int column, const std::string& since,
                     const std::string& seenFrom = "", const std::string& mustHold = "",
                     size_t top = SIZE_MAX) {
    const int64_t from = *ParseTimeArgument(since, 0);
    // Without a lower bound the smallest value lets each timed line through.
    const int64_t seen = seenFrom.empty() ? INT64_MIN : *ParseTimeArgument(seenFrom, 0);
    // first is the earliest kept time, count the lines at or after from, and order the place of
    // first appearance, which the map, sorted by text, would otherwise lose.
    struct Value {
        int64_t first;
        int64_t count = 0;
        size_t order;
    };
    std::map<std::string, Value> values;
    for (const Line& l : lines) {
        const std::optional<int64_t> t = LineTime(l.time);
        // A line before seen is dropped before it can mark its value as old. With --since at noon
        // and the bound at 20:00, an IP seen at 11:00 and 21:00 is new; without --since it is not.
        if (!t || *t < seen || (!mustHold.empty() && !Has(l.Text(), mustHold))) continue;
        // A value already there is left as it is. The size is taken before the insertion, so the
        // first value gets order 0, the next 1, and so on.
        auto [it, added] = values.try_emplace(l.Column(column), Value{*t, 0, values.size()});
        // Lines step back in time, so a later line may hold an earlier time and make its value old
        // after all.
        it->second.first = std::min(it->second.first, *t);
        if (*t >= from) ++it->second.count;
    }
    std::vector<std::pair<std::string, Value>> fresh;
    for (const auto& [v, info] : values)
        if (info.first >= from) fresh.push_back({v, info});
    // Most lines first, then the earlier first time, then first appearance. The last key differs
    // for each value, so no two compare equal and the result does not depend on the sort being
    // stable.
    std::sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) {
        if (a.second.count != b.second.count) return a.second.count > b.second.count;
        if (a.second.first != b.second.first) return a.second.first < b.second.first;
        return a.second.order < b.second.order;
    });
    std::string out;
    // The cut comes after the sort, so top keeps the largest counts and not the first values met.
    for (size_t i = 0; i < fresh.size() && i < top; ++i)
        out += std::to_string(fresh[i].second.count) + "\t" + FormatCivil(fresh[i].second.first) +
               "\t" + fresh[i].first + "\n";
    return out;
}

TEST(CliPivotTest, WhatIsNewSinceATime) {
    TempFolder dir;
    std::vector<Line> lines = MakeLog();
    // Players, IPs and items that come only after the rest, among old ones.
    int64_t end = 0;
    for (const Line& l : lines)
        end = std::max(end, LineTime(l.time).value_or(0));
    // An hour past the latest time puts the added lines after all others, even those stepping
    // back.
    end += 3600;
    // A copy is needed: the loop below appends to lines, which may move its elements.
    const std::vector<Line> old(lines.end() - 40, lines.end());
    for (int i = 0; i < 40; ++i) {
        Line l = old[i];
        l.time = FormatCivil(end + i * 60);
        l.event = i % 2 ? "TRADE" : "LOGIN";
        // Fourteen of the 40 lines get new values, the others keep old ones. i % 6 is 0 or 3 here,
        // so late0 and late3 have seven lines each and the first time decides their order. late0
        // starts exactly at end, which shows that the bound itself counts as new.
        if (i % 3 == 0) {
            l.player = "late" + std::to_string(i % 6);
            l.ip = "192.168.0." + std::to_string(i % 4);
            l.item = "crown " + std::to_string(i % 5);
        }
        lines.push_back(l);
    }
    const std::string log = dir.Write("game.log", Join(lines));
    const std::string gz = dir.Write("game.log.gz", test::Gzip(Join(lines)));
    const std::string day2 = FormatCivil(end), noon = "2026-03-14 12:00",
                      evening = "2026-03-14 20:00";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"players new on day two",
         {"--new-since", day2, "--count-by", "2", "", log},
         NewSince(lines, 2, day2)},
        {"IPs new since the evening",
         {"--new-since", evening, "--count-by", "4", "", log},
         NewSince(lines, 4, evening)},
        {"seen only from noon",
         {"--since", noon, "--new-since", evening, "--count-by", "4", "", log},
         NewSince(lines, 4, evening, noon)},
        {"of the trades",
         {"--new-since", evening, "--count-by", "5", "&TRADE", log},
         NewSince(lines, 5, evening, "", "TRADE")},
        {"the top 3",
         {"--new-since", evening, "--count-by", "4", "--top", "3", "", log},
         NewSince(lines, 4, evening, "", "", 3)},
        {"from an archive",
         {"--new-since", day2, "--count-by", "2", "", gz},
         NewSince(lines, 2, day2)},
        {"nothing is new", {"--new-since", "2027-01-01", "--count-by", "2", "", log}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.out, c.out) << run.err;
        EXPECT_TRUE(Has(run.err, " new since ")) << run.err;
        // The fixture has something new for each, but for the last.
        EXPECT_EQ(c.out.empty(), c.name == std::string("nothing is new"));
    }
    EXPECT_TRUE(Has(NewSince(lines, 2, day2), "late")) << "the fixture has new players";
}

// The time of another column, and lines without a time, which tell nothing.
TEST(CliPivotTest, NewSinceReadsTheTimeColumn) {
    TempFolder dir;
    const std::string log = dir.Write("a.log",
                                      "old\t2026-03-13 10:00:00\n"
                                      "both\t2026-03-13 11:00:00\n"
                                      "both\t2026-03-14 11:00:00\n"
                                      "fresh\t2026-03-14 12:00:00\n"
                                      "fresh\t2026-03-14 09:00:00\n"
                                      "fresh\t1773446400\n"
                                      "untimed\t-\n");
    const CliRun run =
        RunCli({"--new-since", "2026-03-14", "--time-column", "1", "--count-by", "0", "", log});
    // All three fresh lines count, and the first time is the smallest, not the first read:
    // 1773446400 is midnight of March 14, the bound itself. "both" has an older line, so it is not
    // new. "untimed" is no value at all, hence 3 values in the message below.
    EXPECT_EQ(run.out, "3\t2026-03-14 00:00:00\tfresh\n");
    EXPECT_TRUE(Has(run.err, "3 values, 1 new since 2026-03-14 00:00:00")) << run.err;
}

TEST(CliPivotTest, NewSinceUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--new-since", "2026-03-14"}, "--new-since needs --count-by"},
        {{"--new-since", "2026-03-14", "--count-by", "2", "--since", "2026-03-15"},
         "is before --since"},
        {{"--new-since", "2026-03-14", "--count-by", "2", "--until", "2026-03-14"},
         "is not before --until"},
        {{"--new-since", "soon", "--count-by", "2"}, "bad time 'soon' for --new-since"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The search string and an empty source complete the command line, so the options are what
        // is left to refuse.
        args.insert(args.end(), {"", "/dev/null"});
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    }
}

}  // namespace
}  // namespace tallyrook
