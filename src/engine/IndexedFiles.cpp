#include "engine/IndexedFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "base/Threads.h"
#include "sources/LogFile.h"
#include "sources/NamedStreams.h"

namespace tallyrook {
namespace {

// What looking at one file and its index found.
struct Look {
    bool Usable = false;  // a plain file that an index may serve
    bool Compressed = false;
    bool Stale = false;     // an index of the file as it was: read whole
    bool SetAside = false;  // a damaged index, put out of the way
    FileIdentity Id;
    std::unique_ptr<SpanIndex> Index;
    uint64_t LinesEnd = 0;  // where an index could end now; 0: not looked for
    std::vector<ByteRange> Ranges;
    uint64_t SpansSkipped = 0, SpansRead = 0, BytesSkipped = 0;
};

void AddRange(std::vector<ByteRange>& ranges, uint64_t begin, uint64_t end) {
    if (!ranges.empty() && ranges.back().End == begin)
        ranges.back().End = end;
    else
        ranges.push_back({begin, end});
}

// The file's index when it is one of the file as it is now; null otherwise,
// which reads the file whole. A damaged index is set aside.
std::unique_ptr<SpanIndex> IndexOfFile(const std::string& path, Look& look, unsigned shift) {
    SpanIndex::Found found;
    std::unique_ptr<SpanIndex> index = SpanIndex::Open(path, look.Id, shift, &found);
    if (found == SpanIndex::Found::Damaged) {
        SetAsideIndex(path);
        look.SetAside = true;
    }
    if (index && !index->Fits(look.Id)) {
        index.reset();
        look.Stale = true;
    }
    return index;
}

void LookAt(const ScanFile& file, const SpanQuery* query, const std::string& dir, unsigned shift,
            bool signs, Look& look) {
    if (file.Stream) {
        look.Compressed = true;
        return;
    }
    // Read once: nothing to index. A file too small to be indexed has no
    // index, and looking would cost more than reading it.
    if (IsNamedStream(file.Path) || file.Size < (kMinSpansToIndex << shift)) return;
    // Without waiting: a FIFO put in a file's place has no writer to wait for.
    const int fd = ::open(file.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    const bool compressed = HoldsCompressedData(fd);
    if (IdentityOf(fd, look.Id) && !compressed) {
        look.Usable = true;
        const std::string indexPath = IndexPathFor(dir, look.Id);
        std::unique_ptr<SpanIndex> index = IndexOfFile(indexPath, look, shift);
        // Only an index of the file as it is now is extended; one of the file
        // as it was is made anew (--index keeps its spans that still hold).
        uint64_t indexed = index ? index->IndexedEnd() : 0;
        if (signs && look.Id.Size > indexed) look.LinesEnd = CompleteLinesEnd(fd, look.Id.Size);
        std::vector<uint8_t> mayHold;
        if (index && query && query->Useful()) index->MayHold(*query, mayHold);
        const bool damaged = index && index->Damaged();
        // The file's bytes are checked against the index only when its answer
        // counts: when it rules spans out, or when it is extended.
        const bool rulesOut = std::find(mayHold.begin(), mayHold.end(), 0) != mayHold.end();
        if (damaged || (index && (rulesOut || look.LinesEnd > indexed) && !index->HoldsBytes(fd))) {
            if (damaged || index->Damaged()) {
                SetAsideIndex(indexPath);
                look.SetAside = true;
            } else {
                look.Stale = true;
            }
            index.reset();
            indexed = 0;
            look.LinesEnd = 0;
        }
        look.Index = std::move(index);
        if (rulesOut && look.Index) {
            const uint64_t span = uint64_t{1} << shift;
            for (uint64_t k = 0; k < mayHold.size(); ++k) {
                const uint64_t begin = k * span, end = std::min(begin + span, indexed);
                if (mayHold[k]) {
                    AddRange(look.Ranges, begin, end);
                    ++look.SpansRead;
                } else {
                    ++look.SpansSkipped;
                    look.BytesSkipped += end - begin;
                }
            }
            AddRange(look.Ranges, indexed, UINT64_MAX);
        }
    } else {
        look.Compressed = compressed;
    }
    ::close(fd);
}

}  // namespace

void IndexedFiles::Plan(std::vector<ScanFile>& files, const ScanSettings& base,
                        const std::string& dir, uint64_t signBytes, unsigned threads,
                        IndexFigures& figures) {
    if (dir.empty() || files.empty()) return;
    const unsigned shift = base.Spans ? base.Spans->SpanShift() : kDefaultSpanShift;
    std::vector<Look> looks(files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
            const ScanSettings& s = files[i].Settings ? *files[i].Settings : base;
            LookAt(files[i], s.Spans, dir, shift, signBytes > 0, looks[i]);
        }
    };
    RunOnThreads(std::min<size_t>(threads, files.size()), work);

    uint64_t budget = signBytes;
    for (size_t i = 0; i < files.size(); ++i) {
        Look& look = looks[i];
        figures.FilesCompressed += look.Compressed;
        figures.FilesStale += look.Stale;
        figures.FilesSetAside += look.SetAside;
        if (!look.Usable) continue;
        if (!look.Ranges.empty() || look.SpansSkipped > 0) {
            ++figures.FilesIndexed;
            figures.SpansSkipped += look.SpansSkipped;
            figures.SpansRead += look.SpansRead;
            figures.BytesSkipped += look.BytesSkipped;
            figures.BytesIndexed += look.Index->IndexedEnd();
            files[i].Ranges = std::move(look.Ranges);
        }
        if (look.LinesEnd == 0) continue;
        const uint64_t keep = look.Index ? look.Index->Spans() : 0;
        std::unique_ptr<SpanBuild> build =
            PlanSpanBuild(files[i].Path, look.Id, std::move(look.Index), keep, look.LinesEnd, shift,
                          budget >> shift);
        if (!build) continue;
        budget -= std::min(budget, build->Count() << shift);
        files[i].Build = build.get();
        builds_.push_back(std::move(build));
    }
}

void IndexedFiles::Finish(const std::string& dir, IndexFigures& figures) {
    for (const std::unique_ptr<SpanBuild>& build : builds_) {
        const FileIndexing made = FinishSpanBuild(*build, dir);
        if (made.Result == FileIndexing::Outcome::Indexed) {
            ++figures.FilesSigned;
            figures.BytesSigned += made.BytesSigned;
        }
    }
    if (!builds_.empty()) PruneIndexes(dir);
    builds_.clear();
}

}  // namespace tallyrook
