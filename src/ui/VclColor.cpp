#include "ui/VclColor.h"

namespace tallyrook::ui {

QColor ColorOf(uint32_t stored, const QPalette& palette) {
    if ((stored & 0xFF000000u) == 0xFF000000u) {
        switch (stored & 0xFFu) {
            case 5:  // window background
                return palette.color(QPalette::Base);
            case 8:  // window text
                return palette.color(QPalette::Text);
            case 13:  // highlight
                return palette.color(QPalette::Highlight);
            case 14:  // highlighted text
                return palette.color(QPalette::HighlightedText);
            case 16:  // button shadow
                return palette.color(QPalette::Dark);
            case 18:  // button text
                return palette.color(QPalette::ButtonText);
            case 20:  // button highlight
                return palette.color(QPalette::Light);
            case 24:  // tool tip background
                return palette.color(QPalette::ToolTipBase);
            default:  // button face and the rest of the desktop's colours
                return palette.color(QPalette::Button);
        }
    }
    return QColor(static_cast<int>(stored & 0xFF), static_cast<int>((stored >> 8) & 0xFF),
                  static_cast<int>((stored >> 16) & 0xFF));
}

}  // namespace tallyrook::ui
