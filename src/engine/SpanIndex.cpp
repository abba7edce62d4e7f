#include "engine/SpanIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/FileIO.h"
#include "base/ProgramFolder.h"
#include "engine/SpanSignature.h"

namespace tallyrook {
namespace {

constexpr char kMagic[8] = {'T', 'R', 'K', 'S', 'P', 'A', 'N', '1'};
constexpr uint32_t kVersion = 3;  // 2: the spans' times; 3: grams of numbers

struct Header {
    char Magic[8];
    uint32_t Version;
    uint32_t SpanShift;
    uint64_t Device;
    uint64_t Inode;
    uint64_t FileSize;  // of the log when it was indexed
    int64_t MtimeSec;
    int64_t MtimeNsec;
    uint64_t IndexedEnd;
    uint64_t Spans;
    uint64_t FirstSum;   // of the first span's bytes
    uint64_t LastSum;    // of the last span's bytes
    uint64_t HeaderSum;  // of the bytes above
    uint64_t PathBytes;  // the log's absolute path, at the file's end (to prune by)
    uint64_t Reserved[3];
};
static_assert(sizeof(Header) == 128);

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

uint64_t SpansFor(uint64_t indexedEnd, unsigned spanShift) {
    return (indexedEnd + (uint64_t{1} << spanShift) - 1) >> spanShift;
}

uint64_t ExpectedSize(uint64_t spans, unsigned spanShift, uint64_t pathBytes) {
    return sizeof(Header) + spans * (SignatureBytes(spanShift) + sizeof(SpanTimes)) + pathBytes;
}

}  // namespace

bool IdentityOf(int fd, FileIdentity& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.Device = st.st_dev;
    out.Inode = st.st_ino;
    out.Size = static_cast<uint64_t>(st.st_size);
    out.MtimeSec = st.st_mtim.tv_sec;
    out.MtimeNsec = st.st_mtim.tv_nsec;
    return true;
}

bool SameOrGrown(const FileIdentity& then, const FileIdentity& now) {
    if (now.Device != then.Device || now.Inode != then.Inode) return false;
    return now.Size > then.Size || (now.Size == then.Size && now.MtimeSec == then.MtimeSec &&
                                    now.MtimeNsec == then.MtimeNsec);
}

std::string DefaultIndexDir() {
    static const std::string dir = [] {
        const std::string exeDir = ExecutableDir();
        if (KeepsFilesBeside(exeDir)) return exeDir + "/index";
        const std::string cache = UserCacheDir(EnvValue("XDG_CACHE_HOME"), EnvValue("HOME"));
        return cache.empty() ? cache : cache + "/index";
    }();
    return dir;
}

std::string IndexPathFor(const std::string& dir, const FileIdentity& id) {
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx.idx", static_cast<unsigned long long>(id.Device),
                  static_cast<unsigned long long>(id.Inode));
    return dir + name;
}

SpanIndex::~SpanIndex() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<SpanIndex> SpanIndex::Open(const std::string& path, const FileIdentity& log,
                                           unsigned spanShift) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<SpanIndex> index(new SpanIndex);
    index->fd_ = fd;
    struct stat st;
    Header h;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadHeader(fd, h)) return nullptr;
    if (h.Version != kVersion || h.SpanShift != spanShift || h.Device != log.Device ||
        h.Inode != log.Inode || h.IndexedEnd > h.FileSize || h.IndexedEnd == 0 ||
        h.Spans != SpansFor(h.IndexedEnd, spanShift) || h.PathBytes > 4096 ||
        static_cast<uint64_t>(st.st_size) != ExpectedSize(h.Spans, spanShift, h.PathBytes))
        return nullptr;
    index->indexedEnd_ = h.IndexedEnd;
    index->spans_ = h.Spans;
    index->log_ = {h.Device, h.Inode, h.FileSize, h.MtimeSec, h.MtimeNsec};
    index->firstSum_ = h.FirstSum;
    index->lastSum_ = h.LastSum;
    index->spanShift_ = spanShift;
    index->sigWords_ = SignatureWords(spanShift);
    return index;
}

uint64_t SpanIndex::GroupOffset(uint64_t group) const {
    return sizeof(Header) + group * 64 * sigWords_ * 8;
}

uint64_t SpanIndex::TailOffset(uint64_t k) const {
    return sizeof(Header) + k * sigWords_ * 8;
}

uint64_t SpanIndex::Word(uint64_t offset) const {
    uint64_t w;
    if (PreadRetrying(fd_, reinterpret_cast<char*>(&w), 8, offset) != 8) return ~uint64_t{0};
    return w;
}

