/*
 * Turns a search string into the logs' bytes, or gives back the whole string unchanged.
 */
#include "cli/SearchText.h"

namespace tallyrook::cli {

std::string SearchBytes(const std::string& given, CodePageId logPage) {
    std::string bytes;
    if (!IsValidUtf8(given) || !EncodeFromUtf8(logPage, given, bytes)) return given;
    return bytes;
}

}  // namespace tallyrook::cli
