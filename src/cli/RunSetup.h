#pragma once
// What one run of tallyrook-search searches: the RunInput its options and
// settings make, the files its sources name, and its search string in the
// code page of the logs.

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/StreamSources.h"
#include "cli/TerminalSink.h"
#include "config/Settings.h"
#include "engine/SearchRun.h"
#include "state/RunText.h"

namespace tallyrook::cli {

// The settings of the run: those of --config, else the values of a first
// start. False with the message when the file cannot be read.
bool LoadSettings(const CliOptions& options, SearchSettings& settings, std::string& error);

// Preset, columns, separator, case, cache, sort, counts, times, threads and
// temporary folder, each from its option or else from the settings. The files
// and the search string come later (ListSources, SetSearchString).
RunInput RunInputOf(const CliOptions& options, const SearchSettings& settings);

// What the summary names: the sources' title (ListedSources::Title) and the
// preset of the run, whose name is printed as the settings hold it.
SummaryNames SummaryNamesOf(const CliOptions& options, const SearchSettings& settings,
                            std::string sourceTitle);

struct ListedSources {
    std::vector<std::string> Files;    // in the order of the sources
    std::string Title;                 // the sources' names for the summary
    std::vector<std::string> Folders;  // the folders among the sources
    bool Problems = false;             // something was named as an error: status 2
};

// The files of the sources in order: a folder's files, each stream once where
// it is first named, no file that is also standard output. Problems (a
// source that cannot be looked at among them) are printed as they are met,
// and the listing goes on with the other sources; a folder without files
// but with folders, without -r, gets a hint.
ListedSources ListSources(const CliOptions& options, StreamSources& streams);

// The values a --in file lists, one a line (empty lines left out, a CR
// before the LF dropped); when every line is a line of --count-by's output,
// COUNT<TAB>VALUE, its value.
std::vector<std::string_view> ListedValues(std::string_view text);

// The sets of --in, read into input.ColumnSets, their values put into the
// bytes of `logPage` as the search string is (left as they are with
// --encoding, whose run puts them into each file's page). False with the
// message when a file cannot be read or standard input is a SOURCE too.
bool ReadColumnSets(const CliOptions& options, CodePageId logPage, RunInput& input,
                    std::string& error);

// The search string, the column names and the --in sets, as the first line
// of the first file tells (the logs' code page, or with --encoding the page of
// each file); with --encoding the sink prints UTF-8. False with a usage error.
bool SetSearchString(const CliOptions& options, const SearchSettings& settings, RunInput& input,
                     TerminalSink& sink, std::string& error);

}  // namespace tallyrook::cli
