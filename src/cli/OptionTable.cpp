/*
 * Keeps each command-line option as one entry of a constant array: its names, a function that
 * stores its value in CliOptions, and its help text. A lookup by name returns the entry, and the
 * caller then runs its Apply with the value; the help text is drawn from the same entries in the
 * same order. Each function looks at its own value alone, so the combinations that the help texts
 * rule out are not checked here. An option applied twice keeps its last value, except --in, which
 * collects.
 */
#include "cli/OptionTable.h"

#include <algorithm>
#include <string_view>

#include "cli/OptionValues.h"
#include "engine/LineTime.h"

namespace tallyrook::cli {

namespace {

using Value = const std::string&;
using Error = std::string&;

// An on/off option: its presence sets the flag.
template <bool CliOptions::*Flag>
bool SetFlag(Value, CliOptions& out, Error) {
    // Flag is a template argument, not a captured value, so each use is a plain function whose
    // address fits the Apply pointer.
    out.*Flag = true;
    return true;
}

// ParseTimeArgument gives no message of its own, so `name` is passed in to tell which option had
// the bad time. On failure `time` keeps what it held before.
bool ApplyTime(Value value, const char* name, std::optional<int64_t>& time, Error error) {
    // The clock is read at each call, so relative times in two options, such as --since -2h and
    // --until -30m, are each counted back from their own moment.
    const std::optional<int64_t> t = ParseTimeArgument(value, LocalNow());
    if (!t) {
        error = "bad time '" + value + "' for " + name +
                ": use YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD HH:MM:SS or -30m, -2h, -7d";
        return false;
    }
    time = t;
    return true;
}

// The order here is the order of --help. Apply is a plain function pointer, so the lambdas must
// not capture anything; what they need comes through their parameters. An entry that gives one
// help form leaves OtherForm at its null default.
const CliOption kOptions[] = {
    {'r',
     "recursive",
     SetFlag<&CliOptions::Recursive>,
     {nullptr, "a folder means its whole tree (dot-names skipped)\n"}},
    {'\0',
     "config",
     [](Value value, CliOptions& out, Error) {
         // Only the name is stored. The file is read later by LoadSettings, which is also where a
         // missing or malformed one is reported.
         out.ConfigFile = value;
         return true;
     },
     {"FILE",
      "presets, separator, case, cache and code page from a\n"
      "settings file\n"}},
    {'\0',
     "label",
     [](Value value, CliOptions& out, Error) {
         out.Label = value;
         return true;
     },
     {"NAME", "the name standard input (-) goes by in the summary\n"}},
    {'\0',
     "preset",
     [](Value value, CliOptions& out, Error error) {
         int n;
         // ParseInt has to come first: n has no value until it succeeds. The 8 in the message and
         // in the help text is written out by hand, so a change of kPresetCount has to be carried
         // into both.
         if (!ParseInt(value, n) || n < 1 || n > kPresetCount) {
             error = "bad preset '" + value + "': presets are numbered 1 to 8";
             return false;
         }
         // Presets count from 1 for the user and from 0 inside: --preset 3 stores 2, which
         // PresetOf uses as an index.
         out.Preset = n - 1;
         return true;
     },
     {"N", "use preset N (1 to 8); the default is 1\n"}},
    {'\0',
     "columns",
     [](Value value, CliOptions& out, Error error) {
         ColumnMask mask;
         // Parsed into a local because ParseColumnList clears its mask first and may fail halfway;
         // out.Columns changes only on success. An empty LIST succeeds with mask 0, which still
         // counts as given and so hides every column instead of falling back to the preset.
         if (!ParseColumnList(value, mask, error)) return false;
         out.Columns = mask;
         return true;
     },
     {"LIST", "visible columns, such as 0,2,5-7 (overrides the preset)\n"}},
    {'\0',
     "sort",
     [](Value value, CliOptions& out, Error error) {
         SortKey key;
         if (!ParseSort(value, key, error)) return false;
         // All three fields are written together, so a later --sort leaves nothing of an earlier
         // one: after 3:num:desc, a plain 2 means column 2, ascending, compared as text.
         out.SortColumn = key.Column;
         out.Order = key.Order;
         out.NumericSort = key.Numeric;
         return true;
     },
     {"COL[:asc|:desc]", "sort by column COL (0 to 31), ascending by default\n"},
     {"COL:num[:asc|:desc]",
      "sort by column COL read as numbers (sign,\n"
      "digits, one decimal point; a label such as amount: is\n"
      "passed over); keys that are not numbers come last\n"}},
    {'\0',
     "count-by",
     [](Value value, CliOptions& out, Error error) {
         int c;
         if (!ParseColumn(value, c, error)) return false;
         out.CountBy = c;
         return true;
     },
     {"COL",
      "print each value of column COL with its number of kept\n"
      "lines, as COUNT<TAB>VALUE, most frequent first\n"}},
    {'\0',
     "top",
     [](Value value, CliOptions& out, Error error) {
         int n;
         // The upper limit needs no test of its own: a number too large for int already fails in
         // ParseInt. With n at least 1, the cast to size_t below cannot turn a negative number
         // into a huge one.
         if (!ParseInt(value, n) || n < 1) {
             error = "bad count '" + value + "' for --top: use 1 to 2147483647";
             return false;
         }
         out.Top = static_cast<size_t>(n);
         return true;
     },
     {"N",
      "with --count-by: only the N most frequent values\n"
      "(N from 1 to 2147483647)\n"}},
    {'\0',
     "new-since",
     [](Value value, CliOptions& out, Error error) {
         // Kept apart from Since, because lines before this time must still be read to know which
         // values are old. Its mere presence makes RunInputOf ask for counts with times.
         return ApplyTime(value, "--new-since", out.NewSince, error);
     },
     {"TIME",
      "with --count-by: only the values whose first line is at\n"
      "TIME or later, as COUNT<TAB>FIRST-TIME<TAB>VALUE (the\n"
      "lines since TIME counted); the lines before TIME are\n"
      "read only to know what was seen, as far back as\n"
      "--since reaches. Lines without a time are passed over\n"}},
    {'\0',
     "in",
     [](Value value, CliOptions& out, Error error) {
         const size_t eq = value.find('=');
         int column;
         // The tests must stay in this order. Without '=' eq is npos, and eq + 2 would wrap round
         // to 1; the size test then makes sure there is a byte at eq + 1 to compare. For
         // 4=@ips.txt, eq is 1, '@' is at 2 and the file name starts at 3. Since the first '=' is
         // the one that splits, a file name may hold others.
         if (eq == std::string::npos || eq + 2 > value.size() || value[eq + 1] != '@') {
             error = "bad --in '" + value +
                     "': use COL=@FILE, such as 4=@ips.txt (4=@- for standard input)";
             return false;
         }
         // A bad column gets ParseColumn's own message, which replaces the general one about the
         // form of --in.
         if (!ParseColumn(value.substr(0, eq), column, error)) return false;
         // Appended, not assigned: ReadColumnSets builds one set of values for each entry, in this
         // order.
         out.InFiles.push_back({column, value.substr(eq + 2)});
         return true;
     },
     {"COL=@FILE",
      "keep only lines whose column COL is one of the values\n"
      "FILE lists, one a line, as the column's whole text\n"
      "(- for standard input); the COUNT<TAB>VALUE lines\n"
      "--count-by prints are read as their values. Given\n"
      "again, each must hold\n"}},
    {'\0',
     "since",
     [](Value value, CliOptions& out, Error error) {
         return ApplyTime(value, "--since", out.Since, error);
     },
     {"TIME",
      "keep only lines whose time is TIME or later; a line's\n"
      "time is YYYY-MM-DD HH:MM:SS (or with T) at the start\n"
      "of column 0 (see --time-column), a fraction or zone\n"
      "after it read past, or epoch seconds (ten digits);\n"
      "TIME is YYYY-MM-DD, YYYY-MM-DD HH:MM, YYYY-MM-DD\n"
      "HH:MM:SS, or before now: -30m, -2h, -7d. Lines\n"
      "without a time are not kept\n"}},
    {'\0',
     "until",
     [](Value value, CliOptions& out, Error error) {
         return ApplyTime(value, "--until", out.Until, error);
     },
     {"TIME", "keep only lines whose time is before TIME\n"}},
    {'\0',
     "time-column",
     [](Value value, CliOptions& out, Error error) {
         int c;
         if (!ParseColumn(value, c, error)) return false;
         // Left unset when the option is absent; RunInputOf puts in column 0. With --timeline this
         // column is also the one that is counted.
         out.TimeColumn = c;
         return true;
     },
     {"COL", "the column that holds the time (default 0)\n"}},
    {'\0',
     "timeline",
     [](Value value, CliOptions& out, Error error) {
         // Assigned before it is tested, so a bad bucket also overwrites the value of an earlier
         // --timeline.
         out.Timeline = ParseBucketSeconds(value);
         if (!out.Timeline) {
             error = "bad bucket '" + value +
                     "' for --timeline: use a number and s, m, h or d (1s, 10s, 1m, 5m, 15m, "
                     "1h, 1d...) that divides a day, or whole days up to " +
                     std::to_string(kMaxBucketDays) + "d";
             return false;
         }
         return true;
     },
     {"BUCKET",
      "print the kept lines counted per time bucket (1s, 10s,\n"
      "1m, 5m, 15m, 1h, 1d...: a size that divides a day, or\n"
      "whole days up to 366d), as TIME<TAB>COUNT from the\n"
      "first kept time to the last, buckets aligned from\n"
      "midnight, empty ones with 0; lines without a time\n"
      "are counted in a last row whose TIME is -.\n"
      "Not with --sort, --count, --count-by or --follow\n"}},
    {'\0',
     "separator",
     [](Value value, CliOptions& out, Error error) {
         // The two words are tested before the length. "none" is stored as the zero byte, which
         // SetSearchString takes as no separator when it decides whether to read column names from
         // the sample line.
         if (value == "tab") {
             out.Separator = '\t';
         } else if (value == "none") {
             out.Separator = '\0';
         } else if (value.size() == 1) {
             out.Separator = value[0];
         } else {
             // An empty value ends up here too. The hint about bytes is added when the first byte
             // is 0xC0 or more, as the lead byte of a longer UTF-8 character is, and the value has
             // at most 4 bytes, the longest such character: é is C3 A9, so it says 2 bytes. The
             // cast matters where char is signed, as 0xC3 would then be negative and the test
             // would fail.
             error = "bad separator '" + value + "': use tab, none or one byte";
             // A letter such as é is one character but several bytes.
             if (value.size() > 1 && static_cast<unsigned char>(value[0]) >= 0xC0 &&
                 value.size() <= 4)
                 error += " (it is " + std::to_string(value.size()) + " bytes)";
             return false;
         }
         return true;
     },
     {"C",
      "column separator: tab, none, or one byte (an ASCII\n"
      "character)\n"}},
    {'i',
     "ignore-case",
     [](Value, CliOptions& out, Error) {
         // Writes the same field as --case-sensitive, so whichever is applied last wins. With
         // neither, the field stays unset and the settings decide.
         out.CaseSensitive = false;
         return true;
     },
     {nullptr, "A..Z match a..z\n"}},
    {'\0',
     "regex",
     SetFlag<&CliOptions::Regex>,
     {nullptr,
      "every term is a regular expression:\n"
      ". [a-z] [^..] \\d \\w \\s ^ $ \\b (..) a|b * + ? {n,m}; one\n"
      "holding + & ! is quoted, as a term is\n"}},
    {'\0',
     "case-sensitive",
     [](Value, CliOptions& out, Error) {
         // Stored even though it is the default, since it has to override a settings file that
         // ignores case.
         out.CaseSensitive = true;
         return true;
     },
     {nullptr, "letters match only in the same case (the default)\n"}},
    {'\0',
     "cache",
     [](Value value, CliOptions& out, Error error) {
         // The words must match exactly, in lower case. Without the option the field stays unset
         // and RunInputOf takes the settings' cache type.
         if (value == "memory") {
             out.Cache = CacheType::Memory;
         } else if (value == "disk") {
             out.Cache = CacheType::Disk;
         } else {
             error = "bad cache '" + value + "': use memory or disk";
             return false;
         }
         return true;
     },
     {"memory|disk",
      "keep the lines of a sorted or held result in memory,\n"
      "or in temporary files (the default without --config:\n"
      "disk; a sort writes up to twice the result's size, in\n"
      "TALLYROOK_TEMP_DIR or else ~/.cache/tallyrook)\n"}},
    {'\0', "count", SetFlag<&CliOptions::Count>, {nullptr, "print only the summary line\n"}},
    {'\0',
     "threads",
     [](Value value, CliOptions& out, Error error) {
         // The null origin keeps the " in ..." part out of the message, as the number came from
         // the command line.
         return ParseThreads(value, nullptr, out.Threads, error);
     },
     {"N", "scan with N threads, 1 to 256 (default: one per core)\n"}},
    {'\0',
     "index",
     SetFlag<&CliOptions::IndexOnly>,
     {nullptr,
      "make or bring up to date the index of each SOURCE file\n"
      "and search nothing: no SEARCH-STRING then (progress on\n"
      "a terminal); only -r and --threads go with it. A\n"
      "search reads a file's index to skip the parts that\n"
      "cannot hold a term of at least 3 bytes it must hold\n"
      "(or of all its may terms, or a value of each --in\n"
      "set) or a time in the --since/--until range, and\n"
      "indexes some more of the files on its way\n"}},
    {'\0',
     "no-index",
     SetFlag<&CliOptions::NoIndex>,
     {nullptr, "read every byte: indexes neither read nor made\n"}},
    {'\0',
     "index-stats",
     SetFlag<&CliOptions::IndexStats>,
     {nullptr,
      "after the summary, tell what the indexes skipped and\n"
      "what the search indexed\n"}},
    {'\0',
     "no-stream",
     SetFlag<&CliOptions::NoStream>,
     {nullptr, "print only when the scan has ended, as the window does\n"}},
    {'f',
     "follow",
     SetFlag<&CliOptions::Follow>,
     {nullptr,
      "after the search, go on printing the kept lines of what\n"
      "is appended, like tail -F: a file truncated, written\n"
      "again from its start or made anew under its name is\n"
      "read from its start, and so is a new file in a folder\n"
      "SOURCE; a new compressed file there is skipped\n"
      "(compressed files are searched, never followed). A\n"
      "line is printed when its line end comes. Ctrl-C or\n"
      "SIGTERM ends it (status 0); so does a reader of the\n"
      "output that goes away. The summary line, printed at\n"
      "the end, counts the lines found while following too.\n"
      "Standard input and pipes are read to their end, not\n"
      "followed.\n"
      "Not with --sort, --count or --count-by\n"}},
    {'E',
     "encoding",
     [](Value value, CliOptions& out, Error error) {
         out.Encoding = true;
         // Set on both paths, so that a page named after an earlier "auto" switches it off again.
         // "auto" itself never reaches FindCodePage, and EncodingPage then keeps its old value.
         out.EncodingAuto = value == "auto";
         if (!out.EncodingAuto && !FindCodePage(value, out.EncodingPage)) {
             error = "bad encoding '" + value +
                     "': use auto, utf-8, windows-1251, koi8-r, cp866, windows-1252 or "
                     "iso-8859-1";
             return false;
         }
         return true;
     },
     {"NAME",
      "the search string is UTF-8; each file is searched in\n"
      "the code page NAME and its lines are printed in UTF-8:\n"
      "auto (told by the file's first bytes that are not\n"
      "ASCII: UTF-8 when the 64 KiB from there are, else\n"
      "Windows-1251 or the one --config names), utf-8,\n"
      "windows-1251, koi8-r, cp866, windows-1252, iso-8859-1;\n"
      "a UTF-8 byte order mark at a file's start is left out\n"}},
    {'h', "help", SetFlag<&CliOptions::Help>, {nullptr, "show this help\n"}},
    {'\0', "version", SetFlag<&CliOptions::Version>, {nullptr, "show the version number\n"}},
};

// Where the descriptions start: the names and value come before, with at
// least two blanks after them.
constexpr size_t kHelpColumn = 25;

// Appends one form: the names and value padded to the description column, then the text line by
// line.
void AppendForm(const CliOption& option, const OptionHelp& form, std::string& text) {
    std::string head = "  ";
    // The braces make a string of the four listed characters, while the parentheses make four
    // blanks. Both are equally wide, so the long names line up whether or not there is a short
    // one.
    head += option.Short ? std::string{'-', option.Short, ',', ' '} : std::string(4, ' ');
    head += std::string("--") + option.Long;
    if (form.Value) head += std::string(" ") + form.Value;
    // "  -r, --recursive" is 17 wide and gets 8 blanks to reach 25. A head wider than 23 gets just
    // 2, so its first line starts further right than the rest; this also keeps the unsigned
    // subtraction from wrapping.
    head.append(head.size() + 2 > kHelpColumn ? 2 : kHelpColumn - head.size(), ' ');
    text += head;
    const std::string_view lines = form.Text;
    for (size_t start = 0; start < lines.size();) {
        // The end is one past the newline, so the newline is copied along. For a last line without
        // one, find gives npos and the minimum falls back to the last character, which ends the
        // loop at the end of the text.
        const size_t end = std::min(lines.find('\n', start), lines.size() - 1) + 1;
        // The first line follows the head; only the later ones need the indent.
        if (start > 0) text.append(kHelpColumn, ' ');
        text += lines.substr(start, end - start);
        start = end;
    }
}

}  // namespace

// The span refers to the constant array, which lives as long as the program, so entries may be
// kept by pointer.
std::span<const CliOption> CliOptionTable() {
    return kOptions;
}

const CliOption* FindCliOption(const std::string& name) {
    for (const CliOption& option : kOptions) {
        // Names must match whole: neither a shortened --rec nor --count=no finds an entry, so a
        // caller has to cut off "=value" first. Testing Short keeps options without a short name
        // from matching a dash followed by a zero byte.
        if (name == std::string("--") + option.Long ||
            (option.Short && name == std::string{'-', option.Short}))
            return &option;
    }
    return nullptr;
}

std::string CliOptionHelp() {
    std::string text;
    for (const CliOption& option : kOptions) {
        AppendForm(option, option.Help, text);
        // A second form, as --sort has, repeats the names with its own value and text directly
        // below the first.
        if (option.OtherForm.Text) AppendForm(option, option.OtherForm, text);
    }
    return text;
}

}  // namespace tallyrook::cli
