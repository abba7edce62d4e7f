#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/LineTime.h"

namespace tallyrook::cli {

const char* const kUsage =
    "Usage: tallyrook-search [OPTIONS] SEARCH-STRING SOURCE...\n"
    "Searches log files and prints the visible columns of every kept line.\n"
    "\n"
    "SEARCH-STRING is made of terms: a line may hold a plain or +term (at least\n"
    "one of them), must hold an &term (all of them) and must not hold a !term.\n"
    "A term in double quotes may hold + & and !. An empty string keeps every line.\n"
    "SOURCE is a log file or a folder (its files); sources are scanned in order.\n"
    "A SOURCE of - is standard input, read once however often it is named; so is\n"
    "/dev/stdin, and so is a pipe: a FIFO, or /dev/fd/N such as <(zcat a.gz) gives.\n"
    "Files, input and pipes compressed with gzip, zstd, bzip2, xz or lz4 are told\n"
    "by their first bytes, whatever their names, and decompressed as they are read,\n"
    "every member, stream or frame of a joined file (zstd and lz4: skippable frames\n"
    "passed over; zstd: windows up to 2 GiB; lz4: its frame and legacy formats;\n"
    "xz: also the older .lzma format).\n"
    "A line is read up to 4096 bytes, and a zero byte (NUL) ends its text: the rest\n"
    "of the line is neither searched nor printed.\n"
    "When the first line of the first file is not UTF-8, a UTF-8 search string is\n"
    "turned into the code page of the logs: Windows-1251, or the one --config names.\n"
    "\n"
    "Options:\n"
    "  -r, --recursive        a folder means its whole tree (dot-names skipped)\n"
    "      --config FILE      presets, separator, case, cache and code page from a\n"
    "                         settings file\n"
    "      --label NAME       the name standard input (-) goes by in the summary\n"
    "      --preset N         use preset N (1 to 8); the default is 1\n"
    "      --columns LIST     visible columns, such as 0,2,5-7 (overrides the preset)\n"
    "      --sort COL[:asc|:desc]  sort by column COL (0 to 31), ascending by default\n"
    "      --sort COL:num[:asc|:desc]  sort by column COL read as numbers (sign,\n"
    "                         digits, one decimal point; a label such as amount: is\n"
    "                         passed over); keys that are not numbers come last\n"
    "      --count-by COL     print each value of column COL with its number of kept\n"
    "                         lines, as COUNT<TAB>VALUE, most frequent first\n"
    "      --top N            with --count-by: only the N most frequent values\n"
    "                         (N from 1 to 2147483647)\n"
    "      --since TIME       keep only lines whose time is TIME or later; a line's\n"
    "                         time is YYYY-MM-DD HH:MM:SS (or with T) at the start\n"
    "                         of column 0 (see --time-column), fractions ignored;\n"
    "                         TIME is YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD\n"
    "                         HH:MM:SS, or before now: -30m, -2h, -7d. Lines\n"
    "                         without a time are not kept\n"
    "      --until TIME       keep only lines whose time is before TIME\n"
    "      --time-column COL  the column that holds the time (default 0)\n"
    "      --timeline BUCKET  print the kept lines counted per time bucket (1s, 10s,\n"
    "                         1m, 5m, 15m, 1h, 1d...), as TIME<TAB>COUNT from the\n"
    "                         first kept time to the last, buckets aligned from\n"
    "                         midnight, empty ones with 0; lines without a time\n"
    "                         are counted in a last row whose TIME is -.\n"
    "                         Not with --sort, --count, --count-by or --follow\n"
    "      --separator C      column separator: tab, none, or one character\n"
    "  -i, --ignore-case      A..Z match a..z\n"
    "      --case-sensitive   letters match only in the same case (the default)\n"
    "      --cache memory|disk  keep kept lines in memory or in a temporary file\n"
    "      --count            print only the summary line\n"
    "      --threads N        scan with N threads, 1 to 256 (default: one per core)\n"
    "      --no-stream        print only when the scan has ended, as the window does\n"
    "  -f, --follow           after the search, go on printing the kept lines of what\n"
    "                         is appended, like tail -F: a file truncated, written\n"
    "                         again from its start or made anew under its name is\n"
    "                         read from its start, and so is a new file in a folder\n"
    "                         SOURCE; a new compressed file there is skipped\n"
    "                         (compressed files are searched, never followed). A\n"
    "                         line is printed when its line end comes. Ctrl-C or\n"
    "                         SIGTERM ends it (status 0); so does a reader of the\n"
    "                         output that goes away. The summary line, printed at\n"
    "                         the end, counts the lines found while following too.\n"
    "                         Standard input and pipes are read to their end, not\n"
    "                         followed.\n"
    "                         Not with --sort, --count or --count-by\n"
    "  -E, --encoding NAME    the search string is UTF-8; each file is searched in\n"
    "                         the code page NAME and its lines are printed in UTF-8:\n"
    "                         auto (told by the file's first bytes that are not\n"
    "                         ASCII: UTF-8 when the 64 KiB from there are, else\n"
    "                         Windows-1251 or the one --config names), utf-8,\n"
    "                         windows-1251, koi8-r, cp866, windows-1252, iso-8859-1;\n"
    "                         a UTF-8 byte order mark at a file's start is left out\n"
    "  -h, --help             show this help\n"
    "      --version          show the version number\n"
    "\n"
    "The visible texts go to standard output, one a line; the request description\n"
    "and the summary line go to standard error. Exit status: 0 when a line was\n"
    "kept, 1 when none was, 2 on an error. A source file that is also standard\n"
    "output is not read: it is named as an error and the other files are searched.\n"
    "An option shown without a value, such as --count, takes none: --count=no is\n"
    "an error.\n"
    "Environment: TALLYROOK_THREADS (like --threads; --threads wins over it),\n"
    "TALLYROOK_TEMP_DIR (folder for temporary result files).\n";

const char* const kVersionLine = "tallyrook-search " TALLYROOK_VERSION "\n";

namespace {

bool ParseInt(const std::string& text, int& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && p == e && !text.empty();
}

// A thread count, from --threads or (origin set) from the environment.
bool ParseThreads(const std::string& text, const char* origin, unsigned& threads,
                  std::string& error) {
    int n;
    if (!ParseInt(text, n) || n < 1 || n > 256) {
        error = "bad thread count '" + text + "'" + (origin ? std::string(" in ") + origin : "") +
                ": use 1 to 256";
        return false;
    }
    threads = static_cast<unsigned>(n);
    return true;
}

bool ParseColumn(const std::string& text, int& column, std::string& error) {
    if (!ParseInt(text, column) || column < 0 || column >= kColumnCount) {
        error = "bad column '" + text + "': columns are numbers from 0 to 31";
        return false;
    }
    return true;
}

// COL, then :asc or :desc and :num in any order, each at most once.
bool ParseSort(const std::string& value, CliOptions& out, std::string& error) {
    size_t colon = value.find(':');
    int c;
    if (!ParseColumn(value.substr(0, colon), c, error)) return false;
    std::optional<SortOrder> order;
    bool numeric = false;
    while (colon != std::string::npos) {
        const size_t next = value.find(':', colon + 1);
        const std::string part = value.substr(colon + 1, next - colon - 1);
        if ((part == "asc" || part == "desc") && !order) {
            order = part == "desc" ? SortOrder::Descending : SortOrder::Ascending;
        } else if (part == "num" && !numeric) {
            numeric = true;
        } else {
            error = "bad sort order '" + value.substr(value.find(':') + 1) +
                    "': use asc or desc, and num to compare numbers";
            return false;
        }
        colon = next;
    }
    out.SortColumn = static_cast<uint8_t>(c);
    out.Order = order.value_or(SortOrder::Ascending);
    out.NumericSort = numeric;
    return true;
}

}  // namespace

bool ParseColumnList(const std::string& text, ColumnMask& mask, std::string& error) {
    mask = 0;
    if (text.empty()) return true;  // no column shown
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(pos, comma - pos);
        const size_t dash = item.find('-', 1);
        int from, to;
        if (dash == std::string::npos) {
            if (!ParseColumn(item, from, error)) return false;
            to = from;
        } else {
            if (!ParseColumn(item.substr(0, dash), from, error) ||
                !ParseColumn(item.substr(dash + 1), to, error))
                return false;
            if (to < from) {
                error = "bad column range '" + item + "'";
                return false;
            }
        }
        for (int c = from; c <= to; ++c)
            mask |= ColumnMask{1} << c;
        pos = comma + 1;
    }
    return true;
}

