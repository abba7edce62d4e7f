#pragma once
// Scans one stretch of a log file: its reader (StretchReader) hands out the
// whole lines of each large block, the scan finds the candidate lines across
// the whole region, tests them, and appends the visible text of every kept
// line to the chunk's output.
//
// A stretch [begin, end) owns the lines that start inside it; the line that
// runs past `end` is finished, the partial line before `begin` is left to the
// stretch before. A byte 1A ends the file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteBuffer.h"
#include "base/Problem.h"
#include "engine/Columns.h"
#include "engine/LineMatcher.h"
#include "engine/LineTime.h"
#include "engine/StretchReader.h"
#include "sources/ByteSource.h"
#include "sources/LineRules.h"

namespace tallyrook {

// Small enough that a block is still in the core's cache when it is scanned
// after the read; larger blocks measured slower on two-core machines.
inline constexpr size_t kDefaultBlockSize = size_t{256} << 10;
inline constexpr uint64_t kDefaultChunkSize = uint64_t{4} << 20;

class SpanQuery;

struct ScanSettings {
    const LineMatcher* Matcher = nullptr;  // null or no terms: every non-empty line is kept
    char Separator = '\t';
    ColumnMask Columns = kAllColumns;
    int SortColumn = -1;     // -1: no sort keys
    bool FoldKeys = true;    // sort keys with a..z as capitals, else as the line holds them
    bool CountOnly = false;  // kept lines are counted, nothing else
    // >= 0: a kept line's text is this column's text alone, without its
    // separator, and every kept line has one, empty or not (counts by
    // column). Columns and SortColumn are not used then, nor are the widest
    // line's separators counted.
    int ValueColumn = -1;
    // >= 0, with ValueColumn: the value comes after the time of this column,
    // as decimal seconds (LineTime) and a tab; a line without a time there
    // has the tab alone.
    int ValueTimeColumn = -1;
    // Null: no time filter. Else a line is kept only when its time (in the
    // filter's column) lies in the filter's range.
    const TimeFilter* Times = nullptr;
    // What a file's index is asked, in this request's bytes; null: the index
    // is not used.
    const SpanQuery* Spans = nullptr;
    // A UTF-8 byte order mark at the file's start is left out of its first line.
    bool SkipByteOrderMark = false;
    // Most bytes of visible text (and of keys) one scan may hold: line starts
    // are 32-bit. A stream is one scan however long it is; past this it
    // stops with EFBIG, its lines so far kept. Tests set less.
    size_t MaxOutputBytes = size_t{UINT32_MAX} - 8192;
};

struct ChunkOutput {
    ByteBuffer Text;               // visible texts, each with its line end
    std::vector<uint32_t> Starts;  // start of each printed line in Text
    ByteBuffer Keys;               // sort keys of the printed lines (letters in capitals if folded)
    std::vector<uint32_t> KeyStarts;
    int64_t Kept = 0;  // kept lines, with or without visible text
    // Of the lines that passed the request, those the time range found a
    // time in and those it found none in.
    int64_t Timed = 0, Untimed = 0;
    int32_t MaxSeparators = -1;  // most separators in a kept line
    int64_t WidestIndex = 0;     // its number among the chunk's kept lines
    std::string WidestLine;      // its text
    bool FileEnded = false;      // a byte 1A ended the file in this chunk
    ReadFailure Failure;         // why a read failed: its errno, or what a decompressor found
    uint64_t BytesRead = 0;
    uint64_t ReadEnd = 0;     // file offset just past the last byte read
    bool EndedEarly = false;  // the file ended before the stretch did

