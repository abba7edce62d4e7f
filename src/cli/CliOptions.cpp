/*
 * Turns the command line into a CliOptions, or into one error message. TakeArguments walks argv
 * once, applying options through the option table as they come and setting the other words aside
 * in order. CheckCombinations then looks at the finished set, so the order in which the options
 * were typed does not matter to it. Last, the words become the search string and the sources, or
 * sources alone with --index. The first failure ends the parse.
 */
#include "cli/CliOptions.h"

#include <cstdlib>

#include "cli/OptionTable.h"
#include "cli/OptionValues.h"
#include "engine/LineTime.h"

namespace tallyrook::cli {

// The pieces are joined by the compiler, so TALLYROOK_VERSION has to be defined as a string
// literal.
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

// Applies one option with its value; the option's long name is noted as given.
bool ApplyOption(const CliOption& option, const std::string& value, CliOptions& out,
                 std::string& error) {
    // Noted under the long name even when the short one was typed, so UsedWithIndex has one
    // spelling to compare.
    out.Given.push_back(option.Long);
    return option.Apply(value, out, error);
}

// Short options in one word, as "-ri": each on/off one is applied; one that
// takes a value takes the rest of the word ("-Eutf-8"), or the next word when
// it ends the group.
bool TakeShortGroup(const std::string& arg, int argc, char** argv, int& i, CliOptions& out,
                    std::string& error) {
    // With "-rEutf-8", k = 1 applies -r; at k = 2, -E takes a value, so arg.substr(3), "utf-8",
    // goes to it and the group ends there.
    for (size_t k = 1; k < arg.size(); ++k) {
        const std::string name{'-', arg[k]};
        const CliOption* option = FindCliOption(name);
        if (!option) {
            // The whole word is quoted only when it holds more than the one letter, as the name
            // alone says it otherwise.
            error = "unknown option " + name + (arg.size() > 2 ? " in " + arg : "");
            return false;
        }
        if (!option->TakesValue()) {
            if (!ApplyOption(*option, std::string(), out, error)) return false;
            continue;
        }
        if (k + 1 < arg.size()) return ApplyOption(*option, arg.substr(k + 1), out, error);
        if (i + 1 >= argc) {
            error = "option " + name + " needs a value";
            return false;
        }
        // i is the caller's own counter: moving it on keeps TakeArguments from reading the value
        // again as an option or a source.
        return ApplyOption(*option, argv[++i], out, error);
    }
    return true;
}

// The options, each applied as it comes, and the other words in order.
bool TakeArguments(int argc, char** argv, CliOptions& out, std::vector<std::string>& positional,
                   std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The size test lets an empty search string and a lone "-" through as ordinary words.
        // After "--" even a word such as "-x" lands here, which is how a search string starting
        // with a dash is given.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] != '-') {
            if (!TakeShortGroup(arg, argc, argv, i, out, error)) return false;
            continue;
        }
        // Only a long name carries its value after '='.
        const size_t eq = arg.find('=');
        // Without '=' eq is npos and substr gives the whole word. "--top=5" splits into "--top"
        // and "5"; "--top=" passes an empty value on and does not reach for the next word.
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
            // The next word is taken whatever it looks like, so a value may start with a dash.
            value = argv[++i];
        }
        if (!ApplyOption(*option, value, out, error)) return false;
    }
    return true;
}

// The options --index makes use of; any other is refused with it.
bool UsedWithIndex(const std::string& name) {
    return name == "index" || name == "recursive" || name == "threads" || name == "help" ||
           name == "version";
}

// Options that cannot go together, and those that need another.
bool CheckCombinations(const CliOptions& out, std::string& error) {
    // The checks run from top to bottom and the first one that fails gives the message, so a later
    // check may rely on what an earlier one has refused.
    if (out.Top && !out.CountBy) {
        error = "--top needs --count-by";
        return false;
    }
    if (out.NewSince) {
        if (!out.CountBy) {
            error = "--new-since needs --count-by";
            return false;
        }
        // Equal times pass: with both at 100, every line kept by --since also counts as at or
        // after --new-since.
        if (out.Since && *out.NewSince < *out.Since) {
            error = "--new-since (" + FormatCivil(*out.NewSince) + ") is before --since (" +
                    FormatCivil(*out.Since) + "): nothing before it would be seen";
            return false;
        }
        // Until is exclusive, so equality is refused here: with both at 200, a kept line is at 199
        // at the latest and none reaches 200.
        if (out.Until && *out.NewSince >= *out.Until) {
            error = "--new-since (" + FormatCivil(*out.NewSince) + ") is not before --until (" +
                    FormatCivil(*out.Until) + "): no line can be new";
            return false;
        }
    }
    // Standard input can be read through once, so a second --in would find nothing left in it.
    // Each comparison adds 0 or 1.
    int standardInputSets = 0;
    for (const CliOptions::InFile& in : out.InFiles)
        standardInputSets += in.File == "-";
    if (standardInputSets > 1) {
        error = "standard input can give the values of one --in only";
        return false;
    }
    // When several of these are given, the message names the first in the order of the conditional
    // below.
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
    // The column is used for comparing or bucketing times; alone it would have no effect, so it is
    // refused rather than passed over in silence.
    if (out.TimeColumn && !out.Since && !out.Until && !out.Timeline && !out.NewSince) {
        error = "--time-column needs --since, --until, --new-since or --timeline";
        return false;
    }
    if (out.IndexOnly) {
        // Walks the names given rather than the fields, since a field still at its default cannot
        // tell whether its option was typed. An option added to the table is thereby refused with
        // --index until UsedWithIndex lists it.
        for (const std::string& name : out.Given) {
            if (UsedWithIndex(name)) continue;
            error = "--index cannot go with --" + name + ": it only indexes files";
            return false;
        }
    }
    // The range kept is Since <= time < Until, which is empty when the two are equal as well as
    // when they are reversed.
    if (out.Since && out.Until && *out.Since >= *out.Until) {
        error = "--since (" + FormatCivil(*out.Since) + ") is not before --until (" +
                FormatCivil(*out.Until) + "): no line can be kept";
        return false;
    }
    // --timeline is not listed, because the timeline check above has already refused it together
    // with --follow.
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

// `out` should come in freshly made: Given is appended to, and fields at their defaults are read
// as options not given. After a false return it may be partly filled.
bool ParseCliOptions(int argc, char** argv, CliOptions& out, std::string& error) {
    std::vector<std::string> positional;
    if (!TakeArguments(argc, argv, out, positional, error)) return false;
    // Leaves before the combinations and the word count are checked, so --help works without a
    // source and beside options that clash. An unknown option has already failed by then.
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
        // The first word is the search string even when it is empty, which keeps every line; the
        // count above is of words, not of their contents.
        out.SearchString = positional[0];
        out.Sources.assign(positional.begin() + 1, positional.end());
    }
    // The environment counts only when --threads is not given; an empty value
    // is taken as not set.
    if (out.Threads == 0) {
        const char* env = std::getenv("TALLYROOK_THREADS");
        // Comes after the return for --help and --version, so a bad value in the environment
        // cannot stop those two. The variable's name is passed along with its value, as the user
        // typed no option to blame.
        if (env && *env && !ParseThreads(env, "TALLYROOK_THREADS", out.Threads, error))
            return false;
    }
    return true;
}

}  // namespace tallyrook::cli
