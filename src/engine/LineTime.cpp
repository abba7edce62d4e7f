/*
 * Turns the times of log lines, user arguments and bucket sizes into counts of seconds, and such
 * counts back into text. The readers stand on small helpers for digits at fixed places, which
 * answer -1 or nullopt for bad input, so a failure passes up as an empty result. DaysFromCivil is
 * the shared step from a date to a day number, and FormatCivil holds its inverse. TimeFilter works
 * in both directions: its constructor formats the ends of the range once, and Test compares a line
 * with those bytes before it reads the time in full.
 */
#include "engine/LineTime.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace tallyrook {
namespace {

constexpr int64_t kDay = 86400;

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, so that a leap day is the last day of its year and shifts
    // no month after it; January and February belong to the year before. 1970-01-01 gives y 1969,
    // era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The number of n digits at text[at], or -1.
int Digits(std::string_view text, size_t at, size_t n) {
    if (at + n > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + n; ++i) {
        // A byte below '0' wraps to a large unsigned value, so the one comparison with 9 refuses
        // bytes on both sides of the digits.
        const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
        if (digit > 9) return -1;
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// "YYYY-MM-DD" at the start of text.
std::optional<int64_t> ParseDate(std::string_view text) {
    const int y = Digits(text, 0, 4), m = Digits(text, 5, 2), d = Digits(text, 8, 2);
    // The order of the tests matters: a text shorter than ten bytes has left d at -1, which ends
    // the test before text[4] and text[7] are read. The month must also be known to be 1 to 12
    // before DaysInMonth indexes its table with it.
    if (y < 0 || m < 1 || m > 12 || d < 1 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (static_cast<unsigned>(d) > DaysInMonth(y, static_cast<unsigned>(m))) return std::nullopt;
    return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * kDay;
}

// "HH:MM" and, when withSeconds, ":SS" at text[at].
std::optional<int64_t> ParseClock(std::string_view text, size_t at, bool withSeconds) {
    const int h = Digits(text, at, 2), m = Digits(text, at + 3, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59 || text[at + 2] != ':') return std::nullopt;
    int s = 0;
    if (withSeconds) {
        s = Digits(text, at + 6, 2);
        // Second 60 is let through for leap seconds and carries over: 23:59:60 becomes 86400, the
        // first second of the next day.
        if (s < 0 || s > 60 || text[at + 5] != ':') return std::nullopt;
    }
    return int64_t{h} * 3600 + m * 60 + s;
}

// Ten digits of epoch seconds at the start of text; when `alone`, no digit
// may follow them.
std::optional<CivilSeconds> EpochTime(std::string_view text, bool alone) {
    constexpr size_t kDigits = 10;
    if (text.size() < kDigits) return std::nullopt;
    int64_t value = 0;
    for (size_t i = 0; i < kDigits; ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
        if (digit > 9) return std::nullopt;
        value = value * 10 + digit;
    }
    // "1773455637.250" passes and "17734556371" does not, as eleven digits are a longer number and
    // not a time with something after it.
    if (alone && text.size() > kDigits && text[kDigits] >= '0' && text[kDigits] <= '9')
        return std::nullopt;
    return value;
}

std::optional<CivilSeconds> DateTime(std::string_view text) {
    // Nineteen bytes cover the date, the separator and the clock, so the reads below stay inside
    // text. Whatever follows them is not looked at.
    if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T')) return std::nullopt;
    const std::optional<int64_t> day = ParseDate(text);
    if (!day) return std::nullopt;
    const std::optional<int64_t> clock = ParseClock(text, 11, true);
    if (!clock) return std::nullopt;
    return *day + *clock;
}

}  // namespace

std::optional<CivilSeconds> LineTime(std::string_view text) {
    if (const std::optional<CivilSeconds> t = DateTime(text)) return t;
    return EpochTime(text, true);
}

std::optional<CivilSeconds> LineHeadTime(std::string_view head) {
    if (const std::optional<CivilSeconds> t = DateTime(head)) return t;
    // For "17734556371" LineTime finds no time, while this gives 1773455637.
    return EpochTime(head, false);
}

std::optional<CivilSeconds> ParseTimeArgument(std::string_view text, CivilSeconds now) {
    if (!text.empty() && text[0] == '-') {
        const std::optional<int64_t> span = ParseDuration(text.substr(1));
        if (!span) return std::nullopt;
        return now - *span;
    }
    const std::optional<int64_t> day = ParseDate(text);
    if (!day) return std::nullopt;
    // A date alone means its midnight. ParseDate needs ten bytes, so past this line there is an
    // eleventh and text[10] may be read.
    if (text.size() == 10) return day;
    if (text[10] != ' ' && text[10] != 'T') return std::nullopt;
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
    const std::optional<int64_t> clock = ParseClock(text, 11, text.size() == 19);
    if (!clock) return std::nullopt;
    return *day + *clock;
}

CivilSeconds LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The local clock's fields are counted as if no zone existed, so the result differs from `now`
    // by the zone's offset and can be compared with times read from lines. tm_year counts from
    // 1900 and tm_mon from 0.
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday)) *
               kDay +
           local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::optional<int64_t> ParseBucketSeconds(std::string_view text) {
    const std::optional<int64_t> size = ParseDuration(text);
    if (!size) return std::nullopt;
    // ParseDuration gives only sizes above zero, so the remainder is defined. "15m" is 900 and
    // fits a day 96 times; "7m" is 420 and leaves 300 over, so it is refused; "36h" is longer than
    // a day but not whole days, and is refused too.
    if (*size < kDay ? kDay % *size != 0 : (*size % kDay != 0 || *size > kMaxBucketDays * kDay))
        return std::nullopt;
    return size;
}

std::optional<int64_t> ParseDuration(std::string_view text) {
    // One to seven digits and a unit: the largest, "9999999d", is 863999913600 seconds, so neither
    // count nor product can overflow.
    if (text.size() < 2 || text.size() > 8) return std::nullopt;
    int64_t count = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
        if (digit > 9) return std::nullopt;
        count = count * 10 + digit;
    }
    int64_t unit = 0;
    switch (text.back()) {
        case 's':
            unit = 1;
            break;
        case 'm':
            unit = 60;
            break;
        case 'h':
            unit = 3600;
            break;
        case 'd':
            unit = kDay;
            break;
        default:
            return std::nullopt;
    }
    const int64_t size = count * unit;
    // A count of zero, as in "0s", ends here; callers divide by the size.
    if (size <= 0) return std::nullopt;
    return size;
}

