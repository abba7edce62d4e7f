// Regular-expression terms: any pattern is refused with a position or built;
// a built one decides each line the same in the scan engine's region scan, in
// its line check and in the checker, and the spans it marks lie in the line.
//
// Input: one flags byte (bit 0: case-sensitive; bit 1: the lines are
// Windows-1251; bits 2-3: the pattern is a may, must or exclude term), the
// pattern, a zero byte, then the lines (LF-separated).

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/RegexTerms.h"

using namespace tallyrook;
using namespace tallyrook::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t zero = rest.find('\0');
    const std::string pattern = rest.substr(0, zero);
    const std::string text = zero == std::string::npos ? std::string() : rest.substr(zero + 1);
    if (pattern.size() > 300) return 0;

    const std::optional<PatternError> bad = CheckPattern(pattern);
    if (bad) {
        FUZZ_CHECK(bad->Position >= 1 && !bad->Message.empty(), Show(pattern));
        return 0;
    }
    SearchRequest request;
    request.Regex = true;
    request.CaseSensitive = data[0] & 1;
    request.Page = data[0] & 2 ? CodePageId::Windows1251 : CodePageId::Utf8;
    switch ((data[0] >> 2) & 3) {
        case 1:
            request.MustTerms = {pattern};
            break;
        case 2:
            request.ExcludeTerms = {pattern};
            break;
        default:
            request.MayTerms = {pattern};
            break;
    }
    std::string error;
    const auto scan = RegexTerms::Make(request, error);
    if (!scan) return 0;  // too large for an engine: refused with a message
    ForceRegexChecker(true);
    const auto checker = RegexTerms::Make(request, error);
    ForceRegexChecker(false);
    FUZZ_CHECK(checker, Show(pattern) + ": " + error);

    // The clean lines (no CR, no zero byte, each at most 4096 bytes) as one region.
    std::vector<std::string> lines;
    std::string region;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos ||
            line.size() > 4096)
            continue;
        lines.push_back(line);
        region += line + '\n';
    }
    std::vector<bool> passes;
    for (const std::string& line : lines) {
        const bool a = scan->LineMatches(line), b = checker->LineMatches(line);
        FUZZ_CHECK(a == b, Show(pattern) + " on " + Show(line) + ": scan engine " +
                               std::to_string(a) + ", checker " + std::to_string(b));
        passes.push_back(a);
        std::vector<std::pair<size_t, size_t>> spans;
        checker->FindMatches(line, spans);
        for (const auto& [from, to] : spans)
            FUZZ_CHECK(from < to && to <= line.size(), Show(pattern) + " marks past " + Show(line));
    }
    if (!scan->ScansRegions()) return 0;
    std::string padded = region + std::string(64, '\0');  // the scanner's slack
    std::vector<RegexTerms::LineHit> hits;
    scan->ScanRegion(padded.data(), region.size(), hits);
    size_t start = 0, next = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        bool got = scan->PassesWithoutMatch();
        if (next < hits.size() && hits[next].Start == start) got = hits[next++].Passes;
        FUZZ_CHECK(got == passes[k], Show(pattern) + " on " + Show(lines[k]) +
                                         ": the region scan says " + std::to_string(got));
        start += lines[k].size() + 1;
    }
    FUZZ_CHECK(next == hits.size(), Show(pattern) + ": a hit that starts no line");
    return 0;
}
