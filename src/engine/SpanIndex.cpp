/*
 * Writes, reads and prunes the index files that tell which spans of a log may hold what a query
 * looks for. An index is a header page, a body (signatures, times, sums, the log's path) and then
 * one checksum for each page of the body. Open checks the header and the list of page checksums;
 * the body's pages are checked as they are read, through ReadChecked and CheckedPage, and a bad
 * one makes MayHold answer "may" for all spans. WriteSpanIndex lays out the same body, taking kept
 * spans from an old index and the rest from fresh signatures. The const readers share one page
 * buffer and the damaged_ flag, so a SpanIndex serves one thread at a time.
 */
#include "engine/SpanIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "base/FileIO.h"
#include "base/ProgramFolder.h"
#include "engine/SpanSignature.h"

namespace tallyrook {
namespace {

constexpr char kMagic[8] = {'T', 'R', 'K', 'S', 'P', 'A', 'N', '1'};
// 2: the spans' times; 3: grams of numbers; 4: ctime, span and page checksums
constexpr uint32_t kVersion = 4;
// The unit of the body's checksums as well as the header's room: another value would move the body
// and regroup the checksums, so it needs a new kVersion.
constexpr uint64_t kPage = 4096;
constexpr uint64_t kBody = kPage;  // the header has the first page

// Read and written as raw bytes, so the order and sizes of its fields are the file format. The
// checksums form a chain: HeaderSum covers PagesSum, PagesSum covers the page checksums, and those
// cover the body.
struct Header {
    char Magic[8];
    uint32_t Version;
    uint32_t SpanShift;
    uint64_t Device;
    uint64_t Inode;
    uint64_t FileSize;  // of the log when it was indexed
    int64_t MtimeSec;
    int64_t MtimeNsec;
    int64_t CtimeSec;
    int64_t CtimeNsec;
    uint64_t IndexedEnd;
    uint64_t Spans;
    uint64_t PathBytes;  // the log's absolute path, at the body's end (to prune by)
    uint64_t BodyBytes;  // from kBody; the page checksums follow
    uint64_t PagesSum;   // of the page checksums
    uint64_t HeaderSum;  // of the bytes above
    uint64_t Reserved[1];
};
static_assert(sizeof(Header) == 128);

// Covers the first 112 bytes, up to HeaderSum itself; Reserved lies behind it and is not covered.
// A writer must have filled in all the fields before, PagesSum included.
uint64_t SumOfHeader(const Header& h) {
    return SpanChecksum(reinterpret_cast<const char*>(&h), offsetof(Header, HeaderSum));
}

// The header of an index file, whole and of sound bytes (its magic and its own
// checksum), of whichever version.
bool ReadHeader(int fd, Header& h) {
    return PreadRetrying(fd, reinterpret_cast<char*>(&h), sizeof h, 0) == sizeof h &&
           std::memcmp(h.Magic, kMagic, sizeof kMagic) == 0 && h.HeaderSum == SumOfHeader(h);
}

size_t SignatureBytes(unsigned spanShift) {
    return SignatureWords(spanShift) * 8;
}

// Rounds up, as the last span may be short: with a shift of 20, an end at 2.5 MiB gives 3 spans,
// the third half full. An end of 0 gives 0.
uint64_t SpansFor(uint64_t indexedEnd, unsigned spanShift) {
    return (indexedEnd + (uint64_t{1} << spanShift) - 1) >> spanShift;
}

// The parts follow each other without padding. Signatures take the same room whether they stand in
// groups of 64 or singly, so the count of spans is enough to tell the size.
uint64_t BodyBytesFor(uint64_t spans, unsigned spanShift, uint64_t pathBytes) {
    return spans * (SignatureBytes(spanShift) + sizeof(SpanTimes) + sizeof(SpanSum)) + pathBytes;
}

// Rounds up: 5000 bytes of body take 2 pages, the second with 904 bytes, and so 2 checksums.
uint64_t PagesOf(uint64_t bodyBytes) {
    return (bodyBytes + kPage - 1) / kPage;
}

// How long after a change its tick of the clock surely has passed.
std::chrono::nanoseconds ChangeMargin(const FileIdentity& id) {
    // A file system that keeps whole seconds (or coarser) shows no nanoseconds.
    return id.CtimeNsec == 0 && id.MtimeNsec == 0 ? std::chrono::milliseconds(2500)
                                                  : std::chrono::milliseconds(50);
}

// Negative when the change time lies ahead of the clock. The nanosecond part alone may be negative
// too, and the sum is still right: from 9 s 900 ns to 10 s 100 ns is 1 s less 800 ns.
std::chrono::nanoseconds SinceChange(const FileIdentity& id) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec - id.CtimeSec) +
           std::chrono::nanoseconds(now.tv_nsec - id.CtimeNsec);
}

}  // namespace

