/*
 * Paints the two effect preview pictures in code, so no image files are needed. Each function
 * starts from a black canvas, paints from the farthest layer to the nearest and converts the
 * result to the program's bitmap type. The order of the fills matters, because later shapes cover
 * parts of earlier ones.
 */
#include "config/SamplePictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "platform/QtImage.h"

namespace lumivane {

namespace {

QImage NewSample()
{
    QImage image(kSampleWidth, kSampleHeight, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::black);
    return image;
}

// Returns a closed shape: a sine curve as its upper edge, filled down to the bottom of the
// picture. As y grows downwards, a larger base puts the hill lower; base 62 with amplitude 5 keeps
// the curve between y 57 and 67.
QPainterPath Hill(double base, double amplitude, double frequency, double phase)
{
    QPainterPath path;
    path.moveTo(0, kSampleHeight);
    for (int x = 0; x <= kSampleWidth; x += 3)
        path.lineTo(x, base + amplitude * std::sin(x * frequency + phase));
    path.lineTo(kSampleWidth, kSampleHeight);
    path.closeSubpath();
    return path;
}

}  // namespace

Bitmap32 PreviewSample1()
{
    QImage image = NewSample();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kSampleHeight);
    sky.setColorAt(0, QColor(58, 36, 110));
    sky.setColorAt(0.45, QColor(214, 92, 98));
    sky.setColorAt(0.75, QColor(252, 178, 92));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(78, 52, 22);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(0.45, QColor(255, 214, 120));
    // The last stop is fully transparent and its colour continues beyond the radius of 22, so
    // filling the whole picture leaves the sky outside the sun unchanged.
    sun.setColorAt(1, QColor(255, 180, 80, 0));
    painter.fillRect(image.rect(), sun);
    // The bases 62, 74 and 86 go from the far ridge to the near one, each darker and covering the
    // foot of the one before.
    painter.fillPath(Hill(62, 5, 0.06, 0.5), QColor(92, 44, 72));
    painter.fillPath(Hill(74, 4, 0.09, 2.0), QColor(52, 26, 52));
    painter.fillPath(Hill(86, 3, 0.12, 4.0), QColor(26, 14, 30));
    painter.end();
    return FromQImage(image);
}

Bitmap32 PreviewSample2()
{
    QImage image = NewSample();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 52);
    sky.setColorAt(0, QColor(40, 120, 220));
    sky.setColorAt(1, QColor(170, 214, 250));
    painter.fillRect(QRect(0, 0, kSampleWidth, 52), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(QRectF(14, 12, 26, 10));
    painter.drawEllipse(QRectF(26, 8, 22, 12));
    painter.drawEllipse(QRectF(78, 20, 24, 8));
    // The hill shape reaches the bottom edge; the lake painted next covers it from y 54 down,
    // leaving a strip of shore.
    painter.fillPath(Hill(50, 3, 0.08, 1.0), QColor(46, 120, 70));
    QLinearGradient lake(0, 52, 0, kSampleHeight);
    lake.setColorAt(0, QColor(30, 110, 170));
    lake.setColorAt(1, QColor(10, 50, 100));
    painter.fillRect(QRect(0, 54, kSampleWidth, kSampleHeight - 54), lake);
    // The boat: a white sail over a red hull, with its reflection.
    QPainterPath sail;
    sail.moveTo(58, 34);
    sail.lineTo(58, 64);
    sail.lineTo(76, 64);
    sail.closeSubpath();
    painter.fillPath(sail, QColor(250, 250, 245));
    QPainterPath hull;
    hull.moveTo(48, 66);
    hull.lineTo(82, 66);
    hull.lineTo(76, 72);
    hull.lineTo(54, 72);
    hull.closeSubpath();
    painter.fillPath(hull, QColor(200, 40, 40));
    // Brings back a pen, since the clouds switched it off and lines need one.
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    // Draws four ripples at y 78, 83, 88 and 93; y % 3 is 0, 2, 1, 0, which shifts them right by
    // 0, 18, 9 and 0.
    for (int y = 78; y < kSampleHeight; y += 5)
        painter.drawLine(QPointF(20 + (y % 3) * 9, y), QPointF(50 + (y % 3) * 9, y));
    painter.end();
    return FromQImage(image);
}

}  // namespace lumivane
