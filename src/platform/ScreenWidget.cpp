#include "platform/ScreenWidget.h"

#include "common/Draw.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <string>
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

// The toolkit answers an exposure of a window it has nothing new to paint for by sending
// its back buffer again, which does not hold the frames that went past it. While they show,
// an exposure makes the window paint instead (FramePresenter::Paint then shows the last
// frame again).
class RepaintOnExpose : public QObject {
public:
    RepaintOnExpose(QWidget& window, const bool& ownFrameShown) : m_window(window), m_ownFrameShown(ownFrameShown) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_ownFrameShown)
            m_window.update();
        return false;
    }

private:
    QWidget& m_window;
    const bool& m_ownFrameShown;
};

// Widgets inside the window (a toolbar) are drawn into its back buffer only: frames sent
// past it would cover them.
bool HasVisibleChildWidget(const QWidget& window)
{
    for (const QObject* child : window.children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && !widget->isWindow() && widget->isVisible())
            return true;
    }
    return false;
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
    const AreaDecoration everywhere = [&](Bitmap32& shown) {
        if (decorate)
            decorate(shown);
        return shown.BoundsRect();
    };
    if (PresentCopyDirectly(frame, everywhere, nullptr)) {
        // What the decoration covered is not known.
        m_decorated.reset();
        return;
    }
    m_decorated.reset();
    Show(frame, decorate, nullptr);
}

void FramePresenter::Present(const Bitmap32& frame, const AreaDecoration& decorate, const std::vector<Rect>& changed)
{
    if (PresentCopyDirectly(frame, decorate, &changed))
        return;
    std::optional<Rect> drawn;
    const Decoration recording = [&](Bitmap32& shown) {
        if (decorate)
            drawn = decorate(shown);
        else
            drawn = Rect{};
    };
    const QRect window = m_window.rect();
    const bool partial = m_holding && m_decorated && m_window.size() == m_heldSize &&
                         frame.GetSize() == Size{window.width(), window.height()};
    if (!partial) {
        Show(frame, recording, nullptr);
        m_decorated = drawn;
        return;
    }
    // The old decoration's place shows the frame again, and the decoration is drawn anew.
    std::vector<QRect> parts;
    const auto add = [&](const Rect& r) {
        const QRect part = QRect(r.Left, r.Top, r.Width(), r.Height()).intersected(window);
        if (!part.isEmpty())
            parts.push_back(part);
    };
    for (const Rect& r : changed)
        add(r);
    add(*m_decorated);
    if (parts.empty())
        return;
    Show(frame, recording, &parts);
    // A decoration that moved out of the parts painted (a new place for the clock) was drawn
    // on the back buffer but not sent: the whole frame goes again.
    if (m_painted && drawn && !drawn->IsEmpty()) {
        QRegion painted;
        for (const QRect& part : parts)
            painted += part;
        const QRect now(drawn->Left, drawn->Top, drawn->Width(), drawn->Height());
        if (!QRegion(now).subtracted(painted).isEmpty())
            Show(frame, recording, nullptr);
    }
    m_decorated = m_painted ? drawn : std::nullopt;
}

void FramePresenter::Show(const Bitmap32& frame, const Decoration& decorate, const std::vector<QRect>* parts)
{
    m_frame = &frame;
    m_decorate = &decorate;
    m_parts = parts;
    m_painted = false;
    // Paints and flushes before it returns, so nothing keeps the frame past this call.
    if (parts) {
        QRegion region;
        for (const QRect& part : *parts)
            region += part;
        m_window.repaint(region);
    } else {
        m_window.repaint();
    }
    m_frame = nullptr;
    m_decorate = nullptr;
    m_parts = nullptr;
    // A hidden window paints nothing; its first paint then needs its usual picture.
    m_holding = m_painted;
    if (m_painted) {
        m_heldSize = m_window.size();
        m_directShown = false;
    }
}

