#include "engine/SpanIndex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/FileIO.h"
#include "base/ProgramFolder.h"
#include "engine/SpanSignature.h"

namespace tallyrook {
namespace {

constexpr char kMagic[8] = {'T', 'R', 'K', 'S', 'P', 'A', 'N', '1'};
constexpr uint32_t kVersion = 1;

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
    uint64_t Reserved[4];
};
static_assert(sizeof(Header) == 128);

uint64_t SumOfHeader(const Header& h) {
    return SpanChecksum(reinterpret_cast<const char*>(&h), offsetof(Header, HeaderSum));
}

size_t SignatureBytes(unsigned spanShift) {
    return SignatureWords(spanShift) * 8;
}

uint64_t SpansFor(uint64_t indexedEnd, unsigned spanShift) {
    return (indexedEnd + (uint64_t{1} << spanShift) - 1) >> spanShift;
}

uint64_t ExpectedSize(uint64_t spans, unsigned spanShift) {
    return sizeof(Header) + spans * SignatureBytes(spanShift);
}

const Header& HeaderOf(const unsigned char* map) {
    return *reinterpret_cast<const Header*>(map);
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

std::string DefaultIndexDir() {
    static const std::string dir = [] {
        const std::string exeDir = ExecutableDir();
        if (KeepsFilesBeside(exeDir)) return exeDir + "/index";
        const std::string cache = EnvValue("XDG_CACHE_HOME");
        if (IsSetPlace(cache)) return cache + "/tallyrook/index";
        const std::string home = EnvValue("HOME");
        if (IsSetPlace(home)) return home + "/.cache/tallyrook/index";
        return std::string();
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
    if (map_) ::munmap(const_cast<unsigned char*>(map_), mapSize_);
}

std::unique_ptr<SpanIndex> SpanIndex::Open(const std::string& path, const FileIdentity& log,
                                           unsigned spanShift) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    void* map = MAP_FAILED;
    size_t size = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) >= sizeof(Header)) {
        size = static_cast<size_t>(st.st_size);
        map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    std::unique_ptr<SpanIndex> index(new SpanIndex);
    index->map_ = static_cast<const unsigned char*>(map);
    index->mapSize_ = size;
    const Header& h = HeaderOf(index->map_);
    if (std::memcmp(h.Magic, kMagic, sizeof kMagic) != 0 || h.Version != kVersion ||
        h.HeaderSum != SumOfHeader(h) || h.SpanShift != spanShift || h.Device != log.Device ||
        h.Inode != log.Inode || h.IndexedEnd > h.FileSize || h.IndexedEnd == 0 ||
        h.Spans != SpansFor(h.IndexedEnd, spanShift) || size != ExpectedSize(h.Spans, spanShift))
        return nullptr;
    index->spanShift_ = spanShift;
    index->sigWords_ = SignatureWords(spanShift);
    return index;
}

uint64_t SpanIndex::IndexedEnd() const {
    return HeaderOf(map_).IndexedEnd;
}
uint64_t SpanIndex::Spans() const {
    return HeaderOf(map_).Spans;
}

const uint64_t* SpanIndex::GroupRows(uint64_t group) const {
    return reinterpret_cast<const uint64_t*>(map_ + sizeof(Header)) + group * 64 * sigWords_;
}

const uint64_t* SpanIndex::TailSignature(uint64_t k) const {
    return reinterpret_cast<const uint64_t*>(map_ + sizeof(Header)) + k * sigWords_;
}

bool SpanBytesChecksum(int logFd, uint64_t k, unsigned spanShift, uint64_t end, uint64_t& sum) {
    const uint64_t begin = k << spanShift;
    if (end <= begin) return false;
    const size_t n = static_cast<size_t>(std::min(end - begin, uint64_t{1} << spanShift));
    std::string bytes(n, '\0');
    if (PreadRetrying(logFd, bytes.data(), n, begin) != static_cast<ssize_t>(n)) return false;
    sum = SpanChecksum(bytes.data(), n);
    return true;
}

bool SpanIndex::StillHolds(int logFd, const FileIdentity& now) const {
    const Header& h = HeaderOf(map_);
    if (now.Device != h.Device || now.Inode != h.Inode) return false;
    if (now.Size < h.FileSize) return false;  // cut short: rewritten
    if (now.Size == h.FileSize && (now.MtimeSec != h.MtimeSec || now.MtimeNsec != h.MtimeNsec))
        return false;  // written over in place
    uint64_t first = 0, last = 0;
    return SpanBytesChecksum(logFd, 0, spanShift_, h.IndexedEnd, first) && first == h.FirstSum &&
           SpanBytesChecksum(logFd, h.Spans - 1, spanShift_, h.IndexedEnd, last) &&
           last == h.LastSum;
}

void SpanIndex::MayHold(const SpanQuery& query, std::vector<uint8_t>& mayHold) const {
    const uint64_t spans = Spans();
    mayHold.assign(spans, 1);
    if (!query.Useful()) return;
    const std::vector<uint32_t>& slots = query.Slots();
    const uint64_t groups = spans / 64;
    for (uint64_t g = 0; g < groups; ++g) {
        const uint64_t* rows = GroupRows(g);
        const uint64_t mask = query.MayHold([&](size_t i) { return rows[slots[i]]; });
        for (int j = 0; j < 64; ++j)
            mayHold[g * 64 + j] = (mask >> j) & 1;
    }
    const uint64_t tail = spans - groups * 64;
    if (tail == 0) return;
    const uint64_t mask = query.MayHold([&](size_t i) {
        const uint32_t slot = slots[i];
        uint64_t row = 0;
        for (uint64_t j = 0; j < tail; ++j)
            row |= ((TailSignature(groups * 64 + j)[slot >> 6] >> (slot & 63)) & 1) << j;
        return row;
    });
    for (uint64_t j = 0; j < tail; ++j)
        mayHold[groups * 64 + j] = (mask >> j) & 1;
}

void SpanIndex::Signature(uint64_t k, uint64_t* bits) const {
    const uint64_t groups = Spans() / 64;
    if (k >= groups * 64) {
        const uint64_t* sig = TailSignature(k);
        for (size_t w = 0; w < sigWords_; ++w)
            bits[w] |= sig[w];
        return;
    }
    const uint64_t* rows = GroupRows(k / 64);
    const unsigned j = k % 64;
    const size_t sigBits = sigWords_ * 64;
    for (size_t r = 0; r < sigBits; ++r)
        bits[r >> 6] |= ((rows[r] >> j) & 1) << (r & 63);
}

int WriteSpanIndex(const std::string& path, int logFd, const FileIdentity& log, unsigned spanShift,
                   const SpanIndex* old, uint64_t keep, const std::vector<uint64_t>& fresh,
                   uint64_t indexedEnd) {
    const size_t words = SignatureWords(spanShift);
    const uint64_t spans = keep + fresh.size() / words;
    if (spans != SpansFor(indexedEnd, spanShift) || spans == 0) return EINVAL;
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
    auto signature = [&](uint64_t k) -> const uint64_t* {
        if (k >= keep) return fresh.data() + (k - keep) * words;
        std::fill(sig.begin(), sig.end(), 0);
        old->Signature(k, sig.data());
        return sig.data();
    };
    const uint64_t groups = spans / 64;
    const uint64_t oldGroups = old ? std::min(keep, old->Spans()) / 64 : 0;
    std::vector<uint64_t> rows;
    for (uint64_t g = 0; g < groups; ++g) {
        if (g < oldGroups && (g + 1) * 64 <= keep) {
            // A whole group of the old index: its rows as they stand.
            out.Put({reinterpret_cast<const char*>(old->GroupRows(g)), 64 * words * 8});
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
    return file.Commit();
}

}  // namespace tallyrook