// Takes regular files only, and leaves `out` as it was when it returns false. The ctime is kept
// beside the mtime because a program can set the mtime back after a write, but not the ctime.
bool IdentityOf(int fd, FileIdentity& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.Device = st.st_dev;
    out.Inode = st.st_ino;
    out.Size = static_cast<uint64_t>(st.st_size);
    out.MtimeSec = st.st_mtim.tv_sec;
    out.MtimeNsec = st.st_mtim.tv_nsec;
    out.CtimeSec = st.st_ctim.tv_sec;
    out.CtimeNsec = st.st_ctim.tv_nsec;
    return true;
}

// Within the margin another write could leave the same times on the file, so equal times would not
// yet prove equal bytes. A change time in the future counts as too recent.
bool ChangedTooRecently(const FileIdentity& id) {
    return SinceChange(id) < ChangeMargin(id);
}

// Sleeps for what is left of the margin: with 50 ms of margin and a change 20 ms ago, for 30 ms.
void WaitPastLastChange(const FileIdentity& id) {
    const std::chrono::nanoseconds left = ChangeMargin(id) - SinceChange(id);
    // A change time in the future (a clock set back) is waited for no longer
    // than the margin: past it, a new write moves the time on again.
    if (left > std::chrono::nanoseconds(0))
        std::this_thread::sleep_for(std::min(left, ChangeMargin(id)));
}

// Worked out once per process, so later changes to the environment have no effect. Empty when no
// cache folder is known, which callers must tell from a real folder.
std::string DefaultIndexDir() {
    static const std::string dir = [] {
        const std::string exeDir = ExecutableDir();
        if (KeepsFilesBeside(exeDir)) return exeDir + "/index";
        const std::string cache = UserCacheDir(EnvValue("XDG_CACHE_HOME"), EnvValue("HOME"));
        return cache.empty() ? cache : cache + "/index";
    }();
    return dir;
}

// Named by device and inode in hex, not by path, so that a log renamed in rotation keeps its
// index: device 0x803 and inode 0x1a2b give "/803-1a2b.idx". The longest name takes 38 characters,
// well within the buffer.
std::string IndexPathFor(const std::string& dir, const FileIdentity& id) {
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx.idx", static_cast<unsigned long long>(id.Device),
                  static_cast<unsigned long long>(id.Inode));
    return dir + name;
}

SpanIndex::~SpanIndex() {
    if (fd_ >= 0) ::close(fd_);
}

