#pragma once
// Log bytes are decoded only for display. A code page turns a line's bytes
// into UTF-16 for painting and typed text back into bytes for the model. This
// is the Qt face of the core's tables (base/CodePages.h), which hold the rules:
// decoding is total, a byte that belongs to no valid sequence becomes one
// U+FFFD, so byte columns and UTF-16 columns always map onto each other.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/CodePages.h"

namespace tallyrook::ui {

class CodePage {
  public:
    using Kind = CodePageId;

    CodePage() = default;  // Windows-1251, the legacy default
    explicit CodePage(Kind kind) : kind_(kind) {}

    // UTF-8 when the sample is valid UTF-8, else the legacy code page.
    static CodePage ForSample(std::string_view sample, CodePage legacy) {
        return CodePage(CodePageForSample(sample, legacy.kind_));
    }
    static CodePage ForSample(std::string_view sample) { return ForSample(sample, CodePage()); }
    static bool IsValidUtf8(std::string_view bytes) { return tallyrook::IsValidUtf8(bytes); }

    Kind kind() const { return kind_; }
    QString name() const;

    QString decode(std::string_view bytes) const;
    // Appends the encoding of text to out; false (out unchanged) when some
    // character has no byte form in this code page.
    bool encode(QStringView text, std::string& out) const;

    // UTF-16 units that bytes decode to.
    size_t unitsIn(std::string_view bytes) const { return Utf16UnitsIn(kind_, bytes); }
    // Byte offset in line of the given UTF-16 unit (clamped to the line; a
    // unit inside a surrogate pair rounds down to the pair).
    size_t byteOffset(std::string_view line, size_t unit) const {
        return ByteOffsetOfUnit(kind_, line, unit);
    }

    bool operator==(const CodePage&) const = default;

  private:
    Kind kind_ = Kind::Windows1251;
};

}  // namespace tallyrook::ui
