#include "engine/Utf8Lines.h"

#include <cstring>

namespace tallyrook {

Utf8Lines::Utf8Lines(std::vector<CodePageId> filePages, CodePageId notUtf8)
    : filePages_(std::move(filePages)), notUtf8_(notUtf8) {
    for (size_t i = 0; i < filePages_.size(); ++i) {
        if (filePages_[i] != filePages_[0]) onePage_ = false;
        if (IsSingleByte(filePages_[i]) || i == 0) page_ = filePages_[i];
    }
    for (CodePageId page : kAllCodePages) {
        if (!IsSingleByte(page)) continue;
        Table& table = tables_[static_cast<size_t>(page)];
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

const Utf8Lines::Table* Utf8Lines::TableOf(CodePageId page) const {
    return IsSingleByte(page) ? &tables_[static_cast<size_t>(page)] : nullptr;
}

namespace {

// Writes bytes of a single-byte page as UTF-8 from `o` on; returns the end.
// Runs of ASCII, most of a log, are copied eight bytes at a time.
char* ToUtf8(const std::array<Utf8Lines::Utf8Of, 128>& table, const char* p, size_t n, char* o) {
    const char* const end = p + n;
    while (p < end) {
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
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
        const Utf8Lines::Utf8Of& u = table[b - 0x80];
        o[0] = u.Bytes[0];
        o[1] = u.Bytes[1];
        o[2] = u.Bytes[2];
        o += u.Size;
    }
    return o;
}

// Writes a line (with its line end) that is UTF-8 but for a sequence cut
// short at its end (a line cut to the length limit): the whole characters,
// then U+FFFD for the cut one. Returns the end, or null when the line is not
// of that kind.
char* CutUtf8Line(std::string_view line, char* o) {
    size_t body = line.size();
    if (body && line[body - 1] == '\n') --body;
    if (body && line[body - 1] == '\r') --body;
    if (!IsValidUtf8(line.substr(0, body), true)) return nullptr;
    size_t whole = body;
    while (whole > 0 && body - whole < 4 && !IsValidUtf8(line.substr(0, whole)))
        --whole;
    std::memcpy(o, line.data(), whole);
    o += whole;
    std::memcpy(o, "\xEF\xBF\xBD", 3);
    o += 3;
    std::memcpy(o, line.data() + body, line.size() - body);
    return o + (line.size() - body);
}

}  // namespace

void DropCutCharacters(ColumnNameArray& names) {
    for (ColumnName& name : names) {
        size_t n = strnlen(name.data(), name.size());
        // A name cut inside a character is UTF-8 up to the cut: shorten it
        // until it is UTF-8 throughout (at most three bytes go).
        if (!IsValidUtf8(std::string_view(name.data(), n), true)) continue;
        for (size_t k = 0; k < 3 && n > 0 && !IsValidUtf8(std::string_view(name.data(), n)); ++k)
            name[--n] = '\0';
    }
}

void Utf8Lines::Append(CodePageId page, std::string_view bytes, ByteBuffer& out) const {
    const Table* table = TableOf(page);
    if (!table) {
        out.Append(bytes.data(), bytes.size());
        return;
    }
    // Every byte of a single-byte page is at most three bytes of UTF-8.
    char* o = out.Reserve(bytes.size() * 3);
    out.Grow(static_cast<size_t>(ToUtf8(*table, bytes.data(), bytes.size(), o) - o));
}

const LineBatch& Utf8Lines::Convert(const LineBatch& batch, bool lineStarts) {
    const bool known = batch.File >= 0 && static_cast<size_t>(batch.File) < filePages_.size();
    CodePageId page = known ? filePages_[batch.File] : page_;
    // Lines told apart one by one: each is UTF-8 when its bytes are, else `page`.
    bool perLine = !known && !onePage_;
    if (!perLine && page == CodePageId::Utf8 && notUtf8_ != CodePageId::Utf8) {
        perLine = true;
        page = notUtf8_;
    }
    if (page == CodePageId::Utf8) return batch;
    if (perLine && IsValidUtf8(std::string_view(batch.Text, batch.Size))) return batch;
    text_.clear();
    // Every byte of a single-byte page is at most three bytes of UTF-8, and
    // so is the U+FFFD that stands for a cut sequence of one to three bytes.
    char* const start = text_.Reserve(batch.Size * 3 + 3);
    char* o = start;
    if (!lineStarts && !perLine) {
        // Printed at once: the text alone, in one pass.
        o = ToUtf8(*TableOf(page), batch.Text, batch.Size, o);
        text_.Grow(static_cast<size_t>(o - start));
        converted_ = LineBatch{text_.data(), text_.size(), nullptr, batch.Count, batch.File};
        return converted_;
    }
    const Table& table = *TableOf(page);
    starts_.resize(batch.Count);
    for (size_t i = 0; i < batch.Count; ++i) {
        const std::string_view line = batch.Line(i);
        starts_[i] = static_cast<uint32_t>(o - start);
        if (perLine && IsValidUtf8(line)) {
            std::memcpy(o, line.data(), line.size());
            o += line.size();
        } else if (char* cut = perLine ? CutUtf8Line(line, o) : nullptr) {
            o = cut;
        } else {
            o = ToUtf8(table, line.data(), line.size(), o);
        }
    }
    text_.Grow(static_cast<size_t>(o - start));
    converted_ = LineBatch{text_.data(), text_.size(), starts_.data(), starts_.size(), batch.File};
    return converted_;
}

}  // namespace tallyrook
