#pragma once
// Every way this machine's scan can read lines: each scan strategy with each
// substring search, forced for as long as a ForcedScanPath lives. On an AVX2
// machine the usual choice never takes LineByLine for a request without
// anchors, nor the SSE2 or byte-by-byte search at all; the reference tests
// run under each path so that the portable code is checked here too.

#include <optional>
#include <string>
#include <vector>

#include "engine/ChunkScanner.h"
#include "engine/Substring.h"

namespace tallyrook::test {

inline std::string StrategyName(ScanStrategy strategy) {
    static const char* const kNames[] = {"LineByLine", "EveryLineAvx2", "GuardedAnchor",
                                         "RegexRegion"};
    return kNames[static_cast<int>(strategy)];
}

inline std::string SearchName(SubstringSearch search) {
    static const char* const kNames[] = {"Fastest", "Sse2", "Scalar"};
    return kNames[static_cast<int>(search)];
}

struct ScanPath {
    ScanStrategy Strategy;
    SubstringSearch Search;

    std::string Name() const { return StrategyName(Strategy) + "_" + SearchName(Search); }
};

inline std::vector<ScanPath> AllScanPaths() {
    std::vector<ScanPath> paths;
    for (ScanStrategy strategy :
         {ScanStrategy::LineByLine, ScanStrategy::EveryLineAvx2, ScanStrategy::GuardedAnchor})
        for (SubstringSearch search :
             {SubstringSearch::Fastest, SubstringSearch::Sse2, SubstringSearch::Scalar})
            paths.push_back({strategy, search});
    return paths;
}

class ForcedScanPath {
  public:
    explicit ForcedScanPath(const ScanPath& path) {
        ForceScanStrategy(path.Strategy);
        ForceSubstringSearch(path.Search);
    }
    ~ForcedScanPath() {
        ForceScanStrategy(std::nullopt);
        ForceSubstringSearch(SubstringSearch::Fastest);
    }
    ForcedScanPath(const ForcedScanPath&) = delete;
    ForcedScanPath& operator=(const ForcedScanPath&) = delete;
};

}  // namespace tallyrook::test
