#pragma once
// Fast search for one fixed byte string. Candidates are found 16 bytes at a
// time by testing the two bytes of the needle that are least likely to occur
// in log text, and only those candidates are compared in full.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallyrook {

class SubstringFinder {
public:
    SubstringFinder() = default;
    explicit SubstringFinder(std::string_view needle);

    // First occurrence of the needle in [begin, end), or nullptr.
    const char* Find(const char* begin, const char* end) const;
    bool Occurs(std::string_view haystack) const {
        return Find(haystack.data(), haystack.data() + haystack.size()) != nullptr;
    }

    const std::string& Needle() const { return needle_; }
    // Lower is rarer: a rough measure of how often the needle's rarest bytes occur.
    int Rarity() const { return rarity_; }

private:
    std::string needle_;
    size_t rare1_ = 0;  // offsets of the two rarest bytes in the needle
    size_t rare2_ = 0;
    int rarity_ = 0;
};

}  // namespace tallyrook
