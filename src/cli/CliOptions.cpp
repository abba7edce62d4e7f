#include "cli/CliOptions.h"

#include <cstdlib>

#include "cli/OptionTable.h"
#include "cli/OptionValues.h"

namespace tallyrook::cli {

const char* const kVersionLine = "tallyrook-search " TALLYROOK_VERSION "\n";

namespace {

// What --help prints before the options and after them.
const char* const kUsageHead =
    "Usage: tallyrook-search [OPTIONS] SEARCH-STRING SOURCE...\n"
    "       tallyrook-search --index [-r] SOURCE...\n"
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
    "Options:\n";

const char* const kUsageTail =
    "\n"
    "The visible texts go to standard output, one a line; the request description\n"
    "and the summary line go to standard error. Exit status: 0 when a line was\n"
    "kept, 1 when none was, 2 on an error. A source file that is also standard\n"
    "output is not read: it is named as an error and the other files are searched.\n"
    "An option shown without a value, such as --count, takes none: --count=no is\n"
    "an error.\n"
    "Environment: TALLYROOK_THREADS (like --threads; --threads wins over it),\n"
    "TALLYROOK_TEMP_DIR (folder for temporary result files).\n";

// The options, each applied as it comes, and the other words in order.
bool TakeArguments(int argc, char** argv, CliOptions& out, std::vector<std::string>& positional,
                   std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only a long name carries its value after '=': -E=x names no option.
        const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, eq);
        const CliOption* option = FindCliOption(name);
        if (!option) {
            error = "unknown option " + arg;
            return false;
        }
        std::string value;
        if (eq != std::string::npos) {
            // An on/off option has nothing to take: a value such as
            // --recursive=no would otherwise be dropped and the option
            // switched on all the same.
            if (!option->TakesValue()) {
                error = "option '" + name + "' takes no value";
                return false;
            }
            value = arg.substr(eq + 1);
        } else if (option->TakesValue()) {
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!option->Apply(value, out, error)) return false;
    }
    return true;
}

// Options that cannot go together, and those that need another.
bool CheckCombinations(const CliOptions& out, std::string& error) {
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
    if (out.IndexOnly && (out.NoIndex || out.Follow)) {
        error = std::string("--index cannot go with ") + (out.NoIndex ? "--no-index" : "--follow") +
                ": it only indexes files";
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
    return true;
}

}  // namespace

std::string UsageText() {
    return kUsageHead + CliOptionHelp() + kUsageTail;
}

bool ParseCliOptions(int argc, char** argv, CliOptions& out, std::string& error) {
    std::vector<std::string> positional;
    if (!TakeArguments(argc, argv, out, positional, error)) return false;
    if (out.Help || out.Version) return true;
    if (!CheckCombinations(out, error)) return false;
    if (out.IndexOnly) {
        // Nothing to search for: every word is a source.
        if (positional.empty()) {
            error = "missing SOURCE";
            return false;
        }
        out.Sources = std::move(positional);
    } else {
        if (positional.size() < 2) {
            error = positional.empty() ? "missing SEARCH-STRING and SOURCE" : "missing SOURCE";
            return false;
        }
        out.SearchString = positional[0];
        out.Sources.assign(positional.begin() + 1, positional.end());
    }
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