bool ParseCliOptions(int argc, char** argv, CliOptions& out, std::string& error) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                hasValue = true;
            }
        }
        auto needValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };

        // An on/off option has nothing to take: a value such as --recursive=no
        // would otherwise be dropped and the option switched on all the same.
        // Only a long name can carry one.
        const bool onOff = name == "--help" || name == "--recursive" || name == "--ignore-case" ||
                           name == "--case-sensitive" || name == "--count" ||
                           name == "--no-stream" || name == "--version" || name == "--follow";
        if (onOff && hasValue) {
            error = "option '" + name + "' takes no value";
            return false;
        }

        if (arg == "--") {
            optionsEnded = true;
        } else if (name == "-h" || name == "--help") {
            out.Help = true;
        } else if (name == "--version") {
            out.Version = true;
        } else if (name == "-r" || name == "--recursive") {
            out.Recursive = true;
        } else if (name == "-i" || name == "--ignore-case") {
            out.CaseSensitive = false;
        } else if (name == "--case-sensitive") {
            out.CaseSensitive = true;
        } else if (name == "--count") {
            out.Count = true;
        } else if (name == "--no-stream") {
            out.NoStream = true;
        } else if (name == "--config") {
            if (!needValue()) return false;
            out.ConfigFile = value;
        } else if (name == "--label") {
            if (!needValue()) return false;
            out.Label = value;
        } else if (name == "--preset") {
            if (!needValue()) return false;
            int n;
            if (!ParseInt(value, n) || n < 1 || n > kPresetCount) {
                error = "bad preset '" + value + "': presets are numbered 1 to 8";
                return false;
            }
            out.Preset = n - 1;
        } else if (name == "--columns") {
            if (!needValue()) return false;
            ColumnMask mask;
            if (!ParseColumnList(value, mask, error)) return false;
            out.Columns = mask;
        } else if (name == "--sort") {
            if (!needValue() || !ParseSort(value, out, error)) return false;
        } else if (name == "--count-by") {
            int c;
            if (!needValue() || !ParseColumn(value, c, error)) return false;
            out.CountBy = c;
        } else if (name == "--top") {
            if (!needValue()) return false;
            int n;
            if (!ParseInt(value, n) || n < 1) {
                error = "bad count '" + value + "' for --top: use 1 to 2147483647";
                return false;
            }
            out.Top = static_cast<size_t>(n);
        } else if (name == "--since" || name == "--until") {
            if (!needValue()) return false;
            const std::optional<int64_t> t = ParseTimeArgument(value, LocalNow());
            if (!t) {
                error = "bad time '" + value + "' for " + name +
                        ": use YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD HH:MM:SS or -30m, -2h, -7d";
                return false;
            }
            (name == "--since" ? out.Since : out.Until) = t;
        } else if (name == "--time-column") {
            int c;
            if (!needValue() || !ParseColumn(value, c, error)) return false;
            out.TimeColumn = c;
        } else if (name == "--timeline") {
            if (!needValue()) return false;
            out.Timeline = ParseBucketSeconds(value);
            if (!out.Timeline) {
                error = "bad bucket '" + value +
                        "' for --timeline: use a number and s, m, h or d (1s, 10s, 1m, 5m, 15m, "
                        "1h, 1d...) that divides a day, or whole days";
                return false;
            }
        } else if (name == "--separator") {
            if (!needValue()) return false;
            if (value == "tab") {
                out.Separator = '\t';
            } else if (value == "none") {
                out.Separator = '\0';
            } else if (value.size() == 1) {
                out.Separator = value[0];
            } else {
                error = "bad separator '" + value + "': use tab, none or one character";
                return false;
            }
        } else if (name == "--cache") {
            if (!needValue()) return false;
            if (value == "memory") {
                out.Cache = CacheType::Memory;
            } else if (value == "disk") {
                out.Cache = CacheType::Disk;
            } else {
                error = "bad cache '" + value + "': use memory or disk";
                return false;
            }
        } else if (name == "-f" || name == "--follow") {
            out.Follow = true;
        } else if (name == "-E" || name == "--encoding") {
            if (!needValue()) return false;
            out.Encoding = true;
            out.EncodingAuto = value == "auto";
            if (!out.EncodingAuto && !FindCodePage(value, out.EncodingPage)) {
                error = "bad encoding '" + value +
                        "': use auto, utf-8, windows-1251, koi8-r, cp866, windows-1252 or "
                        "iso-8859-1";
                return false;
            }
        } else if (name == "--threads") {
            if (!needValue() || !ParseThreads(value, nullptr, out.Threads, error)) return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (out.Help || out.Version) return true;
    if (out.Top && !out.CountBy) {
        error = "--top needs --count-by";
        return false;
    }
    if (out.CountBy && (out.SortColumn || out.Count || out.Columns)) {
        error = std::string("--count-by cannot go with ") +
                (out.SortColumn ? "--sort"
                 : out.Count    ? "--count"
                                : "--columns") +
                ": it prints values and their counts, not lines";
        return false;
    }
    if (out.Timeline && (out.SortColumn || out.Count || out.CountBy || out.Follow)) {
        error = std::string("--timeline cannot go with ") +
                (out.SortColumn ? "--sort"
                 : out.Count    ? "--count"
                 : out.CountBy  ? "--count-by"
                                : "--follow") +
                ": it prints buckets and their counts, not lines";
        return false;
    }
    if (out.TimeColumn && !out.Since && !out.Until && !out.Timeline) {
        error = "--time-column needs --since, --until or --timeline";
        return false;
    }
    if (out.Follow && (out.SortColumn || out.Count || out.CountBy)) {
        error = std::string("--follow cannot go with ") +
                (out.SortColumn ? "--sort"
                 : out.Count    ? "--count"
                                : "--count-by") +
                ": it prints lines as they come";
        return false;
    }
    if (positional.size() < 2) {
        error = positional.empty() ? "missing SEARCH-STRING and SOURCE" : "missing SOURCE";
        return false;
    }
    out.SearchString = positional[0];
    out.Sources.assign(positional.begin() + 1, positional.end());
    // The environment counts only when --threads is not given; an empty value
    // is taken as not set.
    if (out.Threads == 0) {
        const char* env = std::getenv("TALLYROOK_THREADS");
        if (env && *env && !ParseThreads(env, "TALLYROOK_THREADS", out.Threads, error))
            return false;
    }
    return true;
}

}  // namespace tallyrook::cli