    void Clear();
    // Moves the kept lines found so far (texts, keys, counts, the widest
    // line) into `piece`, which is cleared first; this output goes on with
    // none, its read position kept.
    void MoveLinesTo(ChunkOutput& piece);
    // Bytes its lines take, for the budget of pieces waiting to be merged.
    size_t LineBytes() const {
        return Text.size() + Keys.size() + 4 * (Starts.size() + KeyStarts.size());
    }
};

// Takes the lines a stream's scan found so far (ChunkOutput::MoveLinesTo),
// so that they leave the run while the stream is still read; false stops the
// scan.
using PieceHandler = std::function<bool(ChunkOutput&)>;

// A stream's scan hands its lines on once they take this many bytes, and
// whenever a read finds less than it asked for (the input has nothing more
// for now: a live pipe's lines go out at once).
inline constexpr size_t kPieceBytes = size_t{1} << 20;

// How a scan finds the lines to test, chosen once per scan from the request
// and the CPU (ChooseScanStrategy).
enum class ScanStrategy : uint8_t {
    // Any CPU: one pass marks the region's lone CRs and zero bytes, then every
    // line is tested, or only the lines holding an anchor term; the reader
    // cuts each block at a byte 1A. Taken for two anchors or more, or without
    // AVX2.
    LineByLine,
    // Every line: line ends, lone CRs, zero bytes and 1A bytes found 64 bytes
    // at a time in one pass; only the lines holding one of the last three take
    // the slow path. Taken for a request without anchor.
    EveryLineAvx2,
    // The lines holding the one anchor: its search also stops at lone CRs and
    // 1A bytes, and each line it finds is checked for the bytes needing care
    // on its own. Taken for a request with one anchor.
    GuardedAnchor,
    // A request of regular expressions: the scan engine runs over the whole
    // region at once and names the lines it matched in; a region holding a
    // lone CR or a zero byte is tested line by line. The reader cuts each
    // block at a byte 1A. Taken whenever the engine can serve, on any CPU.
    RegexRegion,
};

// The strategy a scan with these settings uses on this CPU.
ScanStrategy ChooseScanStrategy(const ScanSettings& settings);
// For tests, to reach every strategy on one machine: scans that start after
// this use `strategy` wherever it can serve (GuardedAnchor needs a request with
// one anchor, and the AVX2 strategies a CPU with AVX2), else the usual one.
// nullopt: the usual choice again.
void ForceScanStrategy(std::optional<ScanStrategy> strategy);

class ChunkScanner {
  public:
    // blockSize: bytes read at a time (tests use tiny blocks to reach every edge).
    explicit ChunkScanner(size_t blockSize = kDefaultBlockSize);

    // Scans [begin, end) of the source; end = UINT64_MAX reads to the end. A
    // stream is only ever scanned whole, from 0 to its end.
    // The size the source had when listed: a short read at or past it is taken
    // as the end, which saves a read per small file. A last line without a
    // line end that runs past it is one still being written: it is left out.
    // A stream's end is its end: its last line is whole.
    // Returns false on a read error (out.Failure) or a cancel.
    // pieces: with a stream, takes the lines found so far on the way (then
    // `out` holds only those found after the last piece).
    bool Scan(ByteSource& source, uint64_t begin, uint64_t end, const ScanSettings& settings,
              ChunkOutput& out, const std::atomic<bool>* cancel, std::atomic<uint64_t>* progress,
              const PieceHandler* pieces = nullptr);

  private:
    bool ScanStretch(ByteSource& source, uint64_t begin, uint64_t end, const ScanSettings& settings,
                     ChunkOutput& out, const std::atomic<bool>* cancel,
                     std::atomic<uint64_t>* progress, const PieceHandler* pieces);
    // Handles complete lines in [base, base + len), by the scan's strategy;
    // lines starting at or past startLimit are left alone. Returns false once
    // such a line was met.
    bool ScanLines(const char* base, size_t len, size_t startLimit);
    bool ScanLineByLine(const char* base, size_t len, size_t startLimit);
    bool ScanRegexRegion(const char* base, size_t len, size_t startLimit);
    // A line of a clean region the regex scan decided (passes); its raw bytes
    // without the LF.
    void KeepRegexLine(const char* raw, size_t len, bool passes);
    void ScanLine(const char* raw, size_t len, size_t offsetInRegion);
#if defined(__x86_64__)
    bool ScanEveryLineAvx2(const char* base, size_t len, size_t startLimit);
    bool ScanAnchorHits(const char* base, size_t len, size_t startLimit);
    // Keeps the line if it matches; false when a byte 1A in it ended the file.
    // The anchor's occurrence ends anchorEnd bytes into the line.
    bool ScanCandidateLine(const char* raw, size_t len, size_t anchorEnd);
#endif
    // Keeps the text of raw line data read under the line rules, if it matches.
    void KeepGatheredLine(const char* raw, size_t len);
    // Keeps a long line the reader finished gathering, if any.
    void KeepLongLine();
    // matched: the line is known to match the request.
    void KeepLine(std::string_view text, bool matched = false);

    const ScanSettings* settings_ = nullptr;
    ChunkOutput* out_ = nullptr;
    bool loneCr_ = false;
    const char* region_ = nullptr;
    size_t regionLen_ = 0;
    size_t nextNul_ = 0;  // first zero byte at or after the last line looked at

    StretchReader reader_;
    std::vector<char> scratch_;
    std::vector<size_t> anchorHits_;
    std::vector<RegexTerms::LineHit> regexHits_;

    ScanStrategy strategy_ = ScanStrategy::LineByLine;
    bool outputFull_ = false;     // a kept line found no room in the output
    bool anchorDecides_ = false;  // a clean line holding the anchor matches
    bool endOfFileHit_ = false;   // the scan met a byte 1A
};

struct RegionMarks {
    bool LoneCr;      // some CR is not directly followed by LF
    size_t FirstNul;  // offset of the first zero byte, or the length when none
};
RegionMarks FindRegionMarks(const char* p, size_t n);

}  // namespace tallyrook
