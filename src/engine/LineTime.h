#pragma once
// Times of log lines: "YYYY-MM-DD HH:MM:SS" (or with 'T' between date and
// time, as ISO 8601 writes it) at the start of a column, read as a civil time
// in seconds since 1970-01-01 00:00:00 of the same clock. Fractions and zones
// after the seconds ("2026-03-14T02:33:57.250+03:00", "...57Z") are read past
// and not applied: a line's time is the clock it shows, and the logs' own
// clock is the clock of every comparison. A column that starts with ten
// digits (and no more) is epoch seconds, read as the civil time of UTC
// ("1773455637", "1773455637.250").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallyrook {

using CivilSeconds = int64_t;

// The time at the start of text, when it starts with a valid date and time
// or with epoch seconds.
std::optional<CivilSeconds> LineTime(std::string_view text);

// The time a column 0 that begins with `head` (a line's first bytes) may
// have, whatever the separator: LineTime, or the epoch seconds of ten leading
// digits even when a digit follows (a separator may cut there). The index
// reads times with it, so that its times are never narrower than a scan's.
std::optional<CivilSeconds> LineHeadTime(std::string_view head);

// The time a user wrote: "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or
// "YYYY-MM-DD HH:MM:SS" (or with 'T'), or relative to now: "-30m", "-2h",
// "-7d", "-45s". now is the present moment on the logs' clock.
std::optional<CivilSeconds> ParseTimeArgument(std::string_view text, CivilSeconds now);

// The present moment as a civil time of this machine's local clock.
CivilSeconds LocalNow();

// A bucket size: a count and a unit, "1s", "10s", "1m", "5m", "15m", "1h",
// "1d"... Sizes below a day must divide a day, so that buckets start at each
// midnight; longer ones are whole days, at most kMaxBucketDays. Nothing when
// text is none of these.
inline constexpr int64_t kMaxBucketDays = 366;
std::optional<int64_t> ParseBucketSeconds(std::string_view text);

// A count and a unit as ParseBucketSeconds reads them, of any size: how far
// back "-7d" reaches.
std::optional<int64_t> ParseDuration(std::string_view text);

// The start of the bucket holding t: buckets are aligned to their size from
// midnight (from 1970-01-01 for sizes of a day or more).
CivilSeconds BucketStart(CivilSeconds t, int64_t size);

// "YYYY-MM-DD HH:MM:SS".
std::string FormatCivil(CivilSeconds t);

// Keeps the lines whose time is >= Since and < Until; a line without a time
// is not kept when either is set.
struct TimeRange {
    std::optional<CivilSeconds> Since;
    std::optional<CivilSeconds> Until;
    int Column = 0;
    bool Active() const { return Since.has_value() || Until.has_value(); }
    bool Contains(CivilSeconds t) const {
        return (!Since || t >= *Since) && (!Until || t < *Until);
    }
};

// A range's test on a line's text (its time column's text): the bytes of its
// time are first compared with those of the range's ends, which turns most
// lines of a narrow range away without reading the time (for this
// fixed-width form, byte order is time order); the others are read.
class TimeFilter {
  public:
    explicit TimeFilter(const TimeRange& range);
    int Column() const { return range_.Column; }
    enum class Verdict : uint8_t { Kept, Outside, NoTime };
    // What LineTime and TimeRange::Contains say of text, only faster: the
    // time is in the range, out of it, or there is none. A text of the date
    // form turned away by its bytes is Outside, read or not.
    Verdict Test(std::string_view text) const;
    bool Keeps(std::string_view text) const { return Test(text) == Verdict::Kept; }

  private:
    TimeRange range_;
    // "YYYY-MM-DD HH:MM:SS" of a second before Since, and of Until; empty
    // when that end is not set or its year has not four digits.
    std::string low_, high_;
};

}  // namespace tallyrook
