#pragma once

#include <QWidget>

#include "display/Screens.h"

class QPainter;

namespace lumivane {

// Paints a screen's bitmap 1:1 at (0,0) through a QImage that wraps the bitmap's memory
// (no copy). The alpha byte is ignored: screens are opaque.
void PaintBitmap(QPainter& painter, const Bitmap32& bitmap);

// The borderless form that covers one further monitor. It only shows what the screens give
// it for its index; it owns no picture of its own.
class TScreenForm final : public QWidget, public TScreenWindow {
    Q_OBJECT

public:
    // Sets the monitor's geometry, no border, no system background; the caller shows it.
    TScreenForm(TScreens& screens, const Rect& monitor, QWidget* parent = nullptr);

    Size ClientSize() const override { return {width(), height()}; }
    void InvalidateScreen() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TScreens& m_screens;
};

}  // namespace lumivane