SharedMemoryOutput* FramePresenter::DirectOutputFor(const Bitmap32& frame)
{
    const Size area{m_window.width(), m_window.height()};
    if (m_directRefused || frame.GetSize() != area || !m_window.isWindow() || !m_window.isVisible()
        || HasVisibleChildWidget(m_window))
        return nullptr;
    if (!m_direct || m_direct->GetSize() != area) {
        m_direct.reset();
        m_directShown = false;
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            m_direct = SharedMemoryOutput::Open(SharedMemoryOutput::ToolkitDisplay(), m_window.winId(), area);
        if (!m_direct) {
            m_directRefused = true;
        } else if (!m_exposeWatch && m_window.windowHandle()) {
            m_exposeWatch = std::make_unique<RepaintOnExpose>(m_window, m_directShown);
            m_window.windowHandle()->installEventFilter(m_exposeWatch.get());
        }
    }
    if (m_direct && !m_directShown)
        SharedMemoryOutput::WaitForToolkitRequests();
    return m_direct.get();
}

bool FramePresenter::PutDirectly()
{
    for (const Rect& part : m_directParts) {
        if (!m_direct->Put(part)) {
            // The frame goes the toolkit's way, whole, and so do the ones after it.
            m_direct.reset();
            m_directRefused = true;
            m_directShown = false;
            return false;
        }
    }
    // The back buffer no longer holds what the window shows.
    m_directShown = true;
    m_holding = false;
    return true;
}

bool FramePresenter::PresentDirectly(const Bitmap32& frame, const Decoration& decorate, const Composition& compose)
{
    SharedMemoryOutput* output = DirectOutputFor(frame);
    if (!output)
        return false;
    Bitmap32& target = output->Target();
    compose(target);
    if (decorate)
        decorate(target);
    m_decorated.reset();
    m_directParts.assign(1, target.BoundsRect());
    return PutDirectly();
}

bool FramePresenter::PresentCopyDirectly(const Bitmap32& frame, const AreaDecoration& decorate,
                                         const std::vector<Rect>* changed)
{
    SharedMemoryOutput* output = DirectOutputFor(frame);
    if (!output)
        return false;
    // Only the parts that changed while the output still shows the frame before, and where
    // the decoration lay, which shows the frame again before the decoration is drawn anew.
    const bool partial = changed && m_directShown && m_decorated;
    Bitmap32& target = output->Target();
    std::vector<Rect>& parts = m_directParts;
    parts.clear();
    const auto add = [&](const Rect& r) {
        const Rect part = r.Intersected(target.BoundsRect());
        if (!part.IsEmpty())
            parts.push_back(part);
    };
    if (partial) {
        for (const Rect& r : *changed)
            add(r);
        add(*m_decorated);
    } else {
        add(target.BoundsRect());
    }
    if (parts.empty())
        return true;
    for (const Rect& part : parts)
        Draw(target, {part.Left, part.Top}, frame, part, DrawMode::Opaque);
    const Rect drawn = decorate ? decorate(target) : Rect{};
    if (partial)
        add(drawn);
    m_decorated = drawn;
    return PutDirectly();
}

void FramePresenter::Present(Bitmap32& frame, const Decoration& decorate, const Composition& compose)
{
    if (PresentDirectly(frame, decorate, compose))
        return;
    m_compose = &compose;
    m_composeTarget = &frame;
    Present(frame, decorate);
    m_compose = nullptr;
    m_composeTarget = nullptr;
}

bool FramePresenter::Paint()
{
    if (m_directShown && m_direct) {
        // What the back buffer sends next must not be overtaken by a frame of ours.
        m_direct->Finish();
        if (!m_frame && m_window.size() == QSize(m_direct->GetSize().Width, m_direct->GetSize().Height)) {
            // A paint between frames (an exposure): the window shows our last frame again.
            QPainter painter(&m_window);
            PaintBitmap(painter, m_direct->Shown());
            return true;
        }
    }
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
    if (m_parts && m_frame->GetSize() == area && (!decorated || !back.IsEmpty())) {
        // Only the parts that changed; the rest of the back buffer holds the frame already.
        const QImage image = Wrap(*m_frame);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& part : *m_parts)
            painter.drawImage(part.topLeft(), image, part);
        painter.end();
        if (decorated)
            (*m_decorate)(back);
    } else if (!decorated || !back.IsEmpty()) {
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
    m_direct.reset();
    m_directRefused = false;
    m_directShown = false;
    m_holding = false;
    m_decorated.reset();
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
