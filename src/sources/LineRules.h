#pragma once
// How a log line is read, the same for the search and for the sample line
// that names the columns: a line ends at LF (a CR before it, and any lone CR,
// is dropped), a zero byte ends its text, at most kMaxLineLength bytes of it
// are taken, and a byte 1A ends the file.

#include <cstddef>
#include <string>

#include "sources/ByteSource.h"

namespace tallyrook {

inline constexpr size_t kMaxLineLength = 4096;
inline constexpr char kEndOfFileByte = 0x1A;

// Appends the text bytes of raw line data (without its LF) to `text`: CRs
// are dropped, a zero byte ends the text, and at most kMaxLineLength bytes are
// taken. Returns false once the text can take no more.
template <typename Out>
bool GatherLineText(const char* p, size_t n, Out& text) {
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r') continue;
        if (c == '\0' || text.size() >= kMaxLineLength) return false;
        text.push_back(c);
    }
    return text.size() < kMaxLineLength;
}

// Reads a source line by line under those rules, from its start.
class LineReader {
  public:
    explicit LineReader(ByteSource& source, size_t blockSize = 64 * 1024);

    enum class Result { Line, End, Failed };
    // The next line's text. A last line without LF is a line when it holds
    // any byte. Failed: a read error, Failure() telling why.
    Result Next(std::string& line);
    ReadFailure Failure() const { return failure_; }

  private:
    bool Fill();

    ByteSource& source_;
    std::string block_;
    size_t at_ = 0, filled_ = 0;
    uint64_t pos_ = 0;
    bool ended_ = false;  // the source's end or a byte 1A was met
    ReadFailure failure_;
};

}  // namespace tallyrook
