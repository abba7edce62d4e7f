// Damaged and odd gzip, zstd, bzip2, xz and lz4 data: a whole run over it
// never crashes or hangs, and the lines it keeps are those a separate decoder
// finds (zlib for gzip, libzstd's one-frame-at-a-time reading for zstd, and
// each other library's own reading of the whole data at once): all of them
// when both decode the data whole, the same first lines when either meets
// damage, which is then named as a read problem.
//
// The same file opened as one listed with no size (told compressed by
// reading its first bytes) gives the same bytes as the reference.
//
// Input: a knobs byte (bit 1 two threads; bits 2-3 block size; bit 0 zstd,
// then bit 4: the data begins with a skippable frame, whose magic ends in bits
// 4-7; else bits 4-5 pick gzip, bzip2, xz or lz4, and with lz4 bit 6: the
// data begins with a skippable frame (magic ending in 0 or F by bit 7), else
// bit 7: the legacy format; with xz bit 6: the .lzma format), then the file, whose first bytes are
// set to the kind's magic.

#include <bzlib.h>
#include <lz4.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../core/TestSupport.h"
#include "FuzzSupport.h"
#include "engine/SearchRun.h"
#include "sources/LogFile.h"
#include "sources/SampleLine.h"
#include "state/TabRun.h"

using namespace tallyrook;
using namespace tallyrook::fuzz;

namespace {

// Data that holds more than this is left alone once the reference has seen
// so (a small input may stand for a great deal of output): the fuzzer looks
// for damage, and big outputs only take time.
constexpr size_t kReferenceLimit = size_t{1} << 20;
// Likewise data whose dictionary or window takes more memory than this: the
// program reads such data (up to 2 GiB), but under the sanitizers every
// input that takes a gigabyte costs seconds, and the fuzzer would spend its
// time there instead of on damage. The refusal of larger dictionaries and
// windows has tests of its own.
constexpr uint64_t kReferenceMemory = uint64_t{128} << 20;

// Every gzip member in turn; zero bytes after a member are padding, anything
// else there is damage. False on damage or a cut.
bool ReferenceGunzip(const std::string& in, std::string& out, bool& tooBig) {
    size_t at = 0;
    std::vector<char> buf(1 << 16);
    while (at < in.size()) {
        if (in[at] == 0) {
            ++at;
            continue;
        }
        z_stream z{};
        if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + at));
        z.avail_in = static_cast<uInt>(in.size() - at);
        int r;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf.data());
            z.avail_out = static_cast<uInt>(buf.size());
            r = inflate(&z, Z_NO_FLUSH);
            out.append(buf.data(), buf.size() - z.avail_out);
            if (out.size() > kReferenceLimit) tooBig = true;
        } while (r == Z_OK && !tooBig);
        at = in.size() - z.avail_in;
        inflateEnd(&z);
        if (r != Z_STREAM_END) return false;
    }
    return true;
}

bool ReferenceUnzstd(const std::string& in, std::string& out, bool& tooBig) {
    ZSTD_DCtx* d = ZSTD_createDCtx();
    ZSTD_DCtx_setParameter(d, ZSTD_d_windowLogMax, 27);  // kReferenceMemory
    ZSTD_inBuffer ib{in.data(), in.size(), 0};
    std::vector<char> buf(1 << 16);
    size_t r = 1;
    bool ok = true;
    while (ok && !tooBig) {
        ZSTD_outBuffer ob{buf.data(), buf.size(), 0};
        r = ZSTD_decompressStream(d, &ob, &ib);
        out.append(buf.data(), ob.pos);
        if (out.size() > kReferenceLimit) tooBig = true;
        if (ZSTD_isError(r)) {
            ok = false;
            if (ZSTD_getErrorCode(r) == ZSTD_error_frameParameter_windowTooLarge) tooBig = true;
        }
        if (ib.pos == ib.size && ob.pos < ob.size) break;  // all input taken, all output out
    }
    ZSTD_freeDCtx(d);
    return ok && r == 0;
}

