#include "engine/StretchReader.h"

#include <algorithm>
#include <cstring>

#include "engine/ChunkScanner.h"
#include "sources/LineRules.h"

namespace tallyrook {
namespace {

const char* FindByte(const char* p, char c, size_t n) {
    return static_cast<const char*>(std::memchr(p, c, n));
}

const char* FindLastNewline(const char* p, size_t n) {
    return static_cast<const char*>(memrchr(p, '\n', n));
}

}  // namespace

StretchReader::StretchReader(size_t blockSize)
    : blockSize_(std::max<size_t>(blockSize, 16)), buffer_(blockSize_ + kSlack) {}

void StretchReader::Start(ByteSource& source, uint64_t begin, uint64_t end, bool skipByteOrderMark,
                          bool scanFindsFileEnd, ChunkOutput& out) {
    source_ = &source;
    out_ = &out;
    end_ = end;
    fileSize_ = source.ListedSize();
    skipByteOrderMark_ = skipByteOrderMark;
    scanFindsFileEnd_ = scanFindsFileEnd;
    // Reading starts one byte early so that a line starting exactly at `begin` is seen as such.
    readPos_ = begin ? begin - 1 : 0;
    bufStart_ = readPos_;
    skipping_ = begin > 0;
    carry_ = 0;
    inLongLine_ = false;
    longLineDone_ = false;
}

StretchReader::Step StretchReader::Fill(std::atomic<uint64_t>* progress) {
    ChunkOutput& out = *out_;
    char* buf = buffer_.data();
    uint64_t at = readPos_;
    asked_ = blockSize_ - carry_;
    ssize_t n = source_->ReadNext(buf + carry_, asked_, at);
    if (n < 0) {
        out.Failure = source_->Failure();
        return Step::Failed;
    }
    got_ = static_cast<size_t>(n);
    eof_ = n == 0 || (got_ < asked_ && readPos_ + n >= fileSize_);
    readPos_ += n;
    out.ReadEnd = readPos_;
    out.BytesRead += n;
    // Stretches after this one start past the file's end now.
    if (eof_ && end_ != UINT64_MAX && readPos_ < end_) out.EndedEarly = true;
    if (progress) progress->fetch_add(n, std::memory_order_relaxed);
    endMark_ = false;
    if (const char* stop =
            n && !scanFindsFileEnd_ ? FindByte(buf + carry_, kEndOfFileByte, n) : nullptr) {
        // The file ends here. Whether that ends the file for the stretches
        // after this one depends on who owns the line holding the byte: a
        // line starting at or past `end` belongs to the next stretch,
        // which will see the byte itself.
        n = stop - (buf + carry_);
        eof_ = endMark_ = true;
        const char* nl = FindLastNewline(buf, stop - buf);
        out.FileEnded =
            nl ? bufStart_ + (nl - buf) + 1 < end_ : skipping_ || inLongLine_ || bufStart_ < end_;
    }
    dataLen_ = carry_ + n;
    start_ = 0;
    if (bufStart_ == 0 && !skipping_ && skipByteOrderMark_ && dataLen_ >= 3 &&
        std::memcmp(buf, "\xEF\xBB\xBF", 3) == 0)
        start_ = 3;

    if (skipping_) {
        const Step step = PassOverFirstLine();
        if (step != Step::Lines) return step;
    }
    if (inLongLine_) {
        const Step step = GatherLongLine();
        if (step != Step::Lines) return step;
    }

    const char* lastNl = FindLastNewline(buf + start_, dataLen_ - start_);
    regionEnd_ = lastNl ? lastNl - buf + 1 : start_;
    // The last line has no line end of its own. Past the size the file had
    // when listed, and not ended by a byte 1A, it is a line still being
    // written, and is left out.
    if (eof_ && regionEnd_ < dataLen_ &&
        (bufStart_ + dataLen_ <= fileSize_ || endMark_ ||
         (scanFindsFileEnd_ &&
          FindByte(buf + regionEnd_, kEndOfFileByte, dataLen_ - regionEnd_)))) {
        buf[dataLen_] = '\n';
        regionEnd_ = dataLen_ + 1;
    }
    return Step::Lines;
}

StretchReader::Step StretchReader::PassOverFirstLine() {
    const char* buf = buffer_.data();
    const char* nl = FindByte(buf, '\n', dataLen_);
    if (scanFindsFileEnd_ && FindByte(buf, kEndOfFileByte, nl ? nl - buf : dataLen_)) {
        out_->FileEnded = true;  // inside the line of the stretch before
        return Step::Done;
    }
    if (!nl) {
        if (eof_) return Step::Done;
        PassBlock();
        // No line starts inside this stretch: the rest of that long line is
        // the stretch before's to read, not every stretch's.
        return end_ != UINT64_MAX && bufStart_ >= end_ ? Step::Done : Step::More;
    }
    start_ = nl - buf + 1;
    skipping_ = false;
    return Step::Lines;
}

StretchReader::Step StretchReader::GatherLongLine() {
    const char* buf = buffer_.data();
    const char* nl = FindByte(buf + start_, '\n', dataLen_ - start_);
    size_t stop = nl ? nl - buf : dataLen_;
    const char* fileEnd =
        scanFindsFileEnd_ ? FindByte(buf + start_, kEndOfFileByte, stop - start_) : nullptr;
    if (fileEnd) stop = fileEnd - buf;
    if (!longLineFull_) longLineFull_ = !GatherLineText(buf + start_, stop - start_, longLine_);
    if (fileEnd) {
        FinishLongLine();
        out_->FileEnded = true;
        return Step::Done;
    }
    if (!nl && !eof_) {
        PassBlock();
        return Step::More;
    }
    if (!nl && !endMark_ && bufStart_ + dataLen_ > fileSize_)
        longLine_.clear();  // still being written
    FinishLongLine();
    start_ = nl ? stop + 1 : dataLen_;
    return Step::Lines;
}

StretchReader::Region StretchReader::Lines() const {
    const uint64_t limit =
        end_ == UINT64_MAX ? UINT64_MAX : (end_ > bufStart_ ? end_ - bufStart_ : 0);
    const size_t len = regionEnd_ - start_;
    const size_t startLimit =
        limit > start_ ? static_cast<size_t>(std::min<uint64_t>(limit - start_, len)) : 0;
    return {buffer_.data() + start_, len, startLimit};
}

bool StretchReader::Roll() {
    char* buf = buffer_.data();
    const size_t partial = dataLen_ - regionEnd_;
    // A line still without its end after half a block is gathered piecemeal.
    if (partial > blockSize_ / 2) {
        inLongLine_ = true;
        longLine_.clear();
        const char* fileEnd =
            scanFindsFileEnd_ ? FindByte(buf + regionEnd_, kEndOfFileByte, partial) : nullptr;
        longLineFull_ = !GatherLineText(
            buf + regionEnd_, fileEnd ? fileEnd - (buf + regionEnd_) : partial, longLine_);
        if (fileEnd) {
            FinishLongLine();
            out_->FileEnded = true;
            return false;
        }
        PassBlock();
        return true;
    }
    std::memmove(buf, buf + regionEnd_, partial);
    bufStart_ += regionEnd_;
    carry_ = partial;
    return true;
}

}  // namespace tallyrook
