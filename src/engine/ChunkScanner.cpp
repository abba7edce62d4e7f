#include "engine/ChunkScanner.h"

#include "base/Ascii.h"
#include "base/CpuFeatures.h"
#include "engine/VisibleText.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tallyrook {
namespace {

constexpr char kEndOfFile = kEndOfFileByte;

const char* FindByte(const char* p, char c, size_t n) {
    return static_cast<const char*>(std::memchr(p, c, n));
}

const char* FindLastNewline(const char* p, size_t n) {
    return static_cast<const char*>(memrchr(p, '\n', n));
}

}  // namespace

// One branch-free pass the compiler vectorises (built for AVX2 too and chosen
// at run time) finds both things that make a region need care: a CR that is
// not part of a line end, and the first zero byte.
__attribute__((target_clones("avx2", "default"))) RegionMarks FindRegionMarks(const char* p,
                                                                              size_t n) {
    RegionMarks marks{false, n};
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    size_t i = 0;
    for (; i + 65 <= n; i += 64) {
        unsigned char lone = 0, zero = 0;
        for (size_t k = 0; k < 64; ++k) {
            lone |= (u[i + k] == '\r') & (u[i + k + 1] != '\n');
            zero |= u[i + k] == 0;
        }
        if (lone) marks.LoneCr = true;
        if (zero && marks.FirstNul == n) {
            for (size_t k = 0; k < 64; ++k)
                if (u[i + k] == 0) {
                    marks.FirstNul = i + k;
                    break;
                }
        }
        if (marks.LoneCr && marks.FirstNul != n) return marks;
    }
    for (; i < n; ++i) {
        if (u[i] == '\r' && (i + 1 >= n || u[i + 1] != '\n')) marks.LoneCr = true;
        if (u[i] == 0 && marks.FirstNul == n) marks.FirstNul = i;
    }
    return marks;
}

void ChunkOutput::Clear() {
    Text.clear();
    Starts.clear();
    Keys.clear();
    KeyStarts.clear();
    Kept = 0;
    Timed = Untimed = 0;
    MaxSeparators = -1;
    WidestIndex = 0;
    WidestLine.clear();
    FileEnded = false;
    Failure = {};
    BytesRead = 0;
    ReadEnd = 0;
    EndedEarly = false;
}

void ChunkOutput::MoveLinesTo(ChunkOutput& piece) {
    piece.Clear();
    piece.Text.Swap(Text);
    piece.Starts.swap(Starts);
    piece.Keys.Swap(Keys);
    piece.KeyStarts.swap(KeyStarts);
    piece.WidestLine.swap(WidestLine);
    piece.Kept = Kept;
    piece.Timed = Timed;
    piece.Untimed = Untimed;
    piece.MaxSeparators = MaxSeparators;
    piece.WidestIndex = WidestIndex;
    piece.BytesRead = BytesRead;
    piece.ReadEnd = ReadEnd;
    Kept = 0;
    Timed = Untimed = 0;
    MaxSeparators = -1;
    WidestIndex = 0;
    BytesRead = 0;
}

namespace {
// The strategy tests force; -1: none.
std::atomic<int> forcedStrategy{-1};
}  // namespace

void ForceScanStrategy(std::optional<ScanStrategy> strategy) {
    forcedStrategy.store(strategy ? static_cast<int>(*strategy) : -1, std::memory_order_relaxed);
}

ScanStrategy ChooseScanStrategy([[maybe_unused]] const ScanSettings& settings) {
    const LineMatcher* regexMatcher = settings.Matcher;
    if (regexMatcher && regexMatcher->Regex() && regexMatcher->Regex()->ScansRegions()) {
        const int forced = forcedStrategy.load(std::memory_order_relaxed);
        if (forced < 0 || forced == static_cast<int>(ScanStrategy::GuardedAnchor))
            return ScanStrategy::RegexRegion;
        if (forced == static_cast<int>(ScanStrategy::EveryLineAvx2) && !CpuHasAvx2())
            return ScanStrategy::LineByLine;
        return static_cast<ScanStrategy>(forced);
    }
#if defined(__x86_64__)
    if (CpuHasAvx2()) {
        const LineMatcher* matcher = settings.Matcher;
        const size_t anchors = matcher && matcher->HasTerms() ? matcher->Anchors().size() : 0;
        const int forced = forcedStrategy.load(std::memory_order_relaxed);
        if (forced >= 0 && forced != static_cast<int>(ScanStrategy::RegexRegion) &&
            (forced != static_cast<int>(ScanStrategy::GuardedAnchor) || anchors == 1))
            return static_cast<ScanStrategy>(forced);
        if (anchors == 0) return ScanStrategy::EveryLineAvx2;
        if (anchors == 1) return ScanStrategy::GuardedAnchor;
    }
#endif
    return ScanStrategy::LineByLine;
}