// `what` is set ahead of each group of checks to the answer an early return should give. The log's
// size and times are not compared here but only kept in log_; whether the log still has the
// indexed bytes is for HoldsBytes or the span sums to tell.
std::unique_ptr<SpanIndex> SpanIndex::Open(const std::string& path, const FileIdentity& log,
                                           unsigned spanShift, Found* found) {
    Found dummy;
    Found& what = found ? *found : dummy;
    what = Found::None;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<SpanIndex> index(new SpanIndex);
    // The index owns the descriptor from here on, so each return below closes it.
    index->fd_ = fd;
    what = Found::Damaged;
    struct stat st;
    Header h;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadHeader(fd, h)) return nullptr;
    what = Found::Other;
    if (h.Version != kVersion || h.SpanShift != spanShift || h.Device != log.Device ||
        h.Inode != log.Inode)
        return nullptr;
    what = Found::Damaged;
    // The sizes are worked out again from IndexedEnd and must match both the header and the real
    // file, before any of them is used to allocate or to seek. Refusing an IndexedEnd of 0 also
    // ensures at least one span, which HoldsBytes needs for its spans_ - 1.
    if (h.IndexedEnd > h.FileSize || h.IndexedEnd == 0 ||
        h.Spans != SpansFor(h.IndexedEnd, spanShift) || h.PathBytes > 4096 ||
        h.BodyBytes != BodyBytesFor(h.Spans, spanShift, h.PathBytes) ||
        static_cast<uint64_t>(st.st_size) != kBody + h.BodyBytes + PagesOf(h.BodyBytes) * 8)
        return nullptr;
    index->pageSums_.resize(PagesOf(h.BodyBytes));
    const size_t sumBytes = index->pageSums_.size() * 8;
    if (PreadRetrying(fd, reinterpret_cast<char*>(index->pageSums_.data()), sumBytes,
                      kBody + h.BodyBytes) != static_cast<ssize_t>(sumBytes) ||
        SpanChecksum(reinterpret_cast<const char*>(index->pageSums_.data()), sumBytes) !=
            h.PagesSum)
        return nullptr;
    index->indexedEnd_ = h.IndexedEnd;
    index->spans_ = h.Spans;
    index->log_ = {h.Device, h.Inode, h.FileSize, h.MtimeSec, h.MtimeNsec, h.CtimeSec, h.CtimeNsec};
    index->spanShift_ = spanShift;
    index->sigWords_ = SignatureWords(spanShift);
    index->bodyEnd_ = kBody + h.BodyBytes;
    what = Found::Usable;
    return index;
}

// A group holds 64 signatures turned on their side: row r is one word with bit r of all 64, span j
// of the group at bit j. A query thus tests 64 spans with one word per slot.
uint64_t SpanIndex::GroupOffset(uint64_t group) const {
    return kBody + group * 64 * sigWords_ * 8;
}

// The spans past the last whole group have their signatures stored plainly. `k` counts from the
// file's first span, not from the tail's: the groups before take just as many bytes as plain
// signatures would.
uint64_t SpanIndex::TailOffset(uint64_t k) const {
    return kBody + k * sigWords_ * 8;
}

// Gives one page of the body, its checksum verified, or null. The pointer is good only until the
// next call, as a single page is kept.
const char* SpanIndex::CheckedPage(uint64_t page) const {
    if (page == pageAt_) return page_.data();
    if (page >= pageSums_.size()) return nullptr;
    page_.resize(kPage);
    const uint64_t at = kBody + page * kPage;
    // The last page is summed at its true length, without padding, just as PagedWriter closes it.
    const size_t n = static_cast<size_t>(std::min(kPage, bodyEnd_ - at));
    if (PreadRetrying(fd_, page_.data(), n, at) != static_cast<ssize_t>(n) ||
        SpanChecksum(page_.data(), n) != pageSums_[page]) {
        // The buffer has been overwritten by now, so it must no longer pass for the page it held
        // before. damaged_ stays set, and later MayHold calls on this index rule out nothing.
        pageAt_ = UINT64_MAX;
        damaged_ = true;
        return nullptr;
    }
    pageAt_ = page;
    return page_.data();
}

// Copies across page borders: 200 bytes at 4000 into the body are 96 from page 0 and 104 from page
// 1. On false, `out` may already be filled in part.
bool SpanIndex::ReadChecked(uint64_t offset, size_t n, char* out) const {
    if (offset < kBody || offset + n > bodyEnd_) return false;
    while (n > 0) {
        const uint64_t page = (offset - kBody) / kPage;
        const size_t within = static_cast<size_t>((offset - kBody) % kPage);
        const size_t take = std::min(n, static_cast<size_t>(kPage) - within);
        const char* bytes = CheckedPage(page);
        if (!bytes) return false;
        std::memcpy(out, bytes + within, take);
        out += take;
        offset += take;
        n -= take;
    }
    return true;
}

// All ones on failure, so that an unreadable row or word rules out no span.
uint64_t SpanIndex::Word(uint64_t offset) const {
    uint64_t w;
    if (!ReadChecked(offset, 8, reinterpret_cast<char*>(&w))) return ~uint64_t{0};
    return w;
}

// Chains the pieces in order: the sum so far is multiplied before the new checksum is mixed in, so
// swapped pieces give another result. Starting from 0, the first piece gives its plain checksum.
// The multiplier is odd, so the step loses nothing of the earlier sum.
uint64_t AddToSpanSum(uint64_t sum, const char* p, size_t n) {
    return SpanChecksum(p, n) ^ (sum * 0x9E3779B185EBCA87ull);
}