bool SpanBytesChecksum(int logFd, uint64_t k, unsigned spanShift, uint64_t end, uint64_t& sum) {
    const uint64_t begin = k << spanShift;
    if (end <= begin) return false;
    const size_t n = static_cast<size_t>(std::min(end - begin, uint64_t{1} << spanShift));
    // Read, not mapped: a log cut short meanwhile ends a read, where it would
    // kill a process touching its mapping. The buffer stays with the thread,
    // so each check costs no fresh memory.
    constexpr size_t kPiece = size_t{256} << 10;
    thread_local const std::unique_ptr<char[]> buffer(new char[kPiece]);  // not zeroed: read into
    uint64_t h = 0;
    for (size_t done = 0; done < n;) {
        const size_t want = std::min(kPiece, n - done);
        if (PreadRetrying(logFd, buffer.get(), want, begin + done) != static_cast<ssize_t>(want))
            return false;
        h = SpanChecksum(buffer.get(), want) ^ (h * 0x9E3779B185EBCA87ull);
        done += want;
    }
    sum = h;
    return true;
}

bool SpanIndex::Fits(const FileIdentity& now) const {
    return SameOrGrown(log_, now);
}

bool SpanIndex::HoldsBytes(int logFd) const {
    uint64_t first = 0, last = 0;
    return SpanBytesChecksum(logFd, 0, spanShift_, indexedEnd_, first) && first == firstSum_ &&
           SpanBytesChecksum(logFd, spans_ - 1, spanShift_, indexedEnd_, last) && last == lastSum_;
}

bool SpanIndex::Times(std::vector<SpanTimes>& times) const {
    times.resize(spans_);
    const size_t bytes = spans_ * sizeof(SpanTimes);
    return PreadRetrying(fd_, reinterpret_cast<char*>(times.data()), bytes, TimesOffset()) ==
           static_cast<ssize_t>(bytes);
}

void SpanIndex::MayHold(const SpanQuery& query, std::vector<uint8_t>& mayHold) const {
    mayHold.assign(spans_, 1);
    if (query.UsesTimes()) {
        std::vector<SpanTimes> times;
        if (Times(times))
            for (uint64_t k = 0; k < spans_; ++k)
                mayHold[k] = query.MayHoldTimes(times[k]);
    }
    if (!query.UsesTerms()) return;
    const std::vector<uint32_t>& slots = query.Slots();
    const uint64_t groups = spans_ / 64;
    for (uint64_t g = 0; g < groups; ++g) {
        const uint64_t base = GroupOffset(g);
        const uint64_t mask = query.MayHold([&](size_t i) { return Word(base + slots[i] * 8); });
        for (int j = 0; j < 64; ++j)
            mayHold[g * 64 + j] &= (mask >> j) & 1;
    }
    const uint64_t tail = spans_ - groups * 64;
    if (tail == 0) return;
    const uint64_t mask = query.MayHold([&](size_t i) {
        const uint32_t slot = slots[i];
        uint64_t row = 0;
        for (uint64_t j = 0; j < tail; ++j)
            row |= ((Word(TailOffset(groups * 64 + j) + (slot >> 6) * 8) >> (slot & 63)) & 1) << j;
        return row;
    });
    for (uint64_t j = 0; j < tail; ++j)
        mayHold[groups * 64 + j] &= (mask >> j) & 1;
}

bool SpanIndex::GroupRows(uint64_t group, std::vector<uint64_t>& rows) const {
    rows.resize(64 * sigWords_);
    const size_t bytes = rows.size() * 8;
    return PreadRetrying(fd_, reinterpret_cast<char*>(rows.data()), bytes, GroupOffset(group)) ==
           static_cast<ssize_t>(bytes);
}

bool SpanIndex::Signature(uint64_t k, uint64_t* bits) const {
    const uint64_t groups = spans_ / 64;
    if (k >= groups * 64) {
        std::vector<uint64_t> sig(sigWords_);
        const size_t bytes = sigWords_ * 8;
        if (PreadRetrying(fd_, reinterpret_cast<char*>(sig.data()), bytes, TailOffset(k)) !=
            static_cast<ssize_t>(bytes))
            return false;
        for (size_t w = 0; w < sigWords_; ++w)
            bits[w] |= sig[w];
        return true;
    }
    std::vector<uint64_t> rows;
    if (!GroupRows(k / 64, rows)) return false;
    const unsigned j = k % 64;
    for (size_t r = 0; r < rows.size(); ++r)
        bits[r >> 6] |= ((rows[r] >> j) & 1) << (r & 63);
    return true;
}