ChunkScanner::ChunkScanner(size_t blockSize) : reader_(blockSize) {}

bool ChunkScanner::Scan(ByteSource& source, uint64_t begin, uint64_t end,
                        const ScanSettings& settings, ChunkOutput& out,
                        const std::atomic<bool>* cancel, std::atomic<uint64_t>* progress,
                        const PieceHandler* pieces) {
    outputFull_ = false;
    const bool ok = ScanStretch(source, begin, end, settings, out, cancel, progress,
                                source.Positioned() ? nullptr : pieces);
    if (!outputFull_) return ok;
    out.Failure = {EFBIG};  // the lines that found room are kept
    return false;
}

bool ChunkScanner::ScanStretch(ByteSource& source, uint64_t begin, uint64_t end,
                               const ScanSettings& settings, ChunkOutput& out,
                               const std::atomic<bool>* cancel, std::atomic<uint64_t>* progress,
                               const PieceHandler* pieces) {
    settings_ = &settings;
    out_ = &out;
    out.Clear();
    endOfFileHit_ = false;
    strategy_ = ChooseScanStrategy(settings);
    anchorDecides_ = strategy_ == ScanStrategy::GuardedAnchor && settings.Matcher->AnchorDecides();
    // The AVX2 strategies find a byte 1A in the same pass as the lines; for
    // the other the reader cuts each block at one.
    reader_.Start(
        source, begin, end, settings.SkipByteOrderMark,
        strategy_ == ScanStrategy::EveryLineAvx2 || strategy_ == ScanStrategy::GuardedAnchor, out);
    using Step = StretchReader::Step;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        const Step step = reader_.Fill(progress);
        KeepLongLine();
        if (step == Step::More) continue;
        if (step != Step::Lines) return step == Step::Done;

        const StretchReader::Region lines = reader_.Lines();
        if (lines.Len > 0) {
            if (!ScanLines(lines.Data, lines.Len, lines.StartLimit) || outputFull_) return true;
            if (endOfFileHit_) {
                out.FileEnded = true;
                return true;
            }
        }
        if (reader_.LastBlock()) return true;
        if (pieces && out.Kept > 0 && (reader_.ShortRead() || out.LineBytes() >= kPieceBytes) &&
            !(*pieces)(out))
            return false;

        const bool goesOn = reader_.Roll();
        KeepLongLine();
        if (!goesOn) return true;
    }
}

bool ChunkScanner::ScanLines(const char* base, size_t len, size_t startLimit) {
    switch (strategy_) {
#if defined(__x86_64__)
        case ScanStrategy::EveryLineAvx2:
            return ScanEveryLineAvx2(base, len, startLimit);
        case ScanStrategy::GuardedAnchor:
            return ScanAnchorHits(base, len, startLimit);
#endif
        case ScanStrategy::RegexRegion:
            return ScanRegexRegion(base, len, startLimit);
        default:
            return ScanLineByLine(base, len, startLimit);
    }
}

bool ChunkScanner::ScanRegexRegion(const char* base, size_t len, size_t startLimit) {
    // A lone CR drops out of its line's text and a zero byte ends it: such
    // regions are tested line by line on the lines' texts.
    const RegionMarks marks = FindRegionMarks(base, len);
    if (marks.LoneCr || marks.FirstNul < len) return ScanLineByLine(base, len, startLimit);
    const RegexTerms& regex = *settings_->Matcher->Regex();
    regex.ScanRegion(base, len, regexHits_);
    if (!regex.PassesWithoutMatch() && !regex.EndSensitive()) {
        for (const RegexTerms::LineHit& hit : regexHits_) {
            if (!hit.Passes && hit.End - hit.Start <= kMaxLineLength) continue;
            if (hit.Start >= startLimit) return false;
            KeepRegexLine(base + hit.Start, hit.End - hit.Start, hit.Passes);
        }
        return true;
    }
    // Lines without a match may pass, or a long line's cut text may decide
    // otherwise: every line is looked at.
    size_t next = 0;
    const bool passesWithout = regex.PassesWithoutMatch();
    for (size_t pos = 0; pos < len;) {
        if (pos >= startLimit) return false;
        const size_t le = FindByte(base + pos, '\n', len - pos) - base;
        bool passes = passesWithout;
        if (next < regexHits_.size() && regexHits_[next].Start == pos)
            passes = regexHits_[next++].Passes;
        KeepRegexLine(base + pos, le - pos, passes);
        pos = le + 1;
    }
    return true;
}