CivilSeconds BucketStart(CivilSeconds t, int64_t size) {
    // The remainder takes the sign of t, so a day is added to find the midnight before a negative
    // t. For t = -1 and size 3600 the base is -86400, the offset 86399, and the bucket starts at
    // -3600.
    const int64_t base =
        size < kDay ? t - ((t % kDay) + kDay) % kDay : 0;  // midnight, or the epoch
    const int64_t offset = t - base;
    // Division rounds toward zero, so a negative offset, possible only for sizes of a day or more,
    // is rounded down by hand: t = -1 with size 86400 gives -1, not 0.
    const int64_t floored = offset >= 0 ? offset / size : -((-offset + size - 1) / size);
    return base + floored * size;
}

std::string FormatCivil(CivilSeconds t) {
    // Rounded down, so that secs lies in 0..86399 before 1970 as well.
    const int64_t days = t >= 0 ? t / kDay : -((-t + kDay - 1) / kDay);
    int64_t secs = t - days * kDay;
    // Civil from days (the inverse of DaysFromCivil).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, as DaysFromCivil does: doy 13 gives mp 0, d 14 and m 3, the
    // 14th of March. January and February come out as mp 10 and 11, and their year is raised by
    // one below.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char out[128];  // room for any int64 the compiler cannot rule out
    std::snprintf(out, sizeof out, "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<long long>(y), m, d, static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    return out;
}

namespace {

// Text bytes before the time `end` in byte order, the date-time separator
// (' ' or 'T') left out.
bool BytesBefore(std::string_view text, const std::string& end) {
    // Both texts must hold at least 19 bytes. Byte 10 is skipped because 'T' sorts after ' ' and
    // would decide the order of two equal dates.
    const int date = std::memcmp(text.data(), end.data(), 10);
    if (date != 0) return date < 0;
    return std::memcmp(text.data() + 11, end.data() + 11, 8) < 0;
}

std::string FourDigitYearText(CivilSeconds t) {
    std::string text = FormatCivil(t);
    // A year of five digits makes the text longer and breaks the match between byte order and time
    // order, so that end gets no text.
    return text.size() == 19 ? text : std::string();
}

}  // namespace

// With Since at 12:01:00, low_ ends in 12:00:59. A line at 12:00:60 reads as 12:01:00 and is in
// the range; compared with 12:01:00 itself, its bytes would turn it away.
TimeFilter::TimeFilter(const TimeRange& range) : range_(range) {
    // A valid time before the second before Since is before Since, a leap
    // second (:60) included, which is the next minute's first second.
    if (range_.Since) low_ = FourDigitYearText(*range_.Since - 1);
    if (range_.Until) high_ = FourDigitYearText(*range_.Until);
}

TimeFilter::Verdict TimeFilter::Test(std::string_view text) const {
    // Only the date form is compared by its bytes; epoch seconds are read.
    if (text.size() >= 19 && text[4] == '-') {
        // An end without text is skipped here and left to Contains below.
        if (!low_.empty() && BytesBefore(text, low_)) return Verdict::Outside;
        if (!high_.empty() && !BytesBefore(text, high_)) return Verdict::Outside;
    }
    const std::optional<CivilSeconds> t = LineTime(text);
    if (!t) return Verdict::NoTime;
    return range_.Contains(*t) ? Verdict::Kept : Verdict::Outside;
}

}  // namespace tallyrook
