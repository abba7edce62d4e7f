/*
 * Cuts a byte source into lines: Next searches the current block for LF and calls Fill once it is
 * used up, so a line may span blocks.
 */
#include "sources/LineRules.h"

#include <cstring>

namespace tallyrook {

LineReader::LineReader(ByteSource& source, size_t blockSize)
    : source_(source), block_(blockSize, '\0') {}

bool LineReader::Fill() {
    if (ended_) return false;
    const ssize_t got = source_.ReadNext(block_.data(), block_.size(), pos_);
    if (got < 0) {
        failure_ = source_.Failure();
        ended_ = true;
        return false;
    }
    at_ = 0;
    filled_ = static_cast<size_t>(got);
    // With 1A at index 5, filled_ becomes 5: those five bytes are still served, then reading ends.
    if (const void* stop = std::memchr(block_.data(), kEndOfFileByte, filled_)) {
        filled_ = static_cast<const char*>(stop) - block_.data();
        ended_ = true;
    }
    if (got == 0) ended_ = true;
    return filled_ > 0;
}

LineReader::Result LineReader::Next(std::string& line) {
    line.clear();
    bool any = false;  // some byte of this line was read, a CR included
    bool open = true;  // the text still takes bytes
    for (;;) {
        if (at_ == filled_ && !Fill()) {
            // A line cut short by a read error counts as Failed, even with bytes gathered.
            if (failure_) return Result::Failed;
            return any ? Result::Line : Result::End;
        }
        const char* p = block_.data() + at_;
        const size_t n = filled_ - at_;
        const void* nl = std::memchr(p, '\n', n);
        const size_t len = nl ? static_cast<const char*>(nl) - p : n;
        if (len) any = true;
        // Once the text is closed, the line's remaining bytes are still skipped up to LF, so they
        // cannot become the next line.
        if (open) open = GatherLineText(p, len, line);
        at_ += nl ? len + 1 : len;
        if (nl) return Result::Line;
    }
}

}  // namespace tallyrook