void ChunkScanner::KeepRegexLine(const char* raw, size_t len, bool passes) {
    if (len && raw[len - 1] == '\r') --len;  // CR LF line end
    if (len == 0) return;
    // A line cut to its longest text is tested on that text.
    if (len > kMaxLineLength) {
        KeepLine(std::string_view(raw, kMaxLineLength));
        return;
    }
    if (passes) KeepLine(std::string_view(raw, len), settings_->Matcher->RegexDecides());
}

bool ChunkScanner::ScanLineByLine(const char* base, size_t len, size_t startLimit) {
    region_ = base;
    regionLen_ = len;
    const LineMatcher* matcher = settings_->Matcher;
    const bool anchored = matcher && matcher->HasTerms() && !matcher->Anchors().empty();
    const RegionMarks marks = FindRegionMarks(base, len);
    nextNul_ = marks.FirstNul;
    loneCr_ = marks.LoneCr;

    if (!anchored || loneCr_) {
        for (size_t pos = 0; pos < len;) {
            if (pos >= startLimit) return false;
            const size_t le = FindByte(base + pos, '\n', len - pos) - base;
            ScanLine(base + pos, le - pos, pos);
            pos = le + 1;
        }
        return true;
    }

    // Only lines holding an anchor term can match: jump from hit to hit.
    const auto& anchors = matcher->Anchors();
    const char* hay = base;
    anchorHits_.resize(anchors.size());
    for (size_t a = 0; a < anchors.size(); ++a) {
        const char* hit = anchors[a].Find(hay, hay + len);
        anchorHits_[a] = hit ? hit - hay : len;
    }
    for (size_t pos = 0; pos < len;) {
        size_t best = len;
        for (size_t a = 0; a < anchors.size(); ++a) {
            if (anchorHits_[a] < pos) {
                const char* hit = anchors[a].Find(hay + pos, hay + len);
                anchorHits_[a] = hit ? hit - hay : len;
            }
            best = std::min(best, anchorHits_[a]);
        }
        if (best >= len) return true;
        const char* prevNl = FindLastNewline(hay + pos, best - pos);
        const size_t ls = prevNl ? prevNl - hay + 1 : pos;
        if (ls >= startLimit) return false;
        const size_t le = FindByte(hay + best, '\n', len - best) - hay;
        ScanLine(base + ls, le - ls, ls);
        pos = le + 1;
    }
    return true;
}

#if defined(__x86_64__)
// Every line of the region, found 64 bytes at a time in the same pass that
// spots the bytes needing care (a lone CR, a zero byte): only the lines that
// hold one take the slow path. The region lies inside the reader's buffer,
// which has room past its end for the last loads (StretchReader::kSlack); bits
// past the end are masked off.
namespace {
struct ByteMasks {
    uint64_t Lf, Cr, Zero, FileEnd;
};

__attribute__((target("avx2"))) inline uint64_t Mask64(__m256i lo, __m256i hi, __m256i byte) {
    const uint32_t l = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, byte)));
    const uint32_t h = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, byte)));
    return l | (uint64_t{h} << 32);
}

__attribute__((target("avx2"))) inline ByteMasks FindBytes64(const char* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return {Mask64(lo, hi, _mm256_set1_epi8('\n')), Mask64(lo, hi, _mm256_set1_epi8('\r')),
            Mask64(lo, hi, _mm256_setzero_si256()), Mask64(lo, hi, _mm256_set1_epi8(kEndOfFile))};
}
}  // namespace

