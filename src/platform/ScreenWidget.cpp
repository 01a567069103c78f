#include "platform/ScreenWidget.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <utility>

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

Bitmap32 BackBufferOf(QWidget& window)
{
    if (!window.isWindow())
        return {};
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    auto* image = static_cast<QImage*>(device);
    // Bitmap32's rows are contiguous, and its alpha byte is ignored on the way to an opaque
    // window (X11's back buffers are premultiplied ARGB even for those, where Qt itself
    // copies RGB32 pixels in unchanged); a scaled or padded back buffer is not drawn on.
    const bool opaque = image->format() == QImage::Format_RGB32
                        || (image->format() == QImage::Format_ARGB32_Premultiplied
                            && !window.testAttribute(Qt::WA_TranslucentBackground));
    if (!opaque || image->devicePixelRatio() != 1.0 || image->size() != window.size()
        || image->bytesPerLine() != static_cast<qsizetype>(image->width()) * 4)
        return {};
    return Bitmap32::Over(reinterpret_cast<Color32*>(image->bits()), image->width(), image->height());
}

void FramePresenter::Present(const Bitmap32& frame, const Decoration& decorate)
{
    m_frame = &frame;
    m_decorate = &decorate;
    m_painted = false;
    // Paints and flushes before it returns, so nothing keeps the frame past this call.
    m_window.repaint();
    m_frame = nullptr;
    m_decorate = nullptr;
    // A hidden window paints nothing; its first paint then needs its usual picture.
    if (m_painted) {
        m_holding = true;
        m_heldSize = m_window.size();
    }
}

void FramePresenter::Present(Bitmap32& frame, const Decoration& decorate, const Composition& compose)
{
    m_compose = &compose;
    m_composeTarget = &frame;
    Present(frame, decorate);
    m_compose = nullptr;
    m_composeTarget = nullptr;
}

bool FramePresenter::Paint()
{
    if (!m_frame) {
        // Only the back buffer holds the last frame: a paint of the window into anything
        // else (a grab) paints the window's usual picture.
        if (!m_holding || m_window.size() != m_heldSize)
            return false;
        QBackingStore* store = m_window.backingStore();
        QPainter probe(&m_window);
        return store && probe.paintEngine() && probe.paintEngine()->paintDevice() == store->paintDevice();
    }
    const Size area{m_window.width(), m_window.height()};
    const bool decorated = m_decorate && *m_decorate;
    if (m_compose) {
        const Composition& compose = *std::exchange(m_compose, nullptr);
        Bitmap32 back = m_frame->GetSize() == area ? BackBufferOf(m_window) : Bitmap32{};
        if (!back.IsEmpty()) {
            // The back buffer is ready for drawing during the paint event (the server has
            // finished reading it); the repaint then sends it to the screen.
            compose(back);
            if (decorated)
                (*m_decorate)(back);
            m_painted = true;
            return true;
        }
        compose(*m_composeTarget);
    }
    // Drawn on in place only at the frame's own size: a stretched frame gets its overlays
    // before the stretch, as a frame shown the usual way.
    Bitmap32 back = decorated && m_frame->GetSize() == area ? BackBufferOf(m_window) : Bitmap32{};
    QPainter painter(&m_window);
    if (!decorated || !back.IsEmpty()) {
        PaintBitmap(painter, *m_frame, area);
        // The painter is done with the back buffer before anything else draws on it.
        painter.end();
        if (decorated)
            (*m_decorate)(back);
    } else {
        m_copy = *m_frame;
        (*m_decorate)(m_copy);
        PaintBitmap(painter, m_copy, area);
    }
    m_painted = true;
    return true;
}

void FramePresenter::Stop()
{
    m_holding = false;
    m_copy = Bitmap32{};
}

ScreenWidget::ScreenWidget(PaintSource source, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_source(std::move(source))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ScreenWidget::paintEvent(QPaintEvent*)
{
    if (m_presenter.Paint())
        return;
    const Bitmap32* source = m_source ? m_source() : nullptr;
    QPainter painter(this);
    if (source)
        PaintBitmap(painter, *source);
    else
        painter.fillRect(rect(), Qt::black);
}

}  // namespace lumivane
