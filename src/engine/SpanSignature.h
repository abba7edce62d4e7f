#pragma once
// The signature of a span: which grams the lines starting in one stretch of a
// log file hold, as a Bloom filter. ASCII letters are folded to lower case, so
// one signature serves both case rules, and lone CRs are passed over as the
// line rules drop them. A term whose grams are not all set cannot stand in the
// span's lines; a set bit may be another gram's (a false "may", never a false
// "no").
//
// Two halves of equal size. The first holds every byte trigram, one bit each.
// Trigrams tell little of numbers (every digit trigram is in nearly every
// span), so the second half holds longer grams of numbers, two bits each:
// - a number gram: the kNumberContext bytes before a run of digits and the
//   kNumberGram - kNumberContext bytes from its first digit on ("id:55292",
//   "acc35793", "10.159.4" of "110.159.49.78"); not for a run after a digit
//   and a '-', ':' or space (the later parts of a date or a time, which the
//   trigrams of a line's time tell apart well enough: a span holds an hour
//   or so of them), which would cost a third of the work and of the bits;
// - a digit gram: kDigitGram digits in a row ("55292"), for a number searched
//   without what stands before it.
// Each gram is decided by its own bytes only (where a run of digits starts is
// told by the byte before it, which the gram holds), so a term that holds a
// gram is asked for it wherever the term stands.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tallyrook {

// A span of 2^shift bytes has a signature of two halves of 2^(shift - 2) bits
// each: 1/16 of its bytes.
inline constexpr unsigned SignatureShift(unsigned spanShift) {
    return spanShift > 10 ? spanShift - 2 : 8;
}
inline constexpr size_t SignatureWords(unsigned spanShift) {
    return (size_t{2} << SignatureShift(spanShift)) / 64;
}

inline constexpr size_t kNumberContext = 3;  // bytes of a number gram before the digits
inline constexpr size_t kNumberGram = 8;     // bytes of a number gram
inline constexpr size_t kDigitGram = 5;      // digits of a digit gram

inline constexpr bool IsDigit(char c) {
    return static_cast<unsigned char>(static_cast<unsigned char>(c) - '0') < 10;
}

// The bit of a trigram whose bytes (letters folded) are b0 | b1 << 8 | b2 << 16.
inline uint32_t TrigramSlot(uint32_t trigram, unsigned sigShift) {
    return (trigram * 0x9E3779B1u) >> (32 - sigShift);
}

// The two bits, in the second half, of a gram of n (at most 8) bytes, folded.
struct GramBits {
    uint32_t First, Second;
};
GramBits GramSlots(const char* p, size_t n, unsigned sigShift);

// Sets the bits of the grams of a byte stream given in pieces; the last bytes
// of a piece make grams with the first of the next. Reused from span to span.
class SignatureBuilder {
  public:
    explicit SignatureBuilder(unsigned spanShift);
    void Add(const char* p, size_t n);
    // ORs the bits of the trigrams added since the last Finish into bits
    // (SignatureWords(spanShift) words) and starts a new stream.
    void Finish(uint64_t* bits);

  private:
    void AddGrams(const char* s, size_t start, size_t len);

    unsigned sigShift_;
    size_t carried_ = 0;           // bytes of the stream kept before scratch_[kCarry]
    std::vector<uint8_t> marks_;   // a byte per bit of the trigrams' half
    std::vector<uint64_t> grams_;  // the other half's bits
    std::vector<char> scratch_;
    std::vector<uint64_t> classes_;  // bits per byte of scratch_: digits, separators, LFs
    std::vector<uint32_t> starts_;   // where the grams of a piece start in scratch_
};

// The bits a term's grams need, sorted, without repeats; empty when the term
// gives the signature nothing to check (shorter than 3 bytes, or every gram
// holds a CR, LF or zero byte, which no line's text holds in turn).
std::vector<uint32_t> TermSlots(std::string_view term, unsigned spanShift);

// A fast checksum of bytes (64-bit, four lanes), to tell a span rewritten.
uint64_t SpanChecksum(const char* p, size_t n);

}  // namespace tallyrook