// Cuts the range into pieces counted from `begin`, so the result depends on where ranges start; a
// stored sum only matches if it was made with the same cuts. On false, `sum` may have taken in
// some pieces already.
bool AddRangeToSpanSum(int logFd, uint64_t begin, uint64_t end, uint64_t& sum) {
    // Read, not mapped: a log cut short meanwhile ends a read, where it would
    // kill a process touching its mapping. The buffer stays with the thread,
    // so each check costs no fresh memory.
    thread_local const std::unique_ptr<char[]> buffer(new char[kSpanSumPiece]);  // read into
    for (uint64_t at = begin; at < end;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kSpanSumPiece, end - at));
        if (PreadRetrying(logFd, buffer.get(), want, at) != static_cast<ssize_t>(want))
            return false;
        sum = AddToSpanSum(sum, buffer.get(), want);
        at += want;
    }
    return true;
}

// The span's own bytes and the rest of its last line, from `end` to SignedEnd, are added as two
// ranges, so a new piece starts at `end`. Both count because the signature was made from both: a
// change in the overrun also makes it stale. When the last line ends right at `end`, the second
// range is empty and adds nothing.
bool SpanSumHolds(int logFd, uint64_t k, unsigned spanShift, uint64_t indexedEnd,
                  const SpanSum& sum) {
    const uint64_t begin = k << spanShift;
    const uint64_t end = std::min(indexedEnd, (k + 1) << spanShift);
    uint64_t h = 0;
    return begin < end && sum.SignedEnd >= end && AddRangeToSpanSum(logFd, begin, end, h) &&
           AddRangeToSpanSum(logFd, end, sum.SignedEnd, h) && h == sum.Sum;
}

bool SpanIndex::SpanSums(std::vector<SpanSum>& sums) const {
    sums.resize(spans_);
    return ReadChecked(SumsOffset(), spans_ * sizeof(SpanSum),
                       reinterpret_cast<char*>(sums.data()));
}

// Reads only the first and last spans of the log, which costs little however long it is; true says
// nothing of the spans between. With a single span the same one is checked twice.
bool SpanIndex::HoldsBytes(int logFd) const {
    SpanSum first, last;
    return ReadChecked(SumsOffset(), sizeof first, reinterpret_cast<char*>(&first)) &&
           ReadChecked(SumsOffset() + (spans_ - 1) * sizeof last, sizeof last,
                       reinterpret_cast<char*>(&last)) &&
           SpanSumHolds(logFd, 0, spanShift_, indexedEnd_, first) &&
           SpanSumHolds(logFd, spans_ - 1, spanShift_, indexedEnd_, last);
}

bool SpanIndex::Times(std::vector<SpanTimes>& times) const {
    times.resize(spans_);
    return ReadChecked(TimesOffset(), spans_ * sizeof(SpanTimes),
                       reinterpret_cast<char*>(times.data()));
}

// Starts with every span possible and only takes spans away, by times and then by terms. If the
// times can't be read, none are ruled out by them.
void SpanIndex::MayHold(const SpanQuery& query, std::vector<uint8_t>& mayHold) const {
    mayHold.assign(spans_, 1);
    if (query.UsesTimes()) {
        std::vector<SpanTimes> times;
        if (Times(times))
            for (uint64_t k = 0; k < spans_; ++k)
                mayHold[k] = query.MayHoldTimes(times[k]);
    }
    if (query.UsesTerms()) {
        const std::vector<uint32_t>& slots = query.Slots();
        const uint64_t groups = spans_ / 64;
        for (uint64_t g = 0; g < groups; ++g) {
            const uint64_t base = GroupOffset(g);
            // Bit j of the mask answers for span g * 64 + j. The query asks for rows by position
            // in `slots`, and slot 130 is the word 1040 bytes into the group.
            const uint64_t mask =
                query.MayHold([&](size_t i) { return Word(base + slots[i] * 8); });
            for (int j = 0; j < 64; ++j)
                mayHold[g * 64 + j] &= (mask >> j) & 1;
        }
        const uint64_t tail = spans_ - groups * 64;
        if (tail > 0) {
            // Builds the row that a group would have had stored, by picking one bit from each
            // plain signature: slot 130 is bit 2 of word 2. With 150 spans there are 2 groups, and
            // the tail is the 22 spans from 128 on.
            const uint64_t mask = query.MayHold([&](size_t i) {
                const uint32_t slot = slots[i];
                uint64_t row = 0;
                for (uint64_t j = 0; j < tail; ++j)
                    row |=
                        ((Word(TailOffset(groups * 64 + j) + (slot >> 6) * 8) >> (slot & 63)) & 1)
                        << j;
                return row;
            });
            for (uint64_t j = 0; j < tail; ++j)
                mayHold[groups * 64 + j] &= (mask >> j) & 1;
        }
    }
    // A damaged page answered "may" for what it held, but the pages that
    // passed their checks may belong to an index written over in part:
    // trust none of it.
    if (damaged_) mayHold.assign(spans_, 1);
}

