#pragma once
// Shared pieces of the fuzz targets: a log file in memory that the engine can
// open by path, the plain reading of the line rules, and a report
// that prints both sides of a difference before stopping the fuzzer.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../core/LineRules.h"
#include "sources/Decompressor.h"

namespace tallyrook::fuzz {

// True when a log of these bytes is read decompressed (it starts as gzip or
// zstd data does): the compressed target's part, not a plain reader's.
inline bool ReadAsCompressed(std::string_view bytes) {
    return tallyrook::CompressionOf(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size()) != tallyrook::Compression::None;
}

// Prints the bytes with everything but plain ASCII escaped.
inline std::string Show(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\n*** DIFFERENCE: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                                                    \
    do {                                                                            \
        if (!(cond)) ::tallyrook::fuzz::Fail(std::string(#cond) + "\n" + (detail)); \
    } while (0)

// One file held in memory for the whole fuzzing session, reached by a path
// like any log file; each input replaces its content.
class MemoryFile {
  public:
    MemoryFile() {
        fd_ = ::memfd_create("tallyrook-fuzz.log", MFD_CLOEXEC);
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    void Set(std::string_view bytes) {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    }
    const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

using test::NaiveLines;
using test::RawLines;
using test::SplitLines;

}  // namespace tallyrook::fuzz
