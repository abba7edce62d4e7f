/*
 * Turns a line's bytes into text and a one-row layout, cached by line number. The lookup never
 * builds, while make always does and replaces what was kept. Text and width depend on code page,
 * font and tab stop, so changing any of them empties the cache.
 */
#include "ui/LineLayouts.h"

#include <QTextOption>

#include <iterator>

namespace tallyrook::ui {

namespace {
constexpr size_t kKeep = 1024;   // entries kept before trimming
constexpr size_t kMargin = 256;  // lines kept on either side of the screen
}  // namespace

void LineLayouts::setFont(const QFont& font, qreal tabStop) {
    font_ = font;
    tabStop_ = tabStop;
    clear();
}

void LineLayouts::setCodePage(const CodePage& codePage) {
    codePage_ = codePage;
    clear();
}

const LineLayouts::Entry* LineLayouts::find(size_t line) const {
    auto it = entries_.find(line);
    return it == entries_.end() ? nullptr : it->second.get();
}

const LineLayouts::Entry& LineLayouts::make(size_t line, std::string_view bytes) {
    auto entry = std::make_unique<Entry>();
    entry->text = codePage_.decode(bytes);
    QTextLayout& layout = entry->layout;
    layout.setText(entry->text);
    layout.setFont(font_);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop_);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    if (row.isValid()) {
        // With wrapping off, this huge width is only an upper limit; naturalTextWidth gives the
        // real extent.
        row.setLineWidth(1e7);
        row.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    entry->width = row.isValid() ? row.naturalTextWidth() : 0;
    // Entries are held by pointer, so a rehash doesn't move them, but remaking a line destroys its
    // old Entry.
    auto& slot = entries_[line];
    slot = std::move(entry);
    return *slot;
}

void LineLayouts::forgetFrom(size_t line) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it->first >= line ? entries_.erase(it) : std::next(it);
    }
}

void LineLayouts::trim(size_t first, size_t last) {
    if (entries_.size() < kKeep) return;
    // Line numbers are unsigned, so the subtraction stops at 0: first 100 gives 0, first 1000
    // gives 744.
    const size_t low = first > kMargin ? first - kMargin : 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const bool far = it->first < low || it->first > last + kMargin;
        it = far ? entries_.erase(it) : std::next(it);
    }
}

}  // namespace tallyrook::ui
