// The block reader against the line rules read one byte at a time: a whole
// run (ChunkScanner under ScanPipeline) at random block sizes, chunk sizes and
// thread counts, with and without a search string, memory and disk cache; and
// the sample line of the same file. The engine's checks run under every scan
// strategy and substring search this machine has (ScanPaths.h).
//
// Input: block byte, two chunk bytes, a knobs byte (bits 0-1 threads, bit 2
// case-sensitive, bit 3 disk cache, bits 4-5 sample line number, bit 6 no
// separator, bit 7 count only), the search string, a zero byte, then the file.
// The chunk bytes also give the size a grown file had when it was listed.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../core/ScanPaths.h"
#include "../core/TestSupport.h"
#include "FuzzSupport.h"
#include "ReferenceRules.h"
#include "engine/ChunkScanner.h"
#include "engine/RequestLanguage.h"
#include "engine/SearchRun.h"
#include "sources/SampleLine.h"
#include "state/TabRun.h"

using namespace tallyrook;
using namespace tallyrook::fuzz;

namespace {

// The visible text of a kept line with every column shown: columns from 32
// on are never shown.
std::string AllColumns(const std::string& text, char separator, int32_t& separators) {
    separators = 0;
    std::string out;
    for (char c : text) {
        if (separator != '\0' && c == separator) ++separators;
        if (separators < 32) out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    static test::TempFolder tempDir;
    if (size < 4) return 0;
    const size_t block = 16 + size_t{data[0]} * 37;
    const uint64_t chunk = 1 + data[1] + 256u * data[2];
    const uint8_t knobs = data[3];
    const unsigned threads = 1 + (knobs & 3) % 3;
    const bool caseSensitive = knobs & 4;
    const uint8_t cache = (knobs >> 3) & 1;
    const int sampleN = (knobs >> 4) & 3;
    const char separator = knobs & 64 ? '\0' : '\t';
    const bool countOnly = knobs & 128;

    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const size_t zero = rest.find('\0');
    const std::string search = zero == std::string::npos ? std::string() : rest.substr(0, zero);
    const std::string bytes = zero == std::string::npos ? rest : rest.substr(zero + 1);
    // Data that starts as gzip or zstd does is read decompressed: fuzz_compressed's.
    if (ReadAsCompressed(bytes)) return 0;
    file.Set(bytes);
    // Edges anywhere, but not so many chunks that each input takes long.
    const uint64_t chunkSize = std::max<uint64_t>(chunk, bytes.size() / 48 + 1);

    // What the rules say.
    const std::vector<std::string> lines = NaiveLines(bytes);
    const RefRequest ref = RefParse(search, caseSensitive);
    const bool hasTerms = !ref.may.empty() || !ref.must.empty() || !ref.exclude.empty();
    std::vector<std::string> printed;
    int64_t kept = 0;
    int32_t maxColumn = 0;
    for (const std::string& text : lines) {
        if (text.empty() || (hasTerms && !RefKeeps(ref, text, caseSensitive))) continue;
        ++kept;
        int32_t separators = 0;
        printed.push_back(AllColumns(text, separator, separators));
        maxColumn = std::max(maxColumn, separators);
    }

    const std::string input = "file " + Show(bytes) + "\nsearch " + Show(search) + " block " +
                              std::to_string(block) + " chunk " + std::to_string(chunkSize) +
                              " threads " + std::to_string(threads) + " cache " +
                              std::to_string(cache) + (caseSensitive ? " case" : " no case") +
                              (countOnly ? " count only" : "");
    for (const test::ScanPath& path : test::AllScanPaths()) {
        const test::ForcedScanPath forced(path);
        // What the engine does.
        RunInput in;
        in.Files = {file.Path()};
        in.LastFileIndex = 0;
        in.SearchString = search;
        in.CaseSensitive = caseSensitive;
        in.Separator = separator;
        in.Cache = static_cast<CacheType>(cache);
        in.TempDir = tempDir.Path();
        in.Threads = threads;
        in.ChunkSize = chunkSize;
        in.BlockSize = block;
        in.CountOnly = countOnly;
        test::RecordingHost host;
        const RunOutcome got = RunOnTab(in, false, host);

        const std::string where = "path " + path.Name() + "\n" + input;
        FUZZ_CHECK(got.Completed && host.Errors.empty() && host.Infos.empty(), where);
        FUZZ_CHECK(got.LinesCounter == kept, where + "\nkept " + std::to_string(got.LinesCounter) +
                                                 ", the rules keep " + std::to_string(kept));
        const std::vector<std::string> view = SplitLines(host.ViewText);
        if (countOnly) printed.clear();  // nothing is printed, only counted
        if (view != printed) {
            std::string detail = where + "\nprinted:";
            for (const std::string& l : view)
                detail += "\n  " + Show(l);
            detail += "\nthe rules print:";
            for (const std::string& l : printed)
                detail += "\n  " + Show(l);
            Fail("the printed lines differ\n" + detail);
        }
        if (!got.ColumnNamesChanged && !countOnly) FUZZ_CHECK(got.MaxColumn == maxColumn, where);
        FUZZ_CHECK(tempDir.Names().empty(), where + "\na temporary file was left behind");
        // Reading stays linear: each chunk reads its own stretch and at most a
        // block more, and the lines that run past a chunk's end are read once more
        // by the chunk that owns them.
        const uint64_t chunks = bytes.size() / chunkSize + 1;
        FUZZ_CHECK(got.BytesRead <= 2 * bytes.size() + chunks * (block + 1),
                   where + "\n" + std::to_string(got.BytesRead) + " bytes read");

        // The same file as one that grew after it was listed: a last line with
        // neither a line end nor a byte 1A after it is one still being written.
        if (!bytes.empty()) {
            const uint64_t listed = (data[1] + 256u * data[2]) % bytes.size();
            std::vector<std::string> grown = lines;
            if (bytes.find('\x1A') == std::string::npos && bytes.back() != '\n' && !grown.empty())
                grown.pop_back();
            std::string want;
            for (const std::string& text : grown) {
                if (text.empty() || (hasTerms && !RefKeeps(ref, text, caseSensitive))) continue;
                int32_t separators = 0;
                want += AllColumns(text, '\t', separators) + "\n";
            }
            const LineMatcher matcher(ParseRequest(search, caseSensitive));
            ScanSettings settings;
            settings.Matcher = &matcher;
            ChunkOutput out;
            ChunkScanner scanner(block);
            const int fd = ::open(file.Path().c_str(), O_RDONLY);
            FUZZ_CHECK(fd >= 0, where);
            FdSource source(fd, true, listed);
            FUZZ_CHECK(scanner.Scan(source, 0, UINT64_MAX, settings, out, nullptr, nullptr), where);
            const std::string printedGrown(out.Text.data(), out.Text.size());
            FUZZ_CHECK(printedGrown == want, where + "\nlisted at " + std::to_string(listed) +
                                                 " bytes, printed " + Show(printedGrown) +
                                                 "\nthe rules print " + Show(want));
        }
    }

    // The sample line that names the columns, read by the same rules; a UTF-8
    // byte order mark starts the file, not its first field.
    std::string sample;
    Problem error;
    FUZZ_CHECK(ReadSampleLine(file.Path(), sampleN, sample, error) == FileStatus::Found, input);
    std::vector<std::string> sampleLines = lines;
    if (!sampleLines.empty() && sampleLines.front().compare(0, 3, "\xEF\xBB\xBF") == 0)
        sampleLines.front().erase(0, 3);
    std::string wantSample = sampleLines.empty() ? std::string() : sampleLines.back();
    if (sampleN == 0) {
        wantSample = sampleLines.empty() ? std::string() : sampleLines.front();
    } else {
        int nonEmpty = 0;
        for (const std::string& l : sampleLines) {
            if (!l.empty() && ++nonEmpty == sampleN + 1) {
                wantSample = l;
                break;
            }
        }
    }
    FUZZ_CHECK(sample == wantSample, input + "\nsample line " + std::to_string(sampleN) + ": " +
                                         Show(sample) + ", the rules give " + Show(wantSample));
    return 0;
}
