#pragma once
// The code page of each file a run with --encoding searches.

#include <string>
#include <vector>

#include "base/CodePages.h"
#include "cli/CliOptions.h"

namespace tallyrook::cli {

// One page per file: the page --encoding names, or with auto the one the
// file's first bytes tell (UTF-8, else `legacy`). False with a message when
// the search string is not UTF-8, or when the page named has no bytes for
// some term (a fixed page is the user's word for every file, so a term that
// cannot occur in any of them is taken as a mistake).
bool PagesOfFiles(const CliOptions& options, const std::vector<std::string>& files,
                  CodePageId legacy, bool caseSensitive, std::vector<CodePageId>& pages,
                  std::string& error);

}  // namespace tallyrook::cli
