// Times of log lines, the times users write, and timeline buckets, against
// the C library's own calendar (timegm, gmtime_r).
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "engine/LineTime.h"
#include "engine/SpanTimes.h"
#include "engine/VisibleText.h"

using namespace tallyrook;

namespace {

CivilSeconds Reference(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return ::timegm(&tm);
}

}  // namespace

TEST(LineTimeTest, AgreesWithTheCalendarOverManyDates) {
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const int y = 1900 + static_cast<int>(rng() % 300), mo = 1 + static_cast<int>(rng() % 12);
        const int d = 1 + static_cast<int>(rng() % 28), h = static_cast<int>(rng() % 24);
        const int mi = static_cast<int>(rng() % 60), s = static_cast<int>(rng() % 60);
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d.123\tS01", y, mo, d,
                      i % 2 ? 'T' : ' ', h, mi, s);
        const CivilSeconds want = Reference(y, mo, d, h, mi, s);
        ASSERT_EQ(LineTime(text), want) << text;
        ASSERT_EQ(FormatCivil(want), std::string(text, 10) + " " + std::string(text + 11, 8));
    }
}

TEST(LineTimeTest, TellsWhatIsNotATime) {
    const struct {
        const char* text;
        bool time;
    } cases[] = {
        {"2026-03-14 02:33:57", true},
        {"2026-03-14T02:33:57Z", true},
        {"2024-02-29 23:59:60", true},  // a leap second is a time
        {"2026-03-14 02:33", false},    // the seconds are part of a line's time
        {"2026-03-14_02:33:57", false},
        {"2026-13-14 02:33:57", false},
        {"2026-02-29 02:33:57", false},  // not a leap year
        {"2026-04-31 02:33:57", false},
        {"2026-03-14 24:00:00", false},
        {"2026-03-14 02:60:00", false},
        {"2026/03/14 02:33:57", false},
        {" 2026-03-14 02:33:57", false},  // at the start only
        {"", false},
        {"Tick", false},
        // ISO 8601 with a fraction and a zone, read past.
        {"2026-03-14T02:33:57.250+03:00", true},
        {"2026-03-14T02:33:57,5Z", true},
        // Epoch seconds: ten digits and no more.
        {"1773455637", true},
        {"1773455637.250\tx", true},
        {"1773455637 LOGIN", true},
        {"177345563", false},
        {"17734556371", false},
        {"1773455637x", true},
        {"-773455637", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineTime(c.text).has_value(), c.time) << c.text;
    EXPECT_EQ(LineTime("1773455637.9"), Reference(2026, 3, 14, 2, 33, 57));
    EXPECT_EQ(LineTime("2026-03-14T02:33:57.9-08:00"), Reference(2026, 3, 14, 2, 33, 57));
}

TEST(LineTimeTest, ReadsTheTimesUsersWrite) {
    const CivilSeconds now = Reference(2026, 3, 14, 12, 0, 0);
    const struct {
        const char* text;
        std::optional<CivilSeconds> want;
    } cases[] = {
        {"2026-03-14", Reference(2026, 3, 14, 0, 0, 0)},
        {"2026-03-14 02:33", Reference(2026, 3, 14, 2, 33, 0)},
        {"2026-03-14T02:33:57", Reference(2026, 3, 14, 2, 33, 57)},
        {"-30m", now - 1800},
        {"-2h", now - 7200},
        {"-7d", now - 7 * 86400},
        {"-45s", now - 45},
        {"-", std::nullopt},
        {"-2w", std::nullopt},
        {"30m", std::nullopt},
        {"2026-03-14 02", std::nullopt},
        {"2026-03-14 02:33:5", std::nullopt},
        {"2026-03-14 02:33:57 ", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimeArgument(c.text, now), c.want) << c.text;
}

TEST(LineTimeTest, BucketsStartAtMidnightAndFollowTheirSize) {
    const struct {
        const char* text;
        std::optional<int64_t> size;
    } sizes[] = {{"1s", 1},
                 {"10s", 10},
                 {"1m", 60},
                 {"5m", 300},
                 {"15m", 900},
                 {"1h", 3600},
                 {"1d", 86400},
                 {"2d", 172800},
                 {"7s", std::nullopt},
                 {"0m", std::nullopt},
                 {"h", std::nullopt},
                 {"5x", std::nullopt},
                 {"7h", std::nullopt},
                 {"-1h", std::nullopt},
                 // Past a day: whole days only, up to a year.
                 {"48h", 172800},
                 {"25h", std::nullopt},
                 {"3600000s", std::nullopt},
                 {"366d", 366 * 86400},
                 {"367d", std::nullopt},
                 {"1000000d", std::nullopt}};
    for (const auto& c : sizes)
        EXPECT_EQ(ParseBucketSeconds(c.text), c.size) << c.text;

    const CivilSeconds t = Reference(2026, 3, 14, 2, 33, 57);
    EXPECT_EQ(BucketStart(t, 1), t);
    EXPECT_EQ(BucketStart(t, 300), Reference(2026, 3, 14, 2, 30, 0));
    EXPECT_EQ(BucketStart(t, 3600), Reference(2026, 3, 14, 2, 0, 0));
    EXPECT_EQ(BucketStart(t, 86400), Reference(2026, 3, 14, 0, 0, 0));
    EXPECT_EQ(BucketStart(Reference(1969, 12, 31, 23, 59, 59), 3600),
              Reference(1969, 12, 31, 23, 0, 0));
}

// The range filter turns lines away by their bytes before reading the time:
// whatever the text, it keeps exactly the lines whose time the range holds.
// Texts near the ends (a second either side, leap seconds, 'T'), invalid and
// short ones, and one-sided ranges.
TEST(LineTimeTest, FilterKeepsWhatTheRangeHolds) {
    const CivilSeconds base = Reference(2026, 3, 14, 6, 0, 0);
    std::mt19937 rng(11);
    const auto text = [&](CivilSeconds t, int variant) {
        std::string s = FormatCivil(t);
        switch (variant) {
            case 0:
                break;
            case 1:
                s[10] = 'T';
                break;
            case 2:  // the leap second before t's minute ends
                s = FormatCivil(t - t % 60 - 1);
                s[17] = '6';
                s[18] = '0';
                break;
            case 3:
                s[14] = '7';  // minute 7x: no time
                break;
            case 4:
                s.resize(16);  // no seconds: no time
                break;
            case 5:
                s[rng() % 19] = static_cast<char>('0' + rng() % 75);
                break;
            case 6:  // epoch seconds
                s = std::to_string(t) + (rng() % 2 ? ".5" : "");
                break;
        }
        return s + "\tS01\tITEM";
    };
    const std::vector<TimeRange> ranges = {{base, base + 3600, 0},
                                           {base, std::nullopt, 0},
                                           {std::nullopt, base + 60, 0},
                                           {base + 59, base + 61, 0},
                                           {base - 86400 * 400, base + 86400 * 40, 0}};
    for (const TimeRange& range : ranges) {
        const TimeFilter filter(range);
        for (int i = 0; i < 20000; ++i) {
            const CivilSeconds t =
                base + static_cast<CivilSeconds>(rng() % 7400) - 3700 +
                (i % 7 == 0 ? 86400 * static_cast<CivilSeconds>(rng() % 500) : 0);
            const std::string line = text(t, i % 7);
            const std::optional<CivilSeconds> time = LineTime(line);
            ASSERT_EQ(filter.Keeps(line), time && range.Contains(*time)) << line;
        }
    }
}

// The index's times of a span are never narrower than a scan's: whatever the
// separator cuts column 0 at, a time the scan reads from it is among the
// times SpanTimesReader notes from the line's start, short lines included.
TEST(LineTimeTest, SpanTimesTakeInEveryTimeAScanReads) {
    const std::vector<std::string> lines = {"2026-03-14 02:33:57\tx",
                                            "2026-03-14T02:33:57.250Z\tx",
                                            "1773455637",
                                            "1773455637\tx",
                                            "1773455637.25",
                                            "17734556375\tx",
                                            "1773455637\r",
                                            "2026-03-14 02:33:57",
                                            "1773455637 LOGIN p5 Frost",
                                            "17734556379\tx"};
    for (const std::string& line : lines) {
        for (const char separator : {'\t', ' ', '5', '9', '.', '\0'}) {
            std::string text = line;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            const std::optional<CivilSeconds> t =
                LineTime(separator ? ColumnText(text, separator, 0) : text);
            if (!t) continue;
            for (size_t piece : {size_t{1}, size_t{3}, size_t{64}}) {
                SpanTimesReader reader;
                const std::string bytes = line + "\n";
                for (size_t at = 0; at < bytes.size(); at += piece)
                    reader.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
                const SpanTimes times = reader.Finish();
                EXPECT_TRUE(times.Any() && times.Low <= *t && *t <= times.High)
                    << line << " separator " << int(separator) << " piece " << piece;
            }
        }
    }
}
