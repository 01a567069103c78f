#pragma once

#include <QWidget>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"
#include "platform/SharedMemoryOutput.h"

class QPainter;

namespace lumivane {

// Paints a bitmap 1:1 at (0,0) through a QImage that wraps the bitmap's memory (no copy).
// The alpha byte is ignored: screens are opaque.
void PaintBitmap(QPainter& painter, const Bitmap32& bitmap);
// Paints a bitmap over (0,0, width, height), stretched smoothly when its size differs.
void PaintBitmap(QPainter& painter, const Bitmap32& bitmap, Size area);

// The window's back buffer (Qt's backing store: shared memory under X11) as a picture to
// draw on in place, during the window's paint event. Empty when the back buffer is not a
// plain 32-bit image of exactly the window's size.
Bitmap32 BackBufferOf(QWidget& window);

// Shows a stream of frames (a transition's) in a window with one copy each. On X11 the
// frame goes into shared memory of the presenter's own (SharedMemoryOutput), what lies over
// it (the overlays) is drawn there, and that goes to the window past the toolkit; after the
// first frame only what changed and the overlays' places are copied and sent. Elsewhere,
// and while a widget shows inside the window, the frame is painted straight into the
// window's back buffer, the overlays are drawn on the back buffer itself, and the back
// buffer goes to the screen. The frame's owner may change the frame as soon as Present
// returns. Between frames the window's paints show the last frame again without the frame.
// Where the back buffer cannot be drawn on in place, the frame is copied into a picture of
// the presenter's own, drawn on there, and painted from it.
class FramePresenter {
public:
    using Decoration = std::function<void(Bitmap32& frame)>;
    // Writes every pixel of a whole frame into its target.
    using Composition = std::function<void(Bitmap32& target)>;
    // A decoration that returns the bounding box of what it drew (empty for nothing).
    using AreaDecoration = std::function<Rect(Bitmap32& frame)>;

    explicit FramePresenter(QWidget& window) : m_window(window) {}
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Paints frame with decorate's drawing over it and shows it before returning.
    void Present(const Bitmap32& frame, const Decoration& decorate);
    // The same for a frame that compose writes whole: it is composed straight into shared
    // memory that goes to the X server (SharedMemoryOutput), or else into the back buffer
    // (no copy at all either way), or into frame when neither can take it and then painted
    // from there.
    void Present(Bitmap32& frame, const Decoration& decorate, const Composition& compose);
    // The same for a frame of which only `changed` may differ from the frame presented
    // before: while the back buffer still holds that one, only the changed parts and those
    // the decoration covers (before and now) are painted and sent to the screen.
    void Present(const Bitmap32& frame, const AreaDecoration& decorate, const std::vector<Rect>& changed);
    // For the window's paint event, first: true when it painted (a frame being presented)
    // or when the back buffer already shows the last frame presented; false when the
    // window paints its usual picture.
    bool Paint();
    // The window paints its usual picture again from its next paint on.
    void Stop();
    // Since the last Stop, frames were presented.
    bool Presenting() const { return m_holding || m_directShown; }

private:
    // One repaint of the frame: the whole window, or only `parts` of it.
    void Show(const Bitmap32& frame, const Decoration& decorate, const std::vector<QRect>* parts);
    // Frames through the output of our own (SharedMemoryOutput); false when they cannot go
    // that way. A composed one, and one copied from `frame`: whole, or only where it changed
    // (`changed`) and where the decoration lies.
    bool PresentDirectly(const Bitmap32& frame, const Decoration& decorate, const Composition& compose);
    bool PresentCopyDirectly(const Bitmap32& frame, const AreaDecoration& decorate, const std::vector<Rect>* changed);
    SharedMemoryOutput* DirectOutputFor(const Bitmap32& frame);
    // Puts m_directParts of the output's picture.
    bool PutDirectly();

    QWidget& m_window;
    const Bitmap32* m_frame = nullptr;
    const Decoration* m_decorate = nullptr;
    const Composition* m_compose = nullptr;
    Bitmap32* m_composeTarget = nullptr;  // where the frame is composed failing the back buffer
    const std::vector<QRect>* m_parts = nullptr;  // the only parts of the frame to paint
    bool m_painted = false;  // the window painted the frame being presented
    bool m_holding = false;  // the back buffer shows the last frame presented
    QSize m_heldSize;
    // What the decoration of the last frame presented covered, when it is known.
    std::optional<Rect> m_decorated;
    Bitmap32 m_copy;  // the frame and its decoration, where the back buffer cannot take them
    // The frames' own way to the screen, for one run of frames (until Stop).
    std::unique_ptr<SharedMemoryOutput> m_direct;
    bool m_directRefused = false;  // the window or the server cannot take it: not tried again
    bool m_directShown = false;    // the window shows the output's last frame, not the back buffer's
    std::unique_ptr<QObject> m_exposeWatch;  // on the window's handle while the presenter lives
    std::vector<Rect> m_directParts;         // what the frame being presented sends, kept for the next
};

// A borderless window that shows whatever bitmap its source returns, and black when the
// source returns nothing. It owns no picture of its own; frames presented through its
// presenter show until the presenter stops.
class ScreenWidget : public QWidget {
    Q_OBJECT

public:
    using PaintSource = std::function<const Bitmap32*()>;
    explicit ScreenWidget(PaintSource source, QWidget* parent = nullptr);

    FramePresenter& Presenter() { return m_presenter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintSource m_source;
    FramePresenter m_presenter{*this};
};

}  // namespace lumivane
