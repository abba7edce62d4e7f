/*
 * A combo box whose rows carry the stored colour value as item data, from which the swatch is
 * drawn and color() answers. The constructor fills the rows from the name table, and setColor
 * relies on there being kChoiceCount of them, since it keeps one extra row right behind. The
 * swatches are redrawn after a row is added and when the palette changes.
 */
#include "ui/dialogs/ColorBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

#include "config/ConfigValues.h"
#include "ui/common/VclColor.h"

namespace tallyrook::ui {

namespace {

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent) {
    for (const ColorName& entry : kColorNames)
        if (entry.Value != kClNone && entry.Value != kClDefault)
            addItem(Latin1(entry.Name), QVariant::fromValue(entry.Value));
    setIconSize(QSize(16, 12));
    PaintSwatches();
    setColor(kClBtnFace);
    // The box itself may be narrower than the names: the list shows them whole.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Room for the common names ("clBtnFace", "clWindow") in the closed box.
    setMinimumContentsLength(9);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    view()->setMinimumWidth(widest + iconSize().width() + 40);
    // activated comes from the user's choice and not from setCurrentIndex, which keeps setColor
    // silent. It also comes when the current entry is picked again.
    connect(this, &QComboBox::activated, this, [this](int) { emit colorChosen(color()); });
}

void ColorBox::setColor(uint32_t value) {
    int index = findData(QVariant::fromValue(value));
    if (index < 0) {
        // The extra row's place is index kChoiceCount. An earlier extra colour is removed first,
        // so the new one lands at that index.
        if (count() > kChoiceCount) removeItem(kChoiceCount);
        addItem(Latin1(ColorText(value)), QVariant::fromValue(value));
        index = kChoiceCount;
        PaintSwatches();
    }
    setCurrentIndex(index);
}

uint32_t ColorBox::color() const {
    return currentIndex() < 0 ? kClBtnFace : currentData().value<uint32_t>();
}

void ColorBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // The desktop's colours follow its palette.
    if (event->type() == QEvent::PaletteChange) PaintSwatches();
}

void ColorBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label draws the icon as well, so its width and a gap of 4 come off the room for the
    // name: a field of 80 pixels with a 16 pixel icon leaves 60.
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    option.currentText =
        option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, field.width() - icon);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ColorBox::PaintSwatches() {
    const QSize size = iconSize();
    for (int i = 0; i < count(); ++i) {
        QPixmap swatch(size);
        swatch.fill(ColorOf(itemData(i).value<uint32_t>(), palette()));
        QPainter painter(&swatch);
        painter.setPen(palette().color(QPalette::WindowText));
        // An outline drawn with this pen reaches one pixel beyond the given width and height, so a
        // 16 by 12 swatch asks for 15 by 11 to keep its right and bottom edges visible.
        painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
        painter.end();
        setItemIcon(i, QIcon(swatch));
    }
}

}  // namespace tallyrook::ui
