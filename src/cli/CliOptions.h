#pragma once
// Command-line options of tallyrook-search.

#include <optional>
#include <string>
#include <vector>

#include "base/CodePages.h"
#include "state/ProgramSettings.h"

namespace tallyrook::cli {

struct CliOptions {
    std::string SearchString;
    std::vector<std::string> Sources;
    bool Recursive = false;
    bool Count = false;
    bool NoStream = false;  // hold the result until the scan ends, as the window does
    bool Help = false;
    bool Version = false;
    std::optional<std::string> ConfigFile;
    std::optional<std::string> Label;  // standard input's name in the summary
    std::optional<int> Preset;         // 0..7
    std::optional<ColumnMask> Columns;
    std::optional<uint8_t> SortColumn;
    SortOrder Order = SortOrder::Ascending;
    bool NumericSort = false;
    std::optional<int> CountBy;  // column whose values are counted
    std::optional<size_t> Top;   // with CountBy: only the N most frequent values
    // With CountBy: only the values whose first line is at or after this time.
    std::optional<int64_t> NewSince;
    // --in COL=@FILE: a line is kept only when column Column is one of the
    // values File lists ("-": standard input); each one given must hold.
    struct InFile {
        int Column = 0;
        std::string File;
    };
    std::vector<InFile> InFiles;
    // Only lines whose time (TimeColumn, LineTime) is >= Since and < Until.
    std::optional<int64_t> Since;
    std::optional<int64_t> Until;
    std::optional<int> TimeColumn;
    std::optional<int64_t> Timeline;  // seconds a bucket: kept lines counted per bucket
    std::optional<char> Separator;
    std::optional<bool> CaseSensitive;
    bool Regex = false;  // every term of the search string is a regular expression
    std::optional<CacheType> Cache;
    unsigned Threads = 0;
    // -E: the search string is UTF-8, each file is searched in its code page
    // (the one named, or told by its first bytes) and lines print as UTF-8.
    bool Follow = false;      // -f: go on printing what is appended, until a signal
    bool IndexOnly = false;   // --index: make or extend the SOURCEs' indexes, no search
    bool NoIndex = false;     // read every byte, the indexes neither read nor made
    bool IndexStats = false;  // tell what the indexes skipped
    bool Encoding = false;
    bool EncodingAuto = false;
    CodePageId EncodingPage = CodePageId::Utf8;  // when not auto
    // The long names of the options given, in order, repeats included.
    std::vector<std::string> Given;
};

// Parses argv against the option table (cli/OptionTable.h): --name VALUE,
// --name=VALUE, -X VALUE, -XVALUE and short options together (-ri); "--"
// ends the options and "-" is a source. On a usage error returns false with
// a message.
bool ParseCliOptions(int argc, char** argv, CliOptions& out, std::string& error);

// What --help prints: its option lines come from the option table.
std::string UsageText();

// "tallyrook-search VERSION" and a line end; the version is the project's.
extern const char* const kVersionLine;

}  // namespace tallyrook::cli