__attribute__((target("avx2,popcnt"))) bool ChunkScanner::ScanEveryLineAvx2(const char* base,
                                                                            size_t len,
                                                                            size_t startLimit) {
    // Only counting, and every line kept: no need to look at the lines' text.
    const bool countAll = settings_->CountOnly &&
                          !(settings_->Matcher && settings_->Matcher->HasTerms()) &&
                          !settings_->Times;
    size_t lineStart = 0;
    bool special = false;  // the line in progress holds a lone CR or a zero byte
    for (size_t i = 0; i < len; i += 64) {
        const ByteMasks m = FindBytes64(base + i);
        uint64_t nl = m.Lf;
        // A CR is lone unless an LF follows it, here or first in the next block.
        const uint64_t next = (nl >> 1) | (base[i + 64] == '\n' ? uint64_t{1} << 63 : 0);
        uint64_t marks = (m.Cr & ~next) | m.Zero;
        uint64_t stops = m.FileEnd;
        if (len - i < 64) {
            const uint64_t valid = (uint64_t{1} << (len - i)) - 1;
            nl &= valid;
            marks &= valid;
            stops &= valid;
        }
        if (stops) nl &= (uint64_t{1} << __builtin_ctzll(stops)) - 1;  // lines before the 1A
        if (countAll && !special && !(marks | stops) && len - i >= 64 && i + 64 <= startLimit) {
            // Only clean lines, all owned by this stretch: count the line
            // ends, less the empty lines (LF or CR LF where a line starts).
            const uint64_t starts = (nl << 1) | (lineStart == i ? 1u : 0u);
            uint64_t empty = nl & (starts | ((m.Cr & starts) << 1));
            if ((nl & 1) && lineStart + 1 == i && base[i - 1] == '\r') empty |= 1;
            out_->Kept += __builtin_popcountll(nl) - __builtin_popcountll(empty);
            if (nl) lineStart = i + 64 - __builtin_clzll(nl);
            continue;
        }
        while (nl) {
            const unsigned k = static_cast<unsigned>(__builtin_ctzll(nl));
            const uint64_t before = (uint64_t{1} << k) - 1;
            if (lineStart >= startLimit) return false;
            const size_t lineEnd = i + k;
            const char* raw = base + lineStart;
            size_t n = lineEnd - lineStart;
            if (countAll && !special && !(marks & before)) {
                // Kept unless its text is empty: nothing, or a lone CR LF line end.
                out_->Kept += n > 1 || (n == 1 && raw[0] != '\r');
            } else if (special || (marks & before)) {
                KeepGatheredLine(raw, n);
            } else {
                if (n && raw[n - 1] == '\r') --n;  // CR LF line end
                if (n) KeepLine(std::string_view(raw, std::min(n, kMaxLineLength)));
            }
            special = false;
            marks &= ~((uint64_t{2} << k) - 1);
            lineStart = lineEnd + 1;
            nl &= nl - 1;
        }
        if (stops) {
            // A byte 1A ends the file: the line it stands in ends there too.
            if (lineStart >= startLimit) return false;
            const size_t stop = i + __builtin_ctzll(stops);
            KeepGatheredLine(base + lineStart, stop - lineStart);
            endOfFileHit_ = true;
            return true;
        }
        special = special || marks != 0;
    }
    return true;
}
#endif

#if defined(__x86_64__)
// Lines holding the anchor, found by a search that also stops at a lone CR
// and at a byte 1A: no other pass over the region is needed. Candidate lines
// are checked for the bytes needing care on their own.
bool ChunkScanner::ScanAnchorHits(const char* base, size_t len, size_t startLimit) {
    const SubstringFinder& anchor = settings_->Matcher->Anchors().front();
    for (size_t pos = 0; pos < len;) {
        bool atGuard = false;
        const char* hit = anchor.FindOrGuard(base + pos, base + len, atGuard);
        if (!hit) return true;
        const size_t at = hit - base;
        const char* prevNl = FindLastNewline(base + pos, at - pos);
        const size_t ls = prevNl ? prevNl - base + 1 : pos;
        if (ls >= startLimit) return false;
        if (atGuard && *hit == kEndOfFile) {
            KeepGatheredLine(base + ls, at - ls);
            endOfFileHit_ = true;
            return true;
        }
        const size_t le = FindByte(base + at, '\n', len - at) - base;
        if (!ScanCandidateLine(base + ls, le - ls, at - ls + anchor.Needle().size())) {
            endOfFileHit_ = true;
            return true;
        }
        pos = le + 1;
    }
    return true;
}

// A line's first byte that needs care: CR (but for the one of a CR LF line
// end), zero or 1A; n when none. The loads may read up to 31 bytes past the
// line, which the buffer's slack allows.
__attribute__((target("avx2"))) static size_t FindCareByte(const char* raw, size_t n) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i eof = _mm256_set1_epi8(kEndOfFile);
    for (size_t i = 0; i < n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + i));
        uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, zero)),
                            _mm256_cmpeq_epi8(a, eof))));
        if (n - i < 32) m &= (uint32_t{1} << (n - i)) - 1;
        if (!m) continue;
        const size_t k = i + __builtin_ctz(m);
        return k + 1 == n && raw[k] == '\r' ? n : k;
    }
    return n;
}

