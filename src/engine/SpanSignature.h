#pragma once
// The signature of a span: which byte trigrams the lines starting in one
// stretch of a log file hold, as a Bloom filter with one bit per trigram. A
// trigram's ASCII letters are folded to lower case, so one signature serves
// both case rules, and CRs are passed over as the line rules drop them. A
// term whose trigrams are not all set cannot stand in the span's lines; a set
// bit may be another trigram's (a false "may", never a false "no").

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tallyrook {

// A span of 2^shift bytes has a signature of 2^(shift - 2) bits: 1/32 of its
// bytes.
inline constexpr unsigned SignatureShift(unsigned spanShift) {
    return spanShift > 10 ? spanShift - 2 : 8;
}
inline constexpr size_t SignatureWords(unsigned spanShift) {
    return (size_t{1} << SignatureShift(spanShift)) / 64;
}

// The bit of a trigram whose bytes (letters folded) are b0 | b1 << 8 | b2 << 16.
inline uint32_t TrigramSlot(uint32_t trigram, unsigned sigShift) {
    return (trigram * 0x9E3779B1u) >> (32 - sigShift);
}

// Sets the bits of the trigrams of a byte stream given in pieces; the last
// two bytes of a piece make trigrams with the first of the next.
// Reused from span to span.
class SignatureBuilder {
  public:
    explicit SignatureBuilder(unsigned spanShift);
    void Add(const char* p, size_t n);
    // ORs the bits of the trigrams added since the last Finish into bits
    // (SignatureWords(spanShift) words) and starts a new stream.
    void Finish(uint64_t* bits);

  private:
    unsigned sigShift_;
    size_t carried_ = 0;          // bytes kept from the last piece before scratch_[2] (0..2)
    std::vector<uint8_t> marks_;  // a byte per bit of the signature
    std::vector<char> scratch_;
};

// The bits a term's trigrams need, sorted, without repeats; empty when the
// term gives the signature nothing to check (shorter than 3 bytes, or every
// trigram holds a CR, LF or zero byte, which no line's text holds in turn).
std::vector<uint32_t> TermSlots(std::string_view term, unsigned spanShift);

// A fast checksum of bytes (64-bit, four lanes), to tell a span rewritten.
uint64_t SpanChecksum(const char* p, size_t n);

}  // namespace tallyrook