bool SpanIndex::GroupRows(uint64_t group, std::vector<uint64_t>& rows) const {
    rows.resize(64 * sigWords_);
    return ReadChecked(GroupOffset(group), rows.size() * 8, reinterpret_cast<char*>(rows.data()));
}

// ORs the signature into `bits`, so a caller who wants it alone must zero them first, while
// several calls gather a union. On false, `bits` are unchanged.
bool SpanIndex::Signature(uint64_t k, uint64_t* bits) const {
    const uint64_t groups = spans_ / 64;
    if (k >= groups * 64) {
        std::vector<uint64_t> sig(sigWords_);
        if (!ReadChecked(TailOffset(k), sigWords_ * 8, reinterpret_cast<char*>(sig.data())))
            return false;
        for (size_t w = 0; w < sigWords_; ++w)
            bits[w] |= sig[w];
        return true;
    }
    std::vector<uint64_t> rows;
    if (!GroupRows(k / 64, rows)) return false;
    const unsigned j = k % 64;
    // Turns the group's column j back into a signature: for span 70, j is 6, and bit 6 of row 130
    // of group 1 becomes bit 2 of bits[2].
    for (size_t r = 0; r < rows.size(); ++r)
        bits[r >> 6] |= ((rows[r] >> j) & 1) << (r & 63);
    return true;
}

namespace {

// Writes the body through out, keeping a checksum of each page as it goes.
class PagedWriter {
  public:
    explicit PagedWriter(BufferedWriter& out) : out_(out) { page_.reserve(kPage); }
    void Put(const char* p, size_t n) {
        out_.Put({p, n});
        while (n > 0) {
            const size_t take = std::min(n, static_cast<size_t>(kPage) - page_.size());
            page_.insert(page_.end(), p, p + take);
            p += take;
            n -= take;
            if (page_.size() == kPage) Close();
        }
    }
    // The checksums of every page written, the last one closed.
    std::vector<uint64_t>& Sums() {
        if (!page_.empty()) Close();
        return sums_;
    }

  private:
    void Close() {
        sums_.push_back(SpanChecksum(page_.data(), page_.size()));
        page_.clear();
    }
    BufferedWriter& out_;
    std::vector<char> page_;
    std::vector<uint64_t> sums_;
};

}  // namespace

