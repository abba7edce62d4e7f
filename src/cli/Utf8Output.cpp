#include "cli/Utf8Output.h"

namespace tallyrook::cli {

Utf8Output::Utf8Output(std::vector<CodePageId> filePages) : filePages_(std::move(filePages)) {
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

const Utf8Output::Table* Utf8Output::TableOf(CodePageId page) const {
    return IsSingleByte(page) ? &tables_[static_cast<size_t>(page)] : nullptr;
}

void Utf8Output::Append(CodePageId page, std::string_view bytes, ByteBuffer& out) const {
    const Table* table = TableOf(page);
    if (!table) {
        out.Append(bytes.data(), bytes.size());
        return;
    }
    // Every byte of a single-byte page is at most three bytes of UTF-8.
    char* o = out.Reserve(bytes.size() * 3);
    char* const start = o;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *o++ = c;
            continue;
        }
        const Utf8Of& u = (*table)[b - 0x80];
        o[0] = u.Bytes[0];
        o[1] = u.Bytes[1];
        o[2] = u.Bytes[2];
        o += u.Size;
    }
    out.Grow(static_cast<size_t>(o - start));
}

const LineBatch& Utf8Output::Convert(const LineBatch& batch) {
    text_.clear();
    starts_.clear();
    const bool known = batch.File >= 0 && static_cast<size_t>(batch.File) < filePages_.size();
    const CodePageId page = known ? filePages_[batch.File] : page_;
    const bool perLine = !known && !onePage_;
    for (size_t i = 0; i < batch.Count; ++i) {
        const size_t b = batch.Starts[i];
        const size_t e = i + 1 < batch.Count ? batch.Starts[i + 1] : batch.Size;
        const std::string_view line(batch.Text + b, e - b);
        starts_.push_back(static_cast<uint32_t>(text_.size()));
        Append(perLine && IsValidUtf8(line) ? CodePageId::Utf8 : page, line, text_);
    }
    converted_ =
        LineBatch{text_.data(), text_.size(), starts_.data(), starts_.size(), nullptr, batch.File};
    return converted_;
}

}  // namespace tallyrook::cli
