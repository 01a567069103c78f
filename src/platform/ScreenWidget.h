#pragma once

#include <QWidget>
#include <functional>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

class QPainter;

namespace lumivane {

// Paints a bitmap 1:1 at (0,0) through a QImage that wraps the bitmap's memory (no copy).
// The alpha byte is ignored: screens are opaque.
void PaintBitmap(QPainter& painter, const Bitmap32& bitmap);
// Paints a bitmap over (0,0, width, height), stretched smoothly when its size differs.
void PaintBitmap(QPainter& painter, const Bitmap32& bitmap, Size area);

// A borderless window that shows whatever bitmap its source returns, and black when the
// source returns nothing. It owns no picture of its own.
class ScreenWidget : public QWidget {
    Q_OBJECT

public:
    using PaintSource = std::function<const Bitmap32*()>;
    explicit ScreenWidget(PaintSource source, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintSource m_source;
};

}  // namespace lumivane
