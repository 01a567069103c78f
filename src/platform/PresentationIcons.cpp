/*
 * Draws the toolbar icons and the banner's close button as antialiased shapes on transparent
 * images. PresentationIcon asks DrawPresentationIcon for each size and state, and that one scales
 * its painter so that PaintIcon and IconShape work in grid units whatever the pixel size. Filled
 * shapes come from IconShape as one path, while the cross is stroked directly in PaintIcon.
 * CloseGlyph stands apart, with a 21-unit grid of its own.
 */
#include "platform/PresentationIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace lumivane {

namespace {

// Every shape is drawn on a 28-unit grid and scaled to the pixel size.
constexpr qreal kGrid = kPresentationIconSize;

// The tip sits at half height on the right or left edge: Triangle(8, 5, 23, 23, true) has it at
// (23, 14).
QPainterPath Triangle(qreal left, qreal top, qreal right, qreal bottom, bool pointsRight)
{
    QPainterPath path;
    const qreal middle = (top + bottom) / 2;
    if (pointsRight) {
        path.moveTo(left, top);
        path.lineTo(right, middle);
        path.lineTo(left, bottom);
    } else {
        path.moveTo(right, top);
        path.lineTo(left, middle);
        path.lineTo(right, bottom);
    }
    path.closeSubpath();
    return path;
}

QPainterPath IconShape(int index)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    switch (index) {
    case 0:  // Play: one triangle pointing right
        path.addPath(Triangle(8, 5, 23, 23, true));
        break;
    case 1:  // Pause: two bars
        path.addRoundedRect(QRectF(7, 6, 5, 16), 1, 1);
        path.addRoundedRect(QRectF(16, 6, 5, 16), 1, 1);
        break;
    case 2:  // Back: a bar and a triangle pointing left
        path.addRect(QRectF(6, 7, 3, 14));
        path.addPath(Triangle(9, 7, 22, 21, false));
        break;
    case 3:  // Next: a triangle pointing right and a bar
        path.addPath(Triangle(6, 7, 19, 21, true));
        path.addRect(QRectF(19, 7, 3, 14));
        break;
    // The path stays empty: PaintIcon strokes index 4 without coming here, so an index outside 0
    // to 4 draws nothing.
    default:  // Close: a cross
        break;
    }
    return path;
}

void PaintIcon(QPainter& painter, int index, bool enabled)
{
    const QColor ink = enabled ? QColor(0x20, 0x30, 0x48) : QColor(0xA0, 0xA0, 0xA0);
    painter.setRenderHint(QPainter::Antialiasing);
    if (index == 4) {
        QPen pen(enabled ? QColor(0xB0, 0x20, 0x20) : ink, 3.5, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(8, 8), QPointF(20, 20));
        painter.drawLine(QPointF(20, 8), QPointF(8, 20));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(IconShape(index));
}

}  // namespace

QImage DrawPresentationIcon(int index, int pixelSize, bool enabled)
{
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // kGrid is a qreal, so the division keeps fractions. At 56 pixels the factor is 2 and the grid
    // point (8, 5) lands on (16, 10).
    painter.scale(pixelSize / kGrid, pixelSize / kGrid);
    PaintIcon(painter, index, enabled);
    return image;
}

QIcon PresentationIcon(int index)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        const int pixels = kPresentationIconSize * scale;
        for (const bool enabled : {true, false}) {
            QPixmap pixmap = QPixmap::fromImage(DrawPresentationIcon(index, pixels, enabled));
            // Makes the 56-pixel picture count as 28 units at ratio 2; without it, it would pass
            // for a larger icon at ratio 1.
            pixmap.setDevicePixelRatio(scale);
            icon.addPixmap(pixmap, enabled ? QIcon::Normal : QIcon::Disabled);
        }
    }
    return icon;
}

QPixmap CloseGlyph(int size, qreal devicePixelRatio)
{
    // Rounded to whole pixels: size 21 at a ratio of 1.5 gives 31.5 and so 32. The scale below
    // starts from the rounded number, so the circle still fits the image.
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted to a pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixels / 21.0, pixels / 21.0);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1.2));
        painter.setBrush(QColor(0x30, 0x30, 0x30, 210));
        painter.drawEllipse(QRectF(1, 1, 19, 19));
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(7, 7), QPointF(14, 14));
        painter.drawLine(QPointF(14, 7), QPointF(7, 14));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace lumivane
