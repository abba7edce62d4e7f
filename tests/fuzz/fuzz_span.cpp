// The span signature against a plain search: a term whose bytes (A..Z as
// a..z) stand in the text of a line of the block, CRs dropped, must find all
// its bits set, however the block's bytes were handed to the builder. The
// span's times, read from the same pieces, must hold every line's time.
//
// Every piece of a line's text, cut at any byte (inside a number, an
// address or a name), finds its bits set too. With the span-size byte's top
// bit set, the block's bytes become digits and what stands between numbers
// (. : - , space tab CR LF, a letter), so that the grams of numbers are
// tried hard.
//
// Input: one byte for the span size, one for how the block is cut into
// pieces, the term, a zero byte, then the block.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/LineTime.h"
#include "engine/SpanSignature.h"
#include "engine/SpanTimes.h"

namespace tallyrook::fuzz {
namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The block's bytes as a line's text reads them: CRs dropped, letters folded.
std::string Plain(const std::string& block) {
    std::string out;
    for (char c : block)
        if (c != '\r') out += Fold(c);
    return out;
}

// Whether every line of the block (CRs dropped) with a time at its start has
// it within times.
bool TimesHold(const std::string& block, const SpanTimes& times) {
    size_t begin = 0;
    while (begin <= block.size()) {
        size_t end = block.find('\n', begin);
        if (end == std::string::npos) end = block.size();
        std::string text;
        for (size_t i = begin; i < end; ++i)
            if (block[i] != '\r') text += block[i];
        if (const std::optional<CivilSeconds> t = LineTime(text))
            if (*t < times.Low || *t > times.High) return false;
        begin = end + 1;
    }
    return true;
}

// Each byte as one of a log's numbers would hold: digits most of all.
std::string AsNumbers(const std::string& block) {
    static constexpr char kBytes[] = "0123456789012345678901234567890123456789.:-, \t\r\naZ";
    std::string out;
    for (char c : block)
        out += kBytes[static_cast<uint8_t>(c) % (sizeof kBytes - 1)];
    return out;
}

bool AllSet(const std::vector<uint64_t>& bits, const std::vector<uint32_t>& slots) {
    for (uint32_t s : slots)
        if (!((bits[s >> 6] >> (s & 63)) & 1)) return false;
    return true;
}

}  // namespace
}  // namespace tallyrook::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallyrook;
    using namespace tallyrook::fuzz;
    if (size < 3) return 0;
    const unsigned spanShift = 10 + data[0] % 11;
    const unsigned cut = data[1];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t zero = rest.find('\0');
    if (zero == std::string::npos) return 0;
    const std::string term = rest.substr(0, zero);
    const std::string block =
        data[0] & 0x80 ? AsNumbers(rest.substr(zero + 1)) : rest.substr(zero + 1);

    std::vector<uint64_t> bits(SignatureWords(spanShift));
    SignatureBuilder builder(spanShift);
    // The block in pieces of a size the input picks: the two bytes carried
    // from piece to piece must make the same trigrams as one piece.
    const size_t piece = 1 + cut % 7 + (cut > 200 ? block.size() : 0);
    SpanTimesReader times;
    for (size_t at = 0; at < block.size(); at += piece) {
        builder.Add(block.data() + at, std::min(piece, block.size() - at));
        times.Add(block.data() + at, std::min(piece, block.size() - at));
    }
    builder.Finish(bits.data());
    FUZZ_CHECK(TimesHold(block, times.Finish()),
               "a line's time of block " + Show(block) + " is outside the span's times");

    const std::string text = Plain(block);
    std::string folded;
    for (char c : term)
        folded += Fold(c);
    const std::vector<uint32_t> slots = TermSlots(term, spanShift);
    if (text.find(folded) != std::string::npos)
        FUZZ_CHECK(AllSet(bits, slots),
                   "term " + Show(term) + " in block " + Show(block) + " has a bit not set");
    // Every piece of a line's text is in it: none may be told "no". The
    // pieces start at each byte in turn, their lengths drawn from the term's
    // bytes, and their letters in the term's case where it has them.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    size_t draw = 0;
    for (const std::string& line : lines)
        for (size_t a = 0; a + 3 <= line.size(); ++a) {
            const uint8_t r = term.empty() ? static_cast<uint8_t>(a)
                                           : static_cast<uint8_t>(term[draw++ % term.size()]);
            std::string sub = line.substr(a, 3 + r % (line.size() - a - 2));
            for (size_t i = 0; i < sub.size() && i < term.size(); ++i)
                if (term[i] >= 'A' && term[i] <= 'Z' && sub[i] >= 'a' && sub[i] <= 'z')
                    sub[i] -= 32;
            FUZZ_CHECK(AllSet(bits, TermSlots(sub, spanShift)),
                       "piece " + Show(sub) + " of block " + Show(block) + " has a bit not set");
        }
    // A second block through the same builder starts anew: nothing of the
    // first one's last bytes joins its trigrams wrongly, and its bits cover it.
    std::vector<uint64_t> second(SignatureWords(spanShift));
    builder.Add(term.data(), term.size());
    builder.Finish(second.data());
    FUZZ_CHECK(AllSet(second, slots), "term " + Show(term) + " alone has a bit not set");
    return 0;
}