// Returns 0 or an errno: EINVAL when the counts of spans don't fit together, EBADMSG when the old
// index can't be read soundly. `fresh` must hold exactly the spans from `keep` up to indexedEnd.
int WriteSpanIndex(const std::string& path, const std::string& logPath, const FileIdentity& log,
                   unsigned spanShift, const SpanIndex* old, uint64_t keep,
                   const SignedSpans& fresh, uint64_t indexedEnd) {
    const size_t words = SignatureWords(spanShift);
    const uint64_t spans = keep + fresh.Signatures.size() / words;
    if (spans != SpansFor(indexedEnd, spanShift) || spans == 0 ||
        fresh.Times.size() != spans - keep || fresh.Sums.size() != spans - keep ||
        (keep > 0 && !(old && old->Spans() >= keep)))
        return EINVAL;
    std::vector<SpanTimes> times;
    std::vector<SpanSum> sums;
    if (keep > 0 && !(old->Times(times) && old->SpanSums(sums))) return EBADMSG;
    // Drops the old entries past `keep`, whose spans have been signed anew.
    times.resize(keep);
    times.insert(times.end(), fresh.Times.begin(), fresh.Times.end());
    sums.resize(keep);
    sums.insert(sums.end(), fresh.Sums.begin(), fresh.Sums.end());
    Header h{};
    std::memcpy(h.Magic, kMagic, sizeof kMagic);
    h.Version = kVersion;
    h.SpanShift = spanShift;
    h.Device = log.Device;
    h.Inode = log.Inode;
    h.FileSize = log.Size;
    h.MtimeSec = log.MtimeSec;
    h.MtimeNsec = log.MtimeNsec;
    h.CtimeSec = log.CtimeSec;
    h.CtimeNsec = log.CtimeNsec;
    h.IndexedEnd = indexedEnd;
    h.Spans = spans;
    char* absolute = ::realpath(logPath.c_str(), nullptr);
    // No path is stored when it can't be resolved or is longer than Open accepts. PruneIndexes
    // can't look for such a log and removes the index once it is a day old.
    const std::string where = absolute && std::strlen(absolute) <= 4096 ? absolute : "";
    std::free(absolute);
    h.PathBytes = where.size();
    h.BodyBytes = BodyBytesFor(spans, spanShift, h.PathBytes);

    const size_t dir = path.rfind('/');
    // A failure that left errno at 0 must not be returned as 0, which means success.
    if (dir != std::string::npos && !MakeFolders(path.substr(0, dir))) return errno ? errno : EIO;
    AtomicFile file;
    if (const int err = file.Create(path)) return err;
    BufferedWriter& out = file.Out();
    // The header's page is written last, once the page checksums are known.
    const std::vector<char> blank(kPage, 0);
    out.Put({blank.data(), blank.size()});
    PagedWriter body(out);
    std::vector<uint64_t> sig(words);
    bool readable = true;
    // For a kept span the pointer is to `sig`, which the next call overwrites. A failed read can't
    // be told by the pointer, so it is noted in `readable`; the read stands first in the && so
    // that it is made even after an earlier failure.
    auto signature = [&](uint64_t k) -> const uint64_t* {
        if (k >= keep) return fresh.Signatures.data() + (k - keep) * words;
        std::fill(sig.begin(), sig.end(), 0);
        readable = old->Signature(k, sig.data()) && readable;
        return sig.data();
    };
    const uint64_t groups = spans / 64;
    // Groups that are wholly kept. With keep 100 and 150 spans, group 0 is copied; group 1 is put
    // together from old spans 64 to 99 and fresh ones from 100, and spans 128 to 149 follow as the
    // tail.
    const uint64_t oldGroups = old ? std::min(keep, old->Spans()) / 64 : 0;
    std::vector<uint64_t> rows;
    for (uint64_t g = 0; g < groups; ++g) {
        if (g < oldGroups && (g + 1) * 64 <= keep) {
            // A whole group of the old index: its rows as they stand.
            if (!old->GroupRows(g, rows)) return EBADMSG;
            body.Put(reinterpret_cast<const char*>(rows.data()), rows.size() * 8);
            continue;
        }
        rows.assign(64 * words, 0);
        for (unsigned j = 0; j < 64; ++j) {
            const uint64_t* s = signature(g * 64 + j);
            for (size_t w = 0; w < words; ++w)
                for (uint64_t bitsLeft = s[w]; bitsLeft; bitsLeft &= bitsLeft - 1)
                    rows[w * 64 + __builtin_ctzll(bitsLeft)] |= uint64_t{1} << j;
        }
        body.Put(reinterpret_cast<const char*>(rows.data()), rows.size() * 8);
    }
    for (uint64_t k = groups * 64; k < spans; ++k)
        body.Put(reinterpret_cast<const char*>(signature(k)), words * 8);
    // Times, sums and path must come in this order: the reader's offsets and PruneIndexes, which
    // looks for the path at the body's very end, rely on it.
    body.Put(reinterpret_cast<const char*>(times.data()), spans * sizeof(SpanTimes));
    body.Put(reinterpret_cast<const char*>(sums.data()), spans * sizeof(SpanSum));
    body.Put(where.data(), where.size());
    if (!readable) return EBADMSG;  // the partial file goes with `file`
    const std::vector<uint64_t>& pageSums = body.Sums();
    // Put through `out`, not `body`, since the checksums are no part of the pages they cover.
    out.Put({reinterpret_cast<const char*>(pageSums.data()), pageSums.size() * 8});
    h.PagesSum = SpanChecksum(reinterpret_cast<const char*>(pageSums.data()), pageSums.size() * 8);
    h.HeaderSum = SumOfHeader(h);
    if (const int err = file.PutAt(0, {reinterpret_cast<const char*>(&h), sizeof h})) return err;
    return file.Commit();
}

