/*
 * Refuses input that the code page cannot turn into bytes. The page is fetched through page_ at
 * each check, so a changed page counts from the next one. Depending on the rule, the whole text or
 * just its first character must be encodable.
 */
#include "ui/dialogs/EncodableValidator.h"

#include <string>

namespace tallyrook::ui {

EncodableValidator::EncodableValidator(Rule rule, std::function<CodePage()> page, QObject* parent)
    : QValidator(parent), rule_(rule), page_(std::move(page)) {}

QValidator::State EncodableValidator::validate(QString& input, int&) const {
    // Lets a field be cleared under both rules, although FirstByte itself refuses empty text.
    if (input.isEmpty()) return Acceptable;
    std::string bytes;
    if (rule_ == Rule::WholeText) return page_().encode(input, bytes) ? Acceptable : Invalid;
    char byte;
    return FirstByte(input, page_(), byte) ? Acceptable : Invalid;
}

bool EncodableValidator::FirstByte(const QString& text, const CodePage& page, char& byte) {
    if (text.isEmpty()) return false;
    // A character outside the first plane takes two UTF-16 units.
    const qsizetype units = text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1;
    std::string bytes;
    // The character must fit in one byte: in UTF-8 "a" passes, while "é" takes two bytes and
    // fails. byte is left untouched on failure.
    if (!page.encode(QStringView(text).first(units), bytes) || bytes.size() != 1) return false;
    byte = bytes[0];
    return true;
}

}  // namespace tallyrook::ui
