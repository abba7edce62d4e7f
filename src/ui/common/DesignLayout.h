#pragma once
// The dialogs place their controls at fixed positions, given in pixels for a
// small 8-point font. A desktop font that needs more room scales every
// position and size alike: across as far as the widest control needs, down by
// the font's line height, so that no text is cut and nothing overlaps.

#include <QRect>
#include <QSize>

class QFont;
class QWidget;

namespace tallyrook::ui {

class DesignLayout {
  public:
    // Scales down by the line height of font against the 13 pixels of the
    // design font; across not at all until Needs says otherwise.
    explicit DesignLayout(const QFont& font);

    // The widget's own size hint must fit designWidth: the scale across grows
    // to make room for it. Call before placing anything.
    void Needs(const QWidget* widget, int designWidth);

    int X(int design) const;
    int Y(int design) const;
    QRect Rect(int left, int top, int width, int height) const;
    QSize Size(int width, int height) const;

    // Places widget at the scaled rectangle.
    void Place(QWidget* widget, int left, int top, int width, int height) const;
    // Places a label (or another control that sizes itself) at the scaled
    // position, at its own size.
    void Place(QWidget* widget, int left, int top) const;

  private:
    double across_ = 1;
    double down_ = 1;
};

// Centres the window on the screen: left := half the screen's width minus
// half the window's width, top likewise, each half by integer division.
void CentreOnScreen(QWidget* window);

}  // namespace tallyrook::ui