// Every bzip2 stream in turn, each one read to its end by the library.
bool ReferenceBunzip2(const std::string& in, std::string& out, bool& tooBig) {
    size_t at = 0;
    std::vector<char> buf(1 << 16);
    while (at < in.size()) {
        bz_stream z{};
        if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) return false;
        z.next_in = const_cast<char*>(in.data() + at);
        z.avail_in = static_cast<unsigned>(in.size() - at);
        int r;
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<unsigned>(buf.size());
            const unsigned before = z.avail_in;
            r = BZ2_bzDecompress(&z);
            out.append(buf.data(), buf.size() - z.avail_out);
            if (out.size() > kReferenceLimit) tooBig = true;
            // All input taken and no more coming out: cut.
            if (r == BZ_OK && z.avail_in == 0 && before == 0 && z.avail_out == buf.size())
                r = BZ_UNEXPECTED_EOF;
        } while (r == BZ_OK && !tooBig);
        at = in.size() - z.avail_in;
        BZ2_bzDecompressEnd(&z);
        if (r != BZ_STREAM_END) return false;
    }
    return true;
}

// liblzma's reading of joined xz streams (or of .lzma data, `alone`), told
// the whole input at once.
bool ReferenceUnxz(const std::string& in, std::string& out, bool& tooBig, bool alone) {
    lzma_stream z = LZMA_STREAM_INIT;
    if ((alone ? lzma_alone_decoder(&z, kReferenceMemory)
               : lzma_stream_decoder(&z, kReferenceMemory, LZMA_CONCATENATED)) != LZMA_OK)
        return false;
    z.next_in = reinterpret_cast<const uint8_t*>(in.data());
    z.avail_in = in.size();
    std::vector<uint8_t> buf(1 << 16);
    lzma_ret r;
    do {
        z.next_out = buf.data();
        z.avail_out = buf.size();
        r = lzma_code(&z, LZMA_FINISH);
        out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
        if (out.size() > kReferenceLimit) tooBig = true;
    } while (r == LZMA_OK && !tooBig);
    if (r == LZMA_MEMLIMIT_ERROR) tooBig = true;
    lzma_end(&z);
    return r == LZMA_STREAM_END;
}

// lz4frame's reading of every frame (skippable ones passed over by it).
bool ReferenceUnlz4(const std::string& in, std::string& out, bool& tooBig) {
    LZ4F_dctx* d = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&d, LZ4F_VERSION))) return false;
    std::vector<char> buf(1 << 16);
    size_t at = 0, r = 0;
    bool ok = true;
    while (ok && !tooBig) {
        size_t used = in.size() - at, made = buf.size();
        r = LZ4F_decompress(d, buf.data(), &made, in.data() + at, &used, nullptr);
        if (LZ4F_isError(r)) {
            ok = false;
            break;
        }
        at += used;
        out.append(buf.data(), made);
        if (out.size() > kReferenceLimit) tooBig = true;
        if (at == in.size() && made < buf.size()) break;  // all input taken, all output out
    }
    LZ4F_freeDecompressionContext(d);
    return ok && r == 0;
}

// Legacy lz4 data read whole from memory: after the magic, blocks of up to
// 8 MiB told by their sizes, a magic where a size would be starting a
// joined file; the data ends after a whole block.
bool ReferenceUnlz4Legacy(const std::string& in, std::string& out, bool& tooBig) {
    constexpr uint32_t kMagic = 0x184C2102;
    constexpr int kBlock = 8 << 20;
    std::vector<char> buf(kBlock);
    size_t at = 0;
    while (at < in.size() && !tooBig) {
        if (in.size() - at < 4) return false;
        uint32_t size;
        std::memcpy(&size, in.data() + at, 4);  // little-endian machines only
        at += 4;
        if (size == kMagic) continue;
        if (size == 0 || size > static_cast<uint32_t>(LZ4_compressBound(kBlock)) ||
            size > in.size() - at)
            return false;
        const int made =
            LZ4_decompress_safe(in.data() + at, buf.data(), static_cast<int>(size), kBlock);
        if (made < 0) return false;
        out.append(buf.data(), static_cast<size_t>(made));
        if (out.size() > kReferenceLimit) tooBig = true;
        at += size;
    }
    return true;
}