// Replaces an earlier file set aside under that name. Renaming keeps the mtime, so the day that
// PruneIndexes waits runs from when the index was written.
void SetAsideIndex(const std::string& path) {
    ::rename(path.c_str(), (path + ".damaged").c_str());
}

namespace {

// Whether a file of this device and inode is at logPath, or beside it in its
// folder under another name (a rotated log).
bool LogRemains(const std::string& logPath, uint64_t device, uint64_t inode) {
    struct stat st;
    if (::stat(logPath.c_str(), &st) == 0)
        if (st.st_dev == device && st.st_ino == inode) return true;
    const size_t slash = logPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : logPath.substr(0, slash + 1);
    DIR* d = ::opendir(folder.c_str());
    // Only a folder that is surely gone means that the log is gone; one that can't be read for
    // now, for want of rights, say, must not cost the index.
    if (!d) return errno != ENOENT && errno != ENOTDIR;  // unknown: keep it
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        // The entry's inode number spares a stat for most names; the stat then confirms it with
        // the device, as inode numbers repeat between file systems.
        if (e->d_ino != inode) continue;
        if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && st.st_dev == device &&
            st.st_ino == inode) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool OlderThanADay(const struct stat& st) {
    return st.st_mtime + 86400 < ::time(nullptr);
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length is tested first, as s.size() - n would wrap round for a shorter string.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// Runs at most once a day for a folder, going by the mtime of the stamp file. The stamp is renewed
// before the work, so that programs started meanwhile don't prune as well. Opening an existing
// file leaves its mtime alone, hence the futimens.
void PruneIndexes(const std::string& dir) {
    const std::string stamp = dir + "/pruned";
    struct stat st;
    if (::stat(stamp.c_str(), &st) == 0 && st.st_mtime + 86400 > ::time(nullptr)) return;
    const int made = ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (made < 0) return;
    ::futimens(made, nullptr);
    ::close(made);
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* e = ::readdir(folder)) {
        const std::string name = e->d_name;
        const std::string path = dir + "/" + name;
        if (!EndsWith(name, ".idx")) {
            // A new index left half written when its program was killed, or
            // one set aside as damaged.
            const bool leftover =
                (name.rfind(".", 0) == 0 && name.find(".idx.") != std::string::npos) ||
                EndsWith(name, ".idx.damaged");
            // The age spares a file that another program may be writing at this moment.
            if (leftover && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                OlderThanADay(st))
                ::unlink(path.c_str());
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        Header h;
        std::string logPath;
        // The path's length is bounded before it sizes the string. Other versions fail here, since
        // their fields may lie elsewhere.
        bool known = ReadHeader(fd, h) && h.Version == kVersion && h.PathBytes > 0 &&
                     h.PathBytes <= 4096 && ::fstat(fd, &st) == 0;
        if (known) {
            logPath.resize(h.PathBytes);
            known =
                PreadRetrying(fd, logPath.data(), h.PathBytes, kBody + h.BodyBytes - h.PathBytes) ==
                static_cast<ssize_t>(h.PathBytes);
        }
        ::close(fd);
        if (!known) {
            // Of an older layout, or damaged: no run uses it any more.
            if (::lstat(path.c_str(), &st) == 0 && OlderThanADay(st)) ::unlink(path.c_str());
            continue;
        }
        // Age doesn't matter here: once its log is gone, even a new index goes.
        if (!LogRemains(logPath, h.Device, h.Inode)) ::unlink(path.c_str());
    }
    ::closedir(folder);
}

}  // namespace tallyrook
