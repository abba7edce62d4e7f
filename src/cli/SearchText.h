#pragma once
// The search string as the logs hold it.

#include <string>

#include "base/CodePages.h"

namespace tallyrook::cli {

// A search string given as UTF-8 (what a terminal types) is turned into the
// code page of logs that are not UTF-8, so that Cyrillic terms find Cyrillic
// text in either kind of log, as in the window. A string that is not UTF-8,
// or that the page has no bytes for, is taken as the bytes it is.
std::string SearchBytes(const std::string& given, CodePageId logPage);

}  // namespace tallyrook::cli
