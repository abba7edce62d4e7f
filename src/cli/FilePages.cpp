/*
 * Fills `pages` index for index with `files`. A fixed page is tested once against the parsed terms
 * and then repeated for each file; with auto each file is asked for its own page, and no term is
 * tested against it.
 */
#include "cli/FilePages.h"

#include "engine/RequestPages.h"
#include "sources/FilePage.h"

namespace tallyrook::cli {

bool PagesOfFiles(const CliOptions& options, const std::vector<std::string>& files,
                  CodePageId legacy, bool caseSensitive, std::vector<CodePageId>& pages,
                  std::string& error) {
    // Tested in both modes, before the string is parsed into terms.
    if (!IsValidUtf8(options.SearchString)) {
        error = "with --encoding the search string must be UTF-8";
        return false;
    }
    if (!options.EncodingAuto) {
        const SearchRequest request =
            ParseRequest(options.SearchString, caseSensitive, options.Regex);
        if (const std::string* term = FirstTermOutside(request, options.EncodingPage)) {
            error = "the term '" + *term + "' cannot be written in " +
                    std::string(CodePageName(options.EncodingPage));
            return false;
        }
        // `pages` is replaced only once the term check has passed.
        pages.assign(files.size(), options.EncodingPage);
        return true;
    }
    pages.clear();
    pages.reserve(files.size());
    for (const std::string& file : files)
        pages.push_back(CodePageOfFile(file, legacy));
    return true;
}

}  // namespace tallyrook::cli
