#include "cli/RunSetup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/FileIO.h"
#include "cli/FilePages.h"
#include "cli/OutputGuard.h"
#include "cli/SearchText.h"
#include "cli/Utf8Output.h"
#include "engine/ColumnNames.h"
#include "engine/RegexTerms.h"
#include "sources/FilePage.h"
#include "sources/FolderListing.h"
#include "sources/NamedStreams.h"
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

// Whether the path names a descriptor (/dev/fd/N, /proc/self/fd/N), as a
// shell's <(command) gives.
bool IsDescriptorPath(const std::string& path) {
    return path.rfind("/dev/fd/", 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0;
}

// Whether the folder holds a folder whose name does not begin with a dot.
bool HoldsFolders(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st;
        const std::string path = folder + "/" + e->d_name;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// All the bytes of a file, or of standard input for "-".
bool ReadWhole(const std::string& path, std::string& bytes, std::string& error) {
    const bool input = path == "-";
    const int fd = input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = (input ? std::string("standard input") : path) + ": " + std::strerror(errno);
            if (!input) ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    if (!input) ::close(fd);
    return true;
}

// Whether a line is one that --count-by prints: digits, a tab, the value.
bool IsCountLine(std::string_view line) {
    const size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string_view::npos) return false;
    for (size_t i = 0; i < tab; ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    return true;
}

}  // namespace

std::vector<std::string_view> ListedValues(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    // The output of --count-by only when every line is one of its lines: a
    // list of values that happen to start with digits and a tab stays whole.
    if (!lines.empty() && std::all_of(lines.begin(), lines.end(), IsCountLine))
        for (std::string_view& line : lines)
            line.remove_prefix(line.find('\t') + 1);
    return lines;
}

bool ReadColumnSets(const CliOptions& options, CodePageId logPage, RunInput& input,
                    std::string& error) {
    for (const CliOptions::InFile& in : options.InFiles) {
        if (in.File == "-" &&
            std::any_of(input.Files.begin(), input.Files.end(),
                        [](const std::string& f) { return IsStandardInput(f); })) {
            error = "standard input gives the values of --in " + std::to_string(in.Column) +
                    "=@-: it cannot be a SOURCE too";
            return false;
        }
        std::string text;
        if (!ReadWhole(in.File, text, error)) {
            error = "--in " + std::to_string(in.Column) + "=@" + in.File + ": " + error;
            return false;
        }
        auto values = std::make_shared<ValueSet>();
        for (const std::string_view value : ListedValues(text)) {
            // Typed or printed as UTF-8, as the search string is: in the bytes
            // of the logs (with --encoding, each file's page is the run's).
            if (options.Encoding)
                values->Add(value);
            else
                values->Add(SearchBytes(std::string(value), logPage));
        }
        input.ColumnSets.push_back({in.Column, std::move(values)});
    }
    return true;
}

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
    input.CountWithTimes = options.NewSince.has_value();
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
            // A pipe of <(command) goes by the path the shell wrote
            // (/dev/fd/63): its last part alone names nothing. A FIFO goes
            // by its name, as a file does.
            addTitle(stream == StreamSources::Kind::StandardInput ? options.Label.value_or(source)
                     : IsDescriptorPath(source)                   ? source
                                                : SingleFileSource(source).SourceTitle);
            continue;
        }
        struct stat st;
        if (::stat(source.c_str(), &st) != 0) {
            // Named, and the other sources searched; the exit status is 2.
            PrintError(source + ": " + std::strerror(errno));
            listed.Problems = true;
            continue;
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
            if (info.Files.empty() && !options.Recursive && HoldsFolders(source))
                PrintError(source + ": no files here, only folders: -r takes in its whole tree");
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
        if (!ReadColumnSets(options, CodePageId::Utf8, input, error)) return false;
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
        if (!ReadColumnSets(options, input.LinePage, input, error)) return false;
    } else {
        const CodePageId page = CodePageForSample(sample, settings.CodePage);
        input.SearchString = SearchBytes(options.SearchString, page);
        if (!ReadColumnSets(options, page, input, error)) return false;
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
