#pragma once
// Compressed fixtures made with the libraries themselves: gzip members, zstd
// frames, bzip2 and xz streams and lz4 frames of given bytes, and the frames
// the zstd tools add (skippable frames, frames with a big window).

#include <bzlib.h>
#include <lz4.h>
#include <lz4frame.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tallyrook::test {

// One gzip member holding `bytes`.
inline std::string Gzip(const std::string& bytes, int level = 6) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One zstd frame holding `bytes`, with its checksum.
inline std::string Zstd(const std::string& bytes, int level = 3) {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const size_t n = ZSTD_compress2(c, out.data(), out.size(), bytes.data(), bytes.size());
    ZSTD_freeCCtx(c);
    if (ZSTD_isError(n)) throw std::runtime_error("ZSTD_compress2");
    out.resize(n);
    return out;
}

// A zstd skippable frame (pzstd writes one before its frames): the magic
// 0x184D2A5n, the payload's size, the payload; all little-endian.
inline std::string ZstdSkippable(const std::string& payload, unsigned n = 0) {
    std::string out{static_cast<char>(0x50 | (n & 0x0F)), 0x2A, 0x4D, 0x18};
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((payload.size() >> (8 * i)) & 0xFF);
    return out + payload;
}

// One zstd frame that declares a window of 2^windowLog bytes whatever its
// size, as zstd --long=N does for a big input: compressed as a stream, so
// that neither the window is fitted to the content nor its size told. The
// frame header's window descriptor is the byte at 5.
inline std::string ZstdWithWindow(const std::string& bytes, int windowLog) {
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, windowLog);
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
    std::string out(ZSTD_compressBound(bytes.size()) + 64, '\0');
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    size_t r = ZSTD_compressStream2(c, &o, &in, ZSTD_e_continue);
    while (!ZSTD_isError(r) && (r = ZSTD_compressStream2(c, &o, &in, ZSTD_e_end)) > 0) {
    }
    ZSTD_freeCCtx(c);
    if (ZSTD_isError(r)) throw std::runtime_error("ZSTD_compressStream2");
    out.resize(o.pos);
    return out;
}

// One bzip2 stream holding `bytes`, in blocks of level x 100 kB.
inline std::string Bzip2(const std::string& bytes, int level = 9) {
    std::string out(bytes.size() + bytes.size() / 100 + 600, '\0');
    auto size = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(bytes.data()),
                                 static_cast<unsigned>(bytes.size()), level, 0, 0) != BZ_OK)
        throw std::runtime_error("BZ2_bzBuffToBuffCompress");
    out.resize(size);
    return out;
}

// One xz stream holding `bytes`, with a CRC64 check (as xz writes it).
inline std::string Xz(const std::string& bytes, uint32_t preset = 6) {
    std::string out(lzma_stream_buffer_bound(bytes.size()), '\0');
    size_t pos = 0;
    if (lzma_easy_buffer_encode(
            preset, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
            bytes.size(), reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK)
        throw std::runtime_error("lzma_easy_buffer_encode");
    out.resize(pos);
    return out;
}

// The same as .lzma data (xz --format=lzma): no check, its size unknown, an
// end marker after the data.
inline std::string Lzma(const std::string& bytes, uint32_t preset = 6) {
    lzma_options_lzma options;
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_lzma_preset(&options, preset) || lzma_alone_encoder(&z, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder");
    std::string out(lzma_stream_buffer_bound(bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<const uint8_t*>(bytes.data());
    z.avail_in = bytes.size();
    z.next_out = reinterpret_cast<uint8_t*>(out.data());
    z.avail_out = out.size();
    const lzma_ret r = lzma_code(&z, LZMA_FINISH);
    out.resize(out.size() - z.avail_out);
    lzma_end(&z);
    if (r != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
    return out;
}

// One lz4 frame holding `bytes`, with its content checksum; blocks of 64 KiB
// each referring to the ones before (`linked`) or not.
inline std::string Lz4(const std::string& bytes, bool linked = false) {
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.blockSizeID = LZ4F_max64KB;
    prefs.frameInfo.blockMode = linked ? LZ4F_blockLinked : LZ4F_blockIndependent;
    prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    std::string out(LZ4F_compressFrameBound(bytes.size(), &prefs), '\0');
    const size_t n = LZ4F_compressFrame(out.data(), out.size(), bytes.data(), bytes.size(), &prefs);
    if (LZ4F_isError(n)) throw std::runtime_error("LZ4F_compressFrame");
    out.resize(n);
    return out;
}

// lz4 data in the legacy format (lz4 -l): its magic, then each block of up
// to `block` bytes compressed alone, after its compressed size.
inline std::string Lz4Legacy(const std::string& bytes, size_t block = size_t{8} << 20) {
    std::string out("\x02\x21\x4C\x18", 4);
    for (size_t at = 0; at < bytes.size(); at += block) {
        const int size = static_cast<int>(std::min(block, bytes.size() - at));
        std::string compressed(static_cast<size_t>(LZ4_compressBound(size)), '\0');
        const int n = LZ4_compress_default(bytes.data() + at, compressed.data(), size,
                                           static_cast<int>(compressed.size()));
        if (n <= 0) throw std::runtime_error("LZ4_compress_default");
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF);
        out.append(compressed.data(), static_cast<size_t>(n));
    }
    return out;
}

}  // namespace tallyrook::test
