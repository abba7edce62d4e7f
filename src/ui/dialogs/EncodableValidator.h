#pragma once
// Refuses typed text that the settings' code page has no bytes for, as the
// result views refuse it: such text could not be stored as typed.

#include <QValidator>

#include <functional>

#include "ui/common/CodePage.h"

namespace tallyrook::ui {

class EncodableValidator : public QValidator {
  public:
    enum class Rule {
        WholeText,          // every character has a byte form
        FirstCharacterByte  // the first character is one byte (the rest is not used)
    };

    // page: the code page in force when the text is checked.
    EncodableValidator(Rule rule, std::function<CodePage()> page, QObject* parent);

    State validate(QString& input, int& pos) const override;

    // The byte of the first character of text in page; false when the text is
    // empty or its first character is not one byte there.
    static bool FirstByte(const QString& text, const CodePage& page, char& byte);

  private:
    Rule rule_;
    std::function<CodePage()> page_;
};

}  // namespace tallyrook::ui
