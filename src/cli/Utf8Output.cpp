/*
 * Converts log text to UTF-8, with one table per single-byte code page built in the constructor.
 * Convert turns a batch of lines, by the page of its file or, when the file is unknown and the
 * pages differ, line by line; Append turns a single piece. Text in a page without a table is
 * copied as it is. Convert reuses its buffers, so a batch it returns holds only until the next
 * call.
 */
#include "cli/Utf8Output.h"

#include <cstring>

namespace tallyrook::cli {

Utf8Output::Utf8Output(std::vector<CodePageId> filePages) : filePages_(std::move(filePages)) {
    for (size_t i = 0; i < filePages_.size(); ++i) {
        if (filePages_[i] != filePages_[0]) onePage_ = false;
        // page_ serves batches of unknown file. The last single-byte page wins, else the first
        // page stays: UTF-8, then a single-byte page, then UTF-8 gives the single-byte one.
        if (IsSingleByte(filePages_[i]) || i == 0) page_ = filePages_[i];
    }
    for (CodePageId page : kAllCodePages) {
        if (!IsSingleByte(page)) continue;
        Table& table = tables_[static_cast<size_t>(page)];
        // Only the upper half needs entries, as ASCII bytes are the same in UTF-8: byte 0xC0 is at
        // index 0x40.
        for (unsigned b = 0x80; b < 0x100; ++b) {
            std::string bytes;
            EncodeUtf32(CodePageId::Utf8,
                        std::u32string(1, SingleByteCodePoint(page, static_cast<unsigned char>(b))),
                        bytes);
            Utf8Of& entry = table[b - 0x80];
            entry.Size = static_cast<uint8_t>(bytes.size());
            for (size_t k = 0; k < bytes.size() && k < entry.Bytes.size(); ++k)
                entry.Bytes[k] = bytes[k];
        }
    }
}

// Null tells the callers to copy the bytes unchanged.
const Utf8Output::Table* Utf8Output::TableOf(CodePageId page) const {
    return IsSingleByte(page) ? &tables_[static_cast<size_t>(page)] : nullptr;
}

namespace {

// Writes bytes of a single-byte page as UTF-8 from `o` on; returns the end.
// Runs of ASCII, most of a log, are copied eight bytes at a time.
char* ToUtf8(const std::array<Utf8Output::Utf8Of, 128>& table, const char* p, size_t n, char* o) {
    const char* const end = p + n;
    while (p < end) {
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            // The mask holds the top bit of each of the eight bytes; zero means all are ASCII.
            // memcpy is used because p need not be aligned.
            if ((word & 0x8080808080808080ULL) == 0) {
                std::memcpy(o, p, 8);
                p += 8;
                o += 8;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(*p++);
        if (b < 0x80) {
            *o++ = static_cast<char>(b);
            continue;
        }
        const Utf8Output::Utf8Of& u = table[b - 0x80];
        // Three bytes are always written, but o moves on by Size, so the next character overwrites
        // the surplus. The output therefore needs room for three bytes per input byte, even where
        // the characters are shorter.
        o[0] = u.Bytes[0];
        o[1] = u.Bytes[1];
        o[2] = u.Bytes[2];
        o += u.Size;
    }
    return o;
}

}  // namespace

void Utf8Output::Append(CodePageId page, std::string_view bytes, ByteBuffer& out) const {
    const Table* table = TableOf(page);
    if (!table) {
        out.Append(bytes.data(), bytes.size());
        return;
    }
    // Every byte of a single-byte page is at most three bytes of UTF-8.
    char* o = out.Reserve(bytes.size() * 3);
    // Grow takes only what was written: 10 ASCII bytes reserve 30 and add 10.
    out.Grow(static_cast<size_t>(ToUtf8(*table, bytes.data(), bytes.size(), o) - o));
}

const LineBatch& Utf8Output::Convert(const LineBatch& batch, bool lineStarts) {
    text_.clear();
    const bool known = batch.File >= 0 && static_cast<size_t>(batch.File) < filePages_.size();
    const CodePageId page = known ? filePages_[batch.File] : page_;
    // With mixed pages and no known file, each line is tested: valid UTF-8 is copied, any other
    // line is read in page_.
    const bool perLine = !known && !onePage_;
    char* const start = text_.Reserve(batch.Size * 3);
    char* o = start;
    if (!lineStarts && !perLine) {
        // Printed at once: the text alone, in one pass.
        const Table* table = TableOf(page);
        if (table) {
            o = ToUtf8(*table, batch.Text, batch.Size, o);
        } else if (batch.Size > 0) {
            std::memcpy(o, batch.Text, batch.Size);
            o += batch.Size;
        }
        text_.Grow(static_cast<size_t>(o - start));
        converted_ = LineBatch{text_.data(), text_.size(), nullptr, batch.Count, batch.File};
        return converted_;
    }
    starts_.resize(batch.Count);
    for (size_t i = 0; i < batch.Count; ++i) {
        const size_t b = batch.Starts[i];
        // A line ends where the next starts, the last at Size: starts 0 and 5 with Size 9 give 0
        // to 5 and 5 to 9.
        const size_t e = i + 1 < batch.Count ? batch.Starts[i + 1] : batch.Size;
        const char* line = batch.Text + b;
        // Starts are counted anew because lines can grow: if one byte of a 5-byte first line
        // becomes two, the second starts at 6.
        starts_[i] = static_cast<uint32_t>(o - start);
        const Table* table =
            perLine && IsValidUtf8(std::string_view(line, e - b)) ? nullptr : TableOf(page);
        if (table) {
            o = ToUtf8(*table, line, e - b, o);
        } else {
            std::memcpy(o, line, e - b);
            o += e - b;
        }
    }
    text_.Grow(static_cast<size_t>(o - start));
    converted_ = LineBatch{text_.data(), text_.size(), starts_.data(), starts_.size(), batch.File};
    return converted_;
}

}  // namespace tallyrook::cli
