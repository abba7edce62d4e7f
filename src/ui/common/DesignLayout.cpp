/*
 * Turns positions meant for a small design font into pixels for the font in use. The constructor
 * fixes the scale down, Needs can only raise the scale across, and neither falls below 1. The
 * position methods read the scales at the moment of the call, so a control placed before a later
 * Needs keeps its old geometry.
 */
#include "ui/common/DesignLayout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tallyrook::ui {

namespace {

constexpr double kDesignLineHeight = 13;

}  // namespace

DesignLayout::DesignLayout(const QFont& font)
    : down_(std::max(1.0, QFontMetrics(font).height() / kDesignLineHeight)) {}

void DesignLayout::Needs(const QWidget* widget, int designWidth) {
    if (designWidth > 0)
        across_ = std::max(across_, widget->sizeHint().width() / static_cast<double>(designWidth));
}

int DesignLayout::X(int design) const {
    return static_cast<int>(std::lround(design * across_));
}

int DesignLayout::Y(int design) const {
    return static_cast<int>(std::lround(design * down_));
}

QRect DesignLayout::Rect(int left, int top, int width, int height) const {
    // Edges are scaled rather than sizes, so that controls side by side at the
    // design size stay side by side without gaps or overlaps.
    const int x = X(left), y = Y(top);
    // At a scale across of 1.25, left 2 and width 2 give x = 3 and a right edge of 5, so a width
    // of 2. Scaling the width alone would give 3 and overlap a neighbour at design position 4,
    // which starts at 5.
    return QRect(x, y, X(left + width) - x, Y(top + height) - y);
}

QSize DesignLayout::Size(int width, int height) const {
    return QSize(X(width), Y(height));
}

void DesignLayout::Place(QWidget* widget, int left, int top, int width, int height) const {
    widget->setGeometry(Rect(left, top, width, height));
}

void DesignLayout::Place(QWidget* widget, int left, int top) const {
    widget->adjustSize();
    widget->move(X(left), Y(top));
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The area need not start at 0, 0 (a panel, a second screen), so its origin is added.
    window->move(area.x() + area.width() / 2 - window->width() / 2,
                 area.y() + area.height() / 2 - window->height() / 2);
}

}  // namespace tallyrook::ui
