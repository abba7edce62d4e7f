// The request parser and the line test against a plain reading of their
// rules, and SubstringFinder against a byte-by-byte search.
//
// Input: one flags byte (bit 0: case-sensitive; bit 1: the matcher gets a
// sample of text; bit 2: the finders get byte counts of the line), the search
// string, a zero byte, then the line.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ReferenceRules.h"
#include "engine/LineMatcher.h"
#include "engine/RequestLanguage.h"
#include "engine/Substring.h"
#include "state/RunText.h"

namespace tallyrook::fuzz {
namespace {

// ---- SubstringFinder against a byte-by-byte search, on exact-size copies ----

size_t NaiveFind(const std::string& needle, const std::string& hay, size_t from,
                 bool caseSensitive) {
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < needle.size() && same; ++k) {
            char a = hay[i + k], b = needle[k];
            if (!caseSensitive) {
                a = RefLower(a);
                b = RefLower(b);
            }
            same = a == b;
        }
        if (same) return i;
    }
    return std::string::npos;
}

// The filter bytes a finder picks depend on the byte counts it is given: the
// counts come from the input, so every choice of filter bytes gets tried.
void CheckFinder(const std::string& needle, const std::string& hay, bool caseSensitive,
                 const ByteFrequencies& freq) {
    const SubstringFinder finder(needle, caseSensitive, freq);
    // An exact-size heap copy, so a read past either end is caught.
    std::unique_ptr<char[]> copy(new char[hay.size() + 1]);
    std::memcpy(copy.get(), hay.data(), hay.size());
    const char* base = copy.get();
    for (size_t from : {size_t{0}, size_t{1}, size_t{31}, hay.size() / 2, hay.size()}) {
        if (from > hay.size()) continue;
        const size_t want = NaiveFind(needle, hay, from, caseSensitive);
        const char* got = finder.Find(base + from, base + hay.size());
        const size_t gotPos = got ? static_cast<size_t>(got - base) : std::string::npos;
        FUZZ_CHECK(gotPos == want, "needle " + Show(needle) + " haystack " + Show(hay) + " from " +
                                       std::to_string(from) +
                                       (caseSensitive ? " (case)" : " (no case)") + ": found at " +
                                       std::to_string(gotPos) + ", first is at " +
                                       std::to_string(want));
    }
}

}  // namespace
}  // namespace tallyrook::fuzz

using namespace tallyrook;
using namespace tallyrook::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool caseSensitive = data[0] & 1;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t zero = rest.find('\0');
    const std::string search = rest.substr(0, zero);
    const std::string line = zero == std::string::npos ? std::string() : rest.substr(zero + 1);

    // One term read from any position, also past the end.
    for (size_t from = 0; from <= search.size() + 2;
         from = from < 40 ? from + 1 : std::max(from + 1, search.size() - 1)) {
        size_t pos = from, refPos = from;
        TermKind kind;
        int refKind;
        std::string word, refWord;
        GetSearchWord(search, pos, kind, word);
        RefGetSearchWord(search, refPos, refKind, refWord);
        FUZZ_CHECK(pos == refPos && static_cast<int>(kind) == refKind && word == refWord,
                   "search " + Show(search) + " from " + std::to_string(from) + ": word " +
                       Show(word) + " kind " + std::to_string(static_cast<int>(kind)) + " pos " +
                       std::to_string(pos) + ", the rules give " + Show(refWord) + " kind " +
                       std::to_string(refKind) + " pos " + std::to_string(refPos));
    }

    const SearchRequest request = ParseRequest(search, caseSensitive);
    const RefRequest ref = RefParse(search, caseSensitive);
    const std::string where = "search " + Show(search) + (caseSensitive ? " (case)" : " (no case)");
    FUZZ_CHECK(request.MayTerms == ref.may, where);
    FUZZ_CHECK(request.MustTerms == ref.must, where);
    FUZZ_CHECK(request.ExcludeTerms == ref.exclude, where);
    FUZZ_CHECK(DescribeRequest(request) == RefDescribe(ref), where);

    // The line test, on the line as the scanner hands it over. With flag bit 1
    // the matcher also gets a sample of text (the line, repeated) to pick its
    // anchor and filter bytes from.
    std::string sample;
    if ((data[0] & 2) && !line.empty())
        while (sample.size() < 4096)
            sample += line + "\n";
    const LineMatcher matcher(request, sample);
    const bool kept = !matcher.HasTerms() || matcher.Matches(line);
    FUZZ_CHECK(kept == RefKeeps(ref, line, caseSensitive), where + " line " + Show(line));

    // The scanner skips every line that holds no anchor: a kept line must hold one.
    if (kept && matcher.HasTerms() && !matcher.Anchors().empty()) {
        bool anchored = false;
        for (const SubstringFinder& a : matcher.Anchors())
            anchored = anchored || a.Occurs(line);
        FUZZ_CHECK(anchored, where + " line " + Show(line) + ": kept, but holds no anchor");
    }

    // The finder on every term, on pieces of the line and on raw needles.
    const ByteFrequencies freq = (data[0] & 4) ? MeasureFrequencies(line) : DefaultLogFrequencies();
    for (const auto* list : {&ref.may, &ref.must, &ref.exclude})
        for (const std::string& t : *list)
            CheckFinder(t, line, caseSensitive, freq);
    CheckFinder(search, line, caseSensitive, freq);
    if (!line.empty()) {
        const size_t a = data[0] % line.size();
        const size_t n = 1 + (data[size - 1] % (line.size() - a));
        CheckFinder(line.substr(a, n), line, caseSensitive, freq);
        CheckFinder(line.substr(a, n), line + line, !caseSensitive, freq);
    }
    return 0;
}