// Whether the data, read one byte at a time until its end or its damage,
// holds a byte 1A.
bool ReachesEndMark(const std::string& path) {
    OpenedLogFile opened = OpenLogFile(path, 0);
    if (!opened.Source) return false;
    uint64_t pos = 0;
    for (size_t n = 0; n <= kReferenceLimit; ++n) {
        char c = 0;
        if (opened.Source->ReadNext(&c, 1, pos) != 1) return false;
        if (c == '\x1A') return true;
    }
    return false;
}

std::vector<std::string> KeptLines(const std::string& decoded) {
    std::vector<std::string> kept;
    for (const std::string& l : NaiveLines(decoded))
        if (!l.empty()) kept.push_back(l);
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    static test::TempFolder tempDir;
    if (size < 1) return 0;
    const uint8_t knobs = data[0];
    enum Kind { Gzip, Bzip2, Xz, Lz4, Zstd, Lz4Legacy, Lzma };
    static const char* const kNames[] = {"gzip ", "bzip2 ",      "xz ",  "lz4 ",
                                         "zstd ", "legacy lz4 ", "lzma "};
    Kind kind = knobs & 1 ? Zstd : static_cast<Kind>((knobs >> 4) & 3);
    if (kind == Lz4 && (knobs & 0xC0) == 0x80) kind = Lz4Legacy;
    if (kind == Xz && (knobs & 0x40)) kind = Lzma;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool skippable = kind == Zstd ? (knobs & 0x10) != 0 : kind == Lz4 && (knobs & 0x40);
    const char skippableLow = kind == Zstd ? static_cast<char>(knobs >> 4) : (knobs >> 7) * 0xF;
    const std::string magic =
        skippable           ? std::string{static_cast<char>(0x50 | skippableLow), 0x2A, 0x4D, 0x18}
        : kind == Zstd      ? std::string("\x28\xB5\x2F\xFD", 4)
        : kind == Bzip2     ? std::string("BZh")  // and a block size digit (below)
        : kind == Xz        ? std::string("\xFD\x37\x7A\x58\x5A\x00", 6)
        : kind == Lz4       ? std::string("\x04\x22\x4D\x18", 4)
        : kind == Lz4Legacy ? std::string("\x02\x21\x4C\x18", 4)
        : kind == Lzma      ? std::string("\x5D\x00\x00", 3)
                            : std::string("\x1F\x8B");
    bytes.replace(0, std::min(bytes.size(), magic.size()), magic);
    // bzip2's block size digit, 1 to 9, taken from the input's byte: part of
    // the magic, without which the data is no bzip2 data but text.
    if (kind == Bzip2) {
        if (bytes.size() == 3) bytes += '9';
        bytes[3] = static_cast<char>('1' + static_cast<unsigned char>(bytes[3]) % 9);
    }
    file.Set(bytes);

    std::string decoded;
    bool tooBig = false;
    bool whole = false;
    switch (kind) {
        case Gzip:
            whole = ReferenceGunzip(bytes, decoded, tooBig);
            break;
        case Bzip2:
            whole = ReferenceBunzip2(bytes, decoded, tooBig);
            break;
        case Xz:
        case Lzma:
            whole = ReferenceUnxz(bytes, decoded, tooBig, kind == Lzma);
            break;
        case Lz4:
            whole = ReferenceUnlz4(bytes, decoded, tooBig);
            break;
        case Zstd:
            whole = ReferenceUnzstd(bytes, decoded, tooBig);
            break;
        case Lz4Legacy:
            whole = ReferenceUnlz4Legacy(bytes, decoded, tooBig);
            break;
    }

    if (tooBig) return 0;

    RunInput in;
    in.Files = {file.Path()};
    in.LastFileIndex = 0;
    in.Separator = '\0';
    in.TempDir = tempDir.Path();
    in.Threads = knobs & 2 ? 2 : 1;
    in.BlockSize = size_t{16} << (2 * ((knobs >> 2) & 3));
    in.ChunkSize = 64;  // the compressed file is looked into and read whole
    test::RecordingHost host;
    const RunOutcome got = RunOnTab(in, false, host);
    const std::vector<std::string> view = SplitLines(host.ViewText);

    const std::string where = kNames[kind] + Show(bytes) + "\ndecoded " +
                              Show(decoded.substr(0, 2000)) + (whole ? " (whole)" : " (damaged)");
    FUZZ_CHECK(tempDir.Names().empty(), where + "\na temporary file was left behind");
    // Read as a stream, a few bytes at a time: a decoder hands out what it
    // can before it meets damage, and small reads take the most.
    OpenedLogFile opened = OpenLogFile(file.Path(), 0);
    FUZZ_CHECK(opened.Source != nullptr, where);
    std::string streamed;
    char buf[16];
    uint64_t pos = 0;
    ssize_t n = 0;
    while (streamed.size() <= kReferenceLimit &&
           (n = opened.Source->ReadNext(buf, sizeof buf, pos)) > 0)
        streamed.append(buf, static_cast<size_t>(n));
    FUZZ_CHECK(n == 0 || !whole, where + "\nthe stream failed");
    if (whole) FUZZ_CHECK(streamed == decoded, where + "\nstreamed " + Show(streamed));
    // The same bytes as far as both decoders went.
    const size_t m = std::min(streamed.size(), decoded.size());
    FUZZ_CHECK(streamed.compare(0, m, decoded, 0, m) == 0, where + "\nstreamed " + Show(streamed));

    const std::vector<std::string> want = KeptLines(decoded);
    std::string named;
    for (const std::string& e : host.Errors)
        named += "\n  " + e;
    const std::string seen =
        where + "\nproblems named:" + named + "\nprinted " + Show(host.ViewText.substr(0, 500));
    if (whole) {
        FUZZ_CHECK(got.Completed && host.Errors.empty(), seen);
        FUZZ_CHECK(view == want, seen);
    } else {
        // The lines before the damage, as far as both decoders went.
        const size_t common = std::min(view.size(), want.size());
        for (size_t i = 0; i + 1 < common; ++i)
            FUZZ_CHECK(view[i] == want[i], seen + "\nline " + std::to_string(i) + " printed " +
                                               Show(view[i]) + ", the reference " + Show(want[i]));
        // The damage is named, once, with a decompressor's reason, unless a
        // byte 1A ended the file before it.
        FUZZ_CHECK(host.Errors.size() <= 1, seen);
        // How far a decoder gets before damage depends on the reads it is
        // asked for (a damaged block may hand out more to smaller reads), so
        // whether the scan met a byte 1A first is told by the most that comes
        // out: one byte a read.
        const bool ended = decoded.find('\x1A') != std::string::npos ||
                           streamed.find('\x1A') != std::string::npos ||
                           ReachesEndMark(file.Path());
        FUZZ_CHECK(host.Errors.size() == 1 || ended, seen);
        for (const std::string& e : host.Errors)
            FUZZ_CHECK(e.find("corrupt") != std::string::npos ||
                           e.find("unexpected end of") != std::string::npos ||
                           e.find("zstd data made with a dictionary") != std::string::npos ||
                           e.find("window is larger than 2 GiB") != std::string::npos ||
                           e.find("dictionary needs more than 2 GiB") != std::string::npos,
                       seen);
    }

    // The sample line that names the columns: read or named, never more.
    std::string sample;
    Problem problem;
    ReadSampleLine(file.Path(), 0, sample, problem);
    FUZZ_CHECK(sample.size() <= 4096, where);
    return 0;
}
