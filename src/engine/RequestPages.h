#pragma once
// A request typed as UTF-8, in the bytes of a log's code page.

#include "base/CodePages.h"
#include "engine/RequestLanguage.h"

namespace tallyrook {

// Puts the terms of `utf8` (parsed from a UTF-8 search string) into the bytes
// of `page`. A term the page has no bytes for cannot stand in any line of that
// page: a must term like that means no line can match; a may term like that
// is left out, and no line can match when every may term was; an exclude
// term like that excludes nothing and is left out. Returns false when no line
// can match; `out` then holds nothing useful.
bool EncodeRequest(const SearchRequest& utf8, CodePageId page, SearchRequest& out);

// Regular expressions stay as typed, with the page named for them to be built
// in; one that cannot match in that page counts as a term without bytes.
// The first term of `utf8` that `page` has no bytes for, or null.
const std::string* FirstTermOutside(const SearchRequest& utf8, CodePageId page);

}  // namespace tallyrook
