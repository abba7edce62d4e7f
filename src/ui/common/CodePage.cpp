/*
 * Carries strings between Qt's types and the core's code page functions: kind_ selects the page,
 * and the methods convert arguments and results around a single core call.
 */
#include "ui/common/CodePage.h"

namespace tallyrook::ui {

QString CodePage::name() const {
    const std::string_view n = CodePageName(kind_);
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

QString CodePage::decode(std::string_view bytes) const {
    // No page decodes to more UTF-16 units than it has bytes.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    const size_t units = DecodeUtf16(kind_, bytes, reinterpret_cast<char16_t*>(out.data()));
    // The buffer starts uninitialised and may be longer than the text, so everything past the
    // units the decoder reports is cut off.
    out.truncate(static_cast<qsizetype>(units));
    return out;
}

bool CodePage::encode(QStringView text, std::string& out) const {
    return EncodeUtf16(kind_, std::u16string_view(text.utf16(), static_cast<size_t>(text.size())),
                       out);
}

}  // namespace tallyrook::ui