bool ChunkScanner::ScanCandidateLine(const char* raw, size_t len, size_t anchorEnd) {
    const size_t care = FindCareByte(raw, len);
    if (care == len) {
        if (len && raw[len - 1] == '\r') --len;  // CR LF line end
        len = std::min(len, kMaxLineLength);
        // The anchor stands in the line's text: with no other term, it matches.
        if (len) KeepLine(std::string_view(raw, len), anchorEnd <= len && anchorDecides_);
        return true;
    }
    const char* fileEnd = FindByte(raw + care, kEndOfFile, len - care);
    KeepGatheredLine(raw, fileEnd ? fileEnd - raw : len);
    return !fileEnd;
}
#endif

void ChunkScanner::KeepGatheredLine(const char* raw, size_t len) {
    scratch_.clear();
    GatherLineText(raw, len, scratch_);
    if (!scratch_.empty()) KeepLine(std::string_view(scratch_.data(), scratch_.size()));
}

void ChunkScanner::ScanLine(const char* raw, size_t len, size_t offset) {
    if (loneCr_ && FindByte(raw, '\r', len)) {
        KeepGatheredLine(raw, len);
        return;
    }
    if (len && raw[len - 1] == '\r') --len;  // CR LF line end
    if (nextNul_ < offset) {
        const char* nul = FindByte(region_ + offset, '\0', regionLen_ - offset);
        nextNul_ = nul ? nul - region_ : regionLen_;
    }
    if (nextNul_ < offset + len) len = nextNul_ - offset;
    len = std::min(len, kMaxLineLength);
    if (len == 0) return;
    KeepLine(std::string_view(raw, len));
}

void ChunkScanner::KeepLongLine() {
    const std::string_view text = reader_.TakeLongLine();
    if (!text.empty()) KeepLine(text);
}

void ChunkScanner::KeepLine(std::string_view text, bool matched) {
    const LineMatcher* matcher = settings_->Matcher;
    if (!matched && matcher && matcher->HasTerms() && !matcher->Matches(text)) return;
    if (const TimeFilter* times = settings_->Times) {
        const TimeFilter::Verdict verdict =
            times->Test(ColumnText(text, settings_->Separator, times->Column()));
        if (verdict == TimeFilter::Verdict::NoTime) {
            ++out_->Untimed;
            return;
        }
        ++out_->Timed;
        if (verdict == TimeFilter::Verdict::Outside) return;
    }

    ChunkOutput& out = *out_;
    const size_t limit = settings_->MaxOutputBytes;
    if (outputFull_ || out.Text.size() + text.size() + 2 > limit ||
        out.Keys.size() + text.size() > limit) {
        outputFull_ = true;
        return;
    }
    const int64_t index = out.Kept++;
    if (settings_->CountOnly) return;
    if (settings_->ValueColumn >= 0) {
        const std::string_view value =
            ColumnText(text, settings_->Separator, settings_->ValueColumn);
        out.Starts.push_back(static_cast<uint32_t>(out.Text.size()));
        if (settings_->ValueTimeColumn >= 0) {
            char digits[24];
            size_t n = 0;
            if (const std::optional<CivilSeconds> t =
                    LineTime(ColumnText(text, settings_->Separator, settings_->ValueTimeColumn)))
                n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, *t).ptr -
                                        digits);
            digits[n++] = '\t';
            std::memcpy(out.Text.Reserve(n), digits, n);
            out.Text.Grow(n);
        }
        char* at = out.Text.Reserve(value.size() + 1);
        if (!value.empty()) std::memcpy(at, value.data(), value.size());  // data() may be null
        at[value.size()] = '\n';
        out.Text.Grow(value.size() + 1);
        return;
    }
    char* dst = out.Text.Reserve(text.size() + 2);
    const LineColumns cols =
        MakeVisibleText(text, settings_->Separator, settings_->Columns, settings_->SortColumn, dst);
    if (cols.SeparatorCount > out.MaxSeparators) {
        out.MaxSeparators = cols.SeparatorCount;
        out.WidestIndex = index;
        out.WidestLine.assign(text);
    }
    if (cols.VisibleLength == 0) return;

    out.Starts.push_back(static_cast<uint32_t>(out.Text.size()));
    size_t n = cols.VisibleLength;
    dst[n++] = '\n';
    out.Text.Grow(n);

    if (settings_->SortColumn >= 0) {
        out.KeyStarts.push_back(static_cast<uint32_t>(out.Keys.size()));
        const std::string_view key = cols.SortKey;
        char* at = out.Keys.Reserve(key.size());
        if (settings_->FoldKeys)
            AsciiUpperBlock(key.data(), at, key.size());
        else if (!key.empty())
            std::memcpy(at, key.data(), key.size());
        out.Keys.Grow(key.size());
    }
}

}  // namespace tallyrook
