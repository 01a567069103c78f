#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef LUMIVANE_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace lumivane {

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

#ifdef LUMIVANE_HAVE_X11
Display* X11Display()
{
    if (!OnX11())
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
#endif

}  // namespace

std::optional<Size> NativeWindowSize(unsigned long long id)
{
#ifdef LUMIVANE_HAVE_X11
    Display* display = X11Display();
    if (!display || id == 0)
        return std::nullopt;
    // A window that does not exist makes the server answer with an error, which must not
    // reach Xlib's default handler (it ends the process). The handler is process-wide, so
    // it is in place only for this one request, which the syncs fence off.
    static bool failed;
    failed = false;
    XSync(display, False);
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) -> int {
        failed = true;
        return 0;
    });
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (status == 0 || failed)
        return std::nullopt;
    return Size{attributes.width, attributes.height};
#else
    (void)id;
    return std::nullopt;
#endif
}

unsigned long long RootWindowId()
{
#ifdef LUMIVANE_HAVE_X11
    if (Display* display = X11Display())
        return DefaultRootWindow(display);
#endif
    return 0;
}

void PlaceFullScreen(QWidget& window, const Rect& monitor)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (OnX11())
        flags |= Qt::X11BypassWindowManagerHint;
    window.setWindowFlags(flags);
    const QRect geometry(monitor.Left, monitor.Top, monitor.Width(), monitor.Height());
    window.setGeometry(geometry);
    // The window belongs to the monitor it covers, so Qt scales and repaints it for that one.
    if (QScreen* screen = QGuiApplication::screenAt(geometry.center()); screen && window.windowHandle())
        window.windowHandle()->setScreen(screen);
}

void GrabInput(QWidget& window, bool mouse)
{
    // A grab only succeeds once the window is viewable; an override-redirect window is
    // mapped asynchronously, so try again a few times shortly after showing it.
    QPointer<QWidget> target(&window);
    auto attempt = [target, mouse] {
        if (!target || !target->isVisible())
            return;
        target->activateWindow();
        target->grabKeyboard();
        if (mouse)
            target->grabMouse();
    };
    attempt();
    for (int delay : {50, 200, 500})
        QTimer::singleShot(delay, &window, attempt);
}

void ReleaseInput(QWidget& window)
{
    window.releaseKeyboard();
    window.releaseMouse();
}

bool EmbedIntoHost(QWidget& window, unsigned long long hostWindowId)
{
    if (hostWindowId == 0 || !NativeWindowSize(hostWindowId))
        return false;
    QWindow* host = QWindow::fromWinId(static_cast<WId>(hostWindowId));
    if (!host)
        return false;
    window.setWindowFlags(Qt::Widget);
    window.winId();  // makes the native window exist so it can be reparented
    QWindow* own = window.windowHandle();
    if (!own)
        return false;
    own->setFlags(own->flags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    own->setParent(host);
    return true;
}

bool PlaceOnRootWindow(QWidget& window)
{
    const unsigned long long root = RootWindowId();
    const std::optional<Size> size = NativeWindowSize(root);
    if (!size)
        return false;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                          | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    window.setGeometry(0, 0, size->Width, size->Height);
    return true;
}

}  // namespace lumivane
