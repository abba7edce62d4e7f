#include "cli/SearchText.h"

namespace tallyrook::cli {

std::string SearchBytes(const std::string& given, CodePageId logPage) {
    if (!IsSingleByte(logPage) || !IsValidUtf8(given)) return given;
    std::string bytes;
    if (!EncodeUtf32(logPage, DecodeUtf32(CodePageId::Utf8, given), bytes)) return given;
    return bytes;
}

}  // namespace tallyrook::cli
