#pragma once
// Decoded and laid-out lines of a result view, made when a line is painted
// or hit and kept while it stays near the screen. Only lines that were asked
// for are ever decoded.

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "ui/CodePage.h"

namespace tallyrook::ui {

class LineLayouts {
  public:
    struct Entry {
        QString text;
        QTextLayout layout;
        qreal width = 0;
    };

    void setFont(const QFont& font, qreal tabStop);
    void setCodePage(const CodePage& codePage);
    const CodePage& codePage() const { return codePage_; }

    const Entry* find(size_t line) const;
    const Entry& make(size_t line, std::string_view bytes);

    void clear() { entries_.clear(); }
    void forget(size_t line) { entries_.erase(line); }  // that line has changed
    void forgetFrom(size_t line);                       // lines from line on have changed or moved
    // Drops lines far from [first, last] once many are kept.
    void trim(size_t first, size_t last);

  private:
    QFont font_;
    qreal tabStop_ = 80;
    CodePage codePage_;
    std::unordered_map<size_t, std::unique_ptr<Entry>> entries_;
};

}  // namespace tallyrook::ui
