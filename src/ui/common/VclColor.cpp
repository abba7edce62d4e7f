#include "ui/common/VclColor.h"

#include <cmath>

#include "config/ConfigValues.h"

namespace tallyrook::ui {

namespace {

// The palette role that plays the part of desktop colour number n.
QColor SystemColor(uint32_t n, const QPalette& p) {
    switch (n) {
        case 0:  // scroll bar
            return p.color(QPalette::Midlight);
        case 1:  // desktop
            return p.color(QPalette::Dark);
        case 2:   // active caption
        case 13:  // highlight
        case 27:  // active caption gradient
        case 29:  // menu highlight
            return p.color(QPalette::Active, QPalette::Highlight);
        case 3:   // inactive caption
        case 28:  // inactive caption gradient
            return p.color(QPalette::Mid);
        case 4:   // menu
        case 30:  // menu bar
            return p.color(QPalette::Window);
        case 5:  // window background
            return p.color(QPalette::Base);
        case 6:   // window frame
        case 21:  // 3D dark shadow
            return p.color(QPalette::Shadow);
        case 7:  // menu text
            return p.color(QPalette::WindowText);
        case 8:  // window text
            return p.color(QPalette::Text);
        case 9:   // caption text
        case 14:  // highlighted text
            return p.color(QPalette::Active, QPalette::HighlightedText);
        case 12:  // application work space
            return p.color(QPalette::Mid);
        case 16:  // button shadow
            return p.color(QPalette::Dark);
        case 17:  // grey (disabled) text
            return p.color(QPalette::Disabled, QPalette::Text);
        case 18:  // button text
            return p.color(QPalette::ButtonText);
        case 19:  // inactive caption text
            return p.color(QPalette::Disabled, QPalette::WindowText);
        case 20:  // button highlight
            return p.color(QPalette::Light);
        case 22:  // 3D light
            return p.color(QPalette::Midlight);
        case 23:  // tool tip text
            return p.color(QPalette::ToolTipText);
        case 24:  // tool tip background
            return p.color(QPalette::ToolTipBase);
        case 26:  // hot-tracked item
            return p.color(QPalette::Link);
        default:  // button face, the borders and the rest
            return p.color(QPalette::Button);
    }
}

}  // namespace

QColor ColorOf(uint32_t stored, const QPalette& palette) {
    if ((stored & 0xFF000000u) == 0xFF000000u) return SystemColor(stored & 0xFFu, palette);
    if (stored == kClNone || stored == kClDefault) return palette.color(QPalette::Base);
    return QColor(static_cast<int>(stored & 0xFF), static_cast<int>((stored >> 8) & 0xFF),
                  static_cast<int>((stored >> 16) & 0xFF));
}

QColor ReadableTextOn(const QColor& background) {
    // Relative luminance (sRGB): the contrast with black is (L + 0.05) / 0.05
    // and with white 1.05 / (L + 0.05); they are equal at about 0.18.
    auto linear = [](qreal c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = background.toRgb();
    const qreal luminance =
        0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    return luminance > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

void SetBoxColor(QPalette& palette, const QColor& background) {
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, ReadableTextOn(background));
}

}  // namespace tallyrook::ui
