#pragma once
// Decoded and laid-out lines of a result view, made when a line is painted
// or hit and kept while it stays near the screen. Only lines that were asked
// for are ever decoded.
//
// Tab stops are elastic: each tab-separated field of the lines laid out so
// far has a width (its widest text and a gap), and every line gets the same
// stops, so a column starts at one x position in all of them. The widths
// only grow until the content or font changes; a line that widens one makes
// the lines laid out before it stale, and they are laid out again when next
// asked for.
//
// The search terms are marked in each line as it is laid out.

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/common/CodePage.h"

namespace tallyrook::ui {

class LineLayouts {
  public:
    struct Entry {
        QString text;
        QTextLayout layout;
        qreal width = 0;
        QList<QTextLayout::FormatRange> marks;  // the search terms in text
        unsigned generation = 0;
    };

    // gap: the space after the widest text of a field.
    void setFont(const QFont& font, qreal gap);
    void setCodePage(const CodePage& codePage);
    const CodePage& codePage() const { return codePage_; }
    // Terms to mark, as the request parser left them: with caseSensitive
    // off they are lower case in A..Z and the lines match them folded in
    // A..Z only.
    void setMarks(QStringList terms, bool caseSensitive, const QTextCharFormat& format);
    const QStringList& markedTerms() const { return terms_; }

    // A line laid out with the present tab stops, else null.
    const Entry* find(size_t line) const;
    const Entry& make(size_t line, std::string_view bytes);
    // Counts the widenings of the tab stops: a change means that lines laid
    // out before it are stale.
    unsigned generation() const { return generation_; }
    // x of the start of each field after the first, from the left edge.
    QList<qreal> tabStops() const;

    void clear();                                       // also forgets the field widths
    void forget(size_t line) { entries_.erase(line); }  // that line has changed
    void forgetFrom(size_t line);                       // lines from line on have changed or moved
    // Drops lines far from [first, last] once many are kept.
    void trim(size_t first, size_t last);

  private:
    bool widen(const QString& text);
    void markTerms(Entry& entry) const;

    QFont font_;
    std::unique_ptr<QFontMetricsF> metrics_;
    qreal gap_ = 8;
    CodePage codePage_;
    std::vector<qreal> fieldWidths_;
    QList<QTextOption::Tab> tabs_;
    unsigned generation_ = 1;
    QStringList terms_;
    bool caseSensitive_ = true;
    QTextCharFormat markFormat_;
    std::unordered_map<size_t, std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>> stale_;  // replaced since the last trim
};

}  // namespace tallyrook::ui
