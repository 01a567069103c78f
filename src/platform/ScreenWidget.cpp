#include "platform/ScreenWidget.h"

#include <QImage>
#include <QPainter>

namespace lumivane {

namespace {
// Rows are contiguous, so the stride is the width; RGB32 reads the same bytes as
// Bitmap32's 0xAARRGGBB and ignores the alpha byte.
QImage Wrap(const Bitmap32& bitmap)
{
    return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
}
}  // namespace

void PaintBitmap(QPainter& painter, const Bitmap32& bitmap)
{
    if (bitmap.IsEmpty())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, Wrap(bitmap));
}

void PaintBitmap(QPainter& painter, const Bitmap32& bitmap, Size area)
{
    if (bitmap.GetSize() == area) {
        PaintBitmap(painter, bitmap);
        return;
    }
    if (bitmap.IsEmpty())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, area.Width, area.Height), Wrap(bitmap));
}

ScreenWidget::ScreenWidget(PaintSource source, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_source(std::move(source))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ScreenWidget::paintEvent(QPaintEvent*)
{
    const Bitmap32* source = m_source ? m_source() : nullptr;
    QPainter painter(this);
    if (source)
        PaintBitmap(painter, *source);
    else
        painter.fillRect(rect(), Qt::black);
}

}  // namespace lumivane
