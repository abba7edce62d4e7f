#include "cli/RunSetup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/FileIO.h"
#include "cli/FilePages.h"
#include "cli/OutputGuard.h"
#include "cli/SearchText.h"
#include "cli/Utf8Output.h"
#include "engine/ColumnNames.h"
#include "engine/RegexTerms.h"
#include "sources/FilePage.h"
#include "sources/FolderListing.h"
#include "sources/SampleLine.h"

namespace tallyrook::cli {

bool LoadSettings(const CliOptions& options, SearchSettings& settings, std::string& error) {
    // Without --config: the values of a first start.
    settings = FirstStartSearchSettings();
    if (!options.ConfigFile) return true;
    const SearchSettingsRead read = ReadSearchSettings(*options.ConfigFile);
    if (!read.Ok) {
        error = read.Message;
        return false;
    }
    settings = read.Settings;
    return true;
}

namespace {

// The preset of the run: --preset, else the one the settings select.
uint8_t PresetOf(const CliOptions& options, const SearchSettings& settings) {
    return static_cast<uint8_t>(options.Preset.value_or(settings.SelectedSet) % kPresetCount);
}

}  // namespace

RunInput RunInputOf(const CliOptions& options, const SearchSettings& settings) {
    RunInput input;
    const uint8_t preset = PresetOf(options, settings);
    input.Columns = options.Columns.value_or(MaskOfRow(settings.PresetColumns[preset]));
    input.Separator = options.Separator.value_or(settings.Separator);
    input.CaseSensitive = options.CaseSensitive.value_or(settings.CaseSensitive);
    input.Regex = options.Regex;
    // Settings files may hold any number here: anything but 0 is the hard drive.
    input.Cache =
        options.Cache.value_or(settings.CacheType == 0 ? CacheType::Memory : CacheType::Disk);
    if (options.SortColumn) {
        input.SortColumn = *options.SortColumn;
        input.Order = options.Order;
        input.NumericSort = options.NumericSort;
    }
    if (options.CountBy) input.CountColumn = *options.CountBy;
    input.Times = {options.Since, options.Until, options.TimeColumn.value_or(0)};
    if (options.Timeline) input.CountColumn = input.Times.Column;
    input.Threads = options.Threads;
    input.CountOnly = options.Count;
    input.UseIndex = !options.NoIndex;
    const char* tempDir = std::getenv("TALLYROOK_TEMP_DIR");
    // Unset: the default folder, made only when a run writes a file into it.
    if (tempDir && *tempDir) input.TempDir = tempDir;
    return input;
}

SummaryNames SummaryNamesOf(const CliOptions& options, const SearchSettings& settings,
                            std::string sourceTitle) {
    SummaryNames names;
    names.SourceTitle = std::move(sourceTitle);
    names.SelectedSet = PresetOf(options, settings);
    names.PresetName = settings.PresetNames[names.SelectedSet];
    return names;
}

ListedSources ListSources(const CliOptions& options, StreamSources& streams) {
    ListedSources listed;
    auto addTitle = [&](const std::string& name) {
        listed.Title += (listed.Title.empty() ? "" : "; ") + name;
    };
    for (const std::string& source : options.Sources) {
        const StreamSources::Kind stream = streams.Add(source);
        if (stream != StreamSources::Kind::NotAStream) {
            // Read once, where it is first named, as grep does.
            if (stream == StreamSources::Kind::Again) continue;
            listed.Files.push_back(source);
            addTitle(stream == StreamSources::Kind::StandardInput
                         ? options.Label.value_or(source)
                         : SingleFileSource(source).SourceTitle);
            continue;
        }
        struct stat st;
        if (::stat(source.c_str(), &st) != 0) {
            listed.Error = source + ": " + std::strerror(errno);
            return listed;
        }
        SourceInfo info;
        if (S_ISDIR(st.st_mode)) {
            listed.Folders.push_back(source);
            std::vector<Problem> problems;
            info = FolderSource(source, options.Recursive, &problems);
            for (const Problem& p : problems) {
                PrintError(Describe(p));
                listed.Problems = true;
            }
        } else {
            info = SingleFileSource(source);
        }
        listed.Files.insert(listed.Files.end(), info.Files.begin(), info.Files.end());
        addTitle(info.SourceTitle);
    }
    // A file that is also standard output is left out; like a file that
    // cannot be read, it makes the exit status 2.
    for (const std::string& problem : TakeOutOutputFiles(STDOUT_FILENO, listed.Files)) {
        PrintError(problem);
        listed.Problems = true;
    }
    return listed;
}

bool SetSearchString(const CliOptions& options, const SearchSettings& settings, RunInput& input,
                     TerminalSink& sink, std::string& error) {
    // The first line of the first file names the columns and tells the code
    // page of the logs, as opening a source in the window does.
    std::string sample;
    bool sampleRead = false;
    if (!input.Files.empty()) {
        Problem problem;
        sampleRead = ReadSampleLine(input.Files[0], 0, sample, problem) == FileStatus::Found;
        if (!sampleRead) sample.clear();
    }
    if (options.Encoding) {
        std::vector<CodePageId> pages;
        if (!PagesOfFiles(options, input.Files, settings.CodePage, input.CaseSensitive, pages,
                          error))
            return false;
        input.SearchString = options.SearchString;
        if (!pages.empty()) {
            ByteBuffer names;
            Utf8Output(pages).Append(pages[0], sample, names);
            sample.assign(names.data(), names.size());
        }
        // With auto, a file taken as UTF-8 from its first bytes may hold
        // lines in the legacy page further on: they are printed as such.
        sink.PrintUtf8(pages, options.EncodingAuto ? settings.CodePage : CodePageId::Utf8);
        input.FilePages = std::move(pages);
    } else if (options.Regex) {
        // Patterns are read as UTF-8 and built for the logs' page; bytes
        // that are not UTF-8 are taken as that page's characters.
        input.LinePage = CodePageForSample(sample, settings.CodePage);
        input.SearchString = options.SearchString;
        if (!IsValidUtf8(input.SearchString))
            EncodeUtf32(
                CodePageId::Utf8,
                DecodeUtf32(IsSingleByte(input.LinePage) ? input.LinePage : settings.CodePage,
                            options.SearchString),
                input.SearchString);
    } else {
        input.SearchString =
            SearchBytes(options.SearchString, CodePageForSample(sample, settings.CodePage));
    }
    if (input.Regex) {
        SearchRequest request = RequestOf(input);
        if (!input.FilePages.empty()) request.Page = input.FilePages[0];
        error = CheckRequestPatterns(request);
        if (!error.empty()) return false;
    }
    if (sampleRead && input.Separator != 0) {
        input.ColumnNames = ColumnNamesFromLine(sample, input.Separator).Names;
        if (options.Encoding) DropCutCharacters(input.ColumnNames);
    }
    return true;
}

}  // namespace tallyrook::cli
