#pragma once
// The colour picker of the advanced settings: the named colours of the
// settings file, each shown as a swatch and its name, the desktop's colours
// in the desktop's current shades.

#include <QComboBox>

#include <cstdint>

namespace tallyrook::ui {

class ColorBox : public QComboBox {
    Q_OBJECT

  public:
    // The named colours but "none" and "default", in their table order.
    static constexpr int kChoiceCount = 50;

    explicit ColorBox(QWidget* parent = nullptr);

    // Selects the colour. A colour that is none of the choices (a settings
    // file edited by hand) gets an entry of its own after them, named as the
    // settings file writes it, so that the picker still holds it; picking
    // another colour keeps that entry until the next such colour replaces it.
    void setColor(uint32_t color);
    uint32_t color() const;

  signals:
    // The user picked a colour (not sent by setColor).
    void colorChosen(uint32_t color);

  protected:
    void changeEvent(QEvent* event) override;
    // The closed box may be narrower than a name: the name is shortened with
    // an ellipsis rather than cut.
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintSwatches();
};

}  // namespace tallyrook::ui