int WriteSpanIndex(const std::string& path, const std::string& logPath, int logFd,
                   const FileIdentity& log, unsigned spanShift, const SpanIndex* old, uint64_t keep,
                   const SignedSpans& fresh, uint64_t indexedEnd) {
    const size_t words = SignatureWords(spanShift);
    const uint64_t spans = keep + fresh.Signatures.size() / words;
    if (spans != SpansFor(indexedEnd, spanShift) || spans == 0 ||
        fresh.Times.size() != spans - keep)
        return EINVAL;
    std::vector<SpanTimes> times;
    if (keep > 0 && !(old && old->Spans() >= keep && old->Times(times))) return EIO;
    times.resize(keep);
    times.insert(times.end(), fresh.Times.begin(), fresh.Times.end());
    Header h{};
    std::memcpy(h.Magic, kMagic, sizeof kMagic);
    h.Version = kVersion;
    h.SpanShift = spanShift;
    h.Device = log.Device;
    h.Inode = log.Inode;
    h.FileSize = log.Size;
    h.MtimeSec = log.MtimeSec;
    h.MtimeNsec = log.MtimeNsec;
    h.IndexedEnd = indexedEnd;
    h.Spans = spans;
    char* absolute = ::realpath(logPath.c_str(), nullptr);
    const std::string where = absolute && std::strlen(absolute) <= 4096 ? absolute : "";
    std::free(absolute);
    h.PathBytes = where.size();
    if (!SpanBytesChecksum(logFd, 0, spanShift, indexedEnd, h.FirstSum) ||
        !SpanBytesChecksum(logFd, spans - 1, spanShift, indexedEnd, h.LastSum))
        return errno ? errno : EIO;
    h.HeaderSum = SumOfHeader(h);

    const size_t dir = path.rfind('/');
    if (dir != std::string::npos && !MakeFolders(path.substr(0, dir))) return errno ? errno : EIO;
    AtomicFile file;
    if (const int err = file.Create(path)) return err;
    BufferedWriter& out = file.Out();
    out.Put({reinterpret_cast<const char*>(&h), sizeof h});
    std::vector<uint64_t> sig(words);
    bool readable = true;
    auto signature = [&](uint64_t k) -> const uint64_t* {
        if (k >= keep) return fresh.Signatures.data() + (k - keep) * words;
        std::fill(sig.begin(), sig.end(), 0);
        readable = old->Signature(k, sig.data()) && readable;
        return sig.data();
    };
    const uint64_t groups = spans / 64;
    const uint64_t oldGroups = old ? std::min(keep, old->Spans()) / 64 : 0;
    std::vector<uint64_t> rows;
    for (uint64_t g = 0; g < groups; ++g) {
        if (g < oldGroups && (g + 1) * 64 <= keep) {
            // A whole group of the old index: its rows as they stand.
            if (!old->GroupRows(g, rows)) return EIO;
            out.Put({reinterpret_cast<const char*>(rows.data()), rows.size() * 8});
            continue;
        }
        rows.assign(64 * words, 0);
        for (unsigned j = 0; j < 64; ++j) {
            const uint64_t* s = signature(g * 64 + j);
            for (size_t w = 0; w < words; ++w)
                for (uint64_t bitsLeft = s[w]; bitsLeft; bitsLeft &= bitsLeft - 1)
                    rows[w * 64 + __builtin_ctzll(bitsLeft)] |= uint64_t{1} << j;
        }
        out.Put({reinterpret_cast<const char*>(rows.data()), rows.size() * 8});
    }
    for (uint64_t k = groups * 64; k < spans; ++k)
        out.Put({reinterpret_cast<const char*>(signature(k)), words * 8});
    out.Put({reinterpret_cast<const char*>(times.data()), spans * sizeof(SpanTimes)});
    out.Put(where);
    if (!readable) return EIO;  // the partial file goes with `file`
    return file.Commit();
}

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
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".idx") != 0) {
            // A new index left half written when its program was killed.
            if (name.rfind(".", 0) == 0 && name.find(".idx.") != std::string::npos &&
                ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_mtime + 86400 < ::time(nullptr))
                ::unlink(path.c_str());
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        Header h;
        std::string logPath;
        bool known =
            ReadHeader(fd, h) && h.PathBytes > 0 && h.PathBytes <= 4096 && ::fstat(fd, &st) == 0;
        if (known) {
            logPath.resize(h.PathBytes);
            known = PreadRetrying(fd, logPath.data(), h.PathBytes,
                                  static_cast<uint64_t>(st.st_size) - h.PathBytes) ==
                    static_cast<ssize_t>(h.PathBytes);
        }
        ::close(fd);
        if (!known) continue;
        // The log is gone, or another file took its name: its index serves nobody.
        struct stat log;
        const bool gone = ::stat(logPath.c_str(), &log) != 0
                              ? errno == ENOENT || errno == ENOTDIR
                              : log.st_dev != h.Device || log.st_ino != h.Inode;
        if (gone) ::unlink(path.c_str());
    }
    ::closedir(folder);
}

}  // namespace tallyrook
