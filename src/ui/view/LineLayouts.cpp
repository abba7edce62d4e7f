#include "ui/view/LineLayouts.h"

#include <QTextOption>

#include <algorithm>
#include <iterator>

namespace tallyrook::ui {

namespace {
constexpr size_t kKeep = 1024;     // entries kept before trimming
constexpr size_t kMargin = 256;    // lines kept on either side of the screen
constexpr size_t kMaxFields = 64;  // fields with elastic stops; further tabs use fixed ones

char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The first occurrence of term in text from `from` on, -1 if none; folded
// in A..Z only when caseSensitive is off, as the scan compares.
qsizetype IndexOf(const QString& text, const QString& term, qsizetype from, bool caseSensitive) {
    if (caseSensitive) return text.indexOf(term, from, Qt::CaseSensitive);
    const qsizetype last = text.size() - term.size();
    const char16_t first = FoldAscii(term.at(0).unicode());
    for (qsizetype i = from; i <= last; ++i) {
        if (FoldAscii(text.at(i).unicode()) != first) continue;
        qsizetype k = 1;
        while (k < term.size() &&
               FoldAscii(text.at(i + k).unicode()) == FoldAscii(term.at(k).unicode()))
            ++k;
        if (k == term.size()) return i;
    }
    return -1;
}

}  // namespace

void LineLayouts::setFont(const QFont& font, qreal gap) {
    font_ = font;
    metrics_ = std::make_unique<QFontMetricsF>(font);
    gap_ = gap;
    clear();
}

void LineLayouts::setCodePage(const CodePage& codePage) {
    codePage_ = codePage;
    clear();
}

void LineLayouts::setMarks(QStringList terms, bool caseSensitive, const QTextCharFormat& format) {
    terms.removeAll(QString());
    terms_ = std::move(terms);
    caseSensitive_ = caseSensitive;
    markFormat_ = format;
    entries_.clear();
}

void LineLayouts::clear() {
    entries_.clear();
    fieldWidths_.clear();
    tabs_.clear();
    ++generation_;
}

const LineLayouts::Entry* LineLayouts::find(size_t line) const {
    auto it = entries_.find(line);
    if (it == entries_.end() || it->second->generation != generation_) return nullptr;
    return it->second.get();
}

QList<qreal> LineLayouts::tabStops() const {
    QList<qreal> stops;
    for (const QTextOption::Tab& tab : tabs_)
        stops << tab.position;
    return stops;
}

// Measures the fields of text that end in a tab; true when one of them is
// wider than its stops allowed, and the stops have moved.
bool LineLayouts::widen(const QString& text) {
    if (!metrics_) metrics_ = std::make_unique<QFontMetricsF>(font_);
    bool widened = false;
    qsizetype start = 0;
    for (size_t field = 0; field < kMaxFields; ++field) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'), start);
        if (tab < 0) break;
        const qreal width =
            metrics_->horizontalAdvance(QStringView(text).mid(start, tab - start).toString()) +
            gap_;
        if (field >= fieldWidths_.size()) fieldWidths_.resize(field + 1, 0);
        if (width > fieldWidths_[field]) {
            fieldWidths_[field] = width;
            widened = true;
        }
        start = tab + 1;
    }
    if (!widened) return false;
    tabs_.clear();
    qreal x = 0;
    for (qreal width : fieldWidths_) {
        x += width;
        tabs_.append(QTextOption::Tab(x, QTextOption::LeftTab));
    }
    ++generation_;
    return true;
}

void LineLayouts::markTerms(Entry& entry) const {
    for (const QString& term : terms_) {
        for (qsizetype at = IndexOf(entry.text, term, 0, caseSensitive_); at >= 0;
             at = IndexOf(entry.text, term, at + term.size(), caseSensitive_)) {
            entry.marks.append({static_cast<int>(at), static_cast<int>(term.size()), markFormat_});
        }
    }
}

const LineLayouts::Entry& LineLayouts::make(size_t line, std::string_view bytes) {
    auto entry = std::make_unique<Entry>();
    entry->text = codePage_.decode(bytes);
    widen(entry->text);
    entry->generation = generation_;
    QTextLayout& layout = entry->layout;
    layout.setText(entry->text);
    layout.setFont(font_);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(gap_ * 4);  // past the elastic fields
    option.setTabs(tabs_);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    if (row.isValid()) {
        row.setLineWidth(1e7);
        row.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    entry->width = row.isValid() ? row.naturalTextWidth() : 0;
    if (!terms_.isEmpty()) markTerms(*entry);
    auto& slot = entries_[line];
    // A stale entry of this line may still be in a caller's hands: it goes
    // at the next trim or clear, not now.
    if (slot) stale_.push_back(std::move(slot));
    slot = std::move(entry);
    return *slot;
}

void LineLayouts::forgetFrom(size_t line) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it->first >= line ? entries_.erase(it) : std::next(it);
    }
}

void LineLayouts::trim(size_t first, size_t last) {
    stale_.clear();
    if (entries_.size() < kKeep) return;
    const size_t low = first > kMargin ? first - kMargin : 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const bool far = it->first < low || it->first > last + kMargin;
        it = far ? entries_.erase(it) : std::next(it);
    }
}

}  // namespace tallyrook::ui
