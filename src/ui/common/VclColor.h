#pragma once
// Colours as the settings file stores them: 0x00BBGGRR for a plain colour,
// 0xFF0000nn for the desktop's colour number nn (button face, window, ...),
// which shows as the matching colour of the desktop's palette.

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace tallyrook::ui {

// The colour to paint. The desktop's colours come from palette; "none" and
// "default" (no colour of their own) paint as the window background.
QColor ColorOf(uint32_t stored, const QPalette& palette);

// Black or white, whichever reads better on background: text stays visible
// whatever background colour the settings choose.
QColor ReadableTextOn(const QColor& background);

// A line edit painted in background, its text in the readable colour.
void SetBoxColor(QPalette& palette, const QColor& background);

}  // namespace tallyrook::ui
