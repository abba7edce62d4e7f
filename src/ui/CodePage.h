#pragma once
// Log bytes are decoded only for display. A code page turns a line's bytes
// into UTF-16 for painting and typed text back into bytes for the model.
// Decoding is total: a byte that is not part of a valid sequence becomes one
// U+FFFD, so byte columns and UTF-16 columns always map onto each other.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <string>
#include <string_view>

namespace tallyrook::ui {

class CodePage {
  public:
    enum class Kind { Utf8, Windows1251 };

    CodePage() = default;  // Windows-1251, the legacy default
    explicit CodePage(Kind kind) : kind_(kind) {}

    // UTF-8 when the sample is valid UTF-8, else the legacy code page.
    static CodePage ForSample(std::string_view sample, CodePage legacy);
    static CodePage ForSample(std::string_view sample) { return ForSample(sample, CodePage()); }
    static bool IsValidUtf8(std::string_view bytes);

    Kind kind() const { return kind_; }
    bool singleByte() const { return kind_ != Kind::Utf8; }
    QString name() const;

    QString decode(std::string_view bytes) const;
    // Appends the encoding of text to out; false (out unchanged) when some
    // character has no byte form in this code page.
    bool encode(QStringView text, std::string& out) const;

    // UTF-16 units that bytes decode to.
    size_t unitsIn(std::string_view bytes) const;
    // Byte offset in line of the given UTF-16 unit (clamped to the line; a
    // unit inside a surrogate pair rounds down to the pair).
    size_t byteOffset(std::string_view line, size_t unit) const;

    bool operator==(const CodePage&) const = default;

  private:
    Kind kind_ = Kind::Windows1251;
};

}  // namespace tallyrook::ui
