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

// Whether a native window exists. Only X11 can be asked; elsewhere any id is taken.
bool NativeWindowExists(unsigned long long id)
{
#ifdef LUMIVANE_HAVE_X11
    if (!OnX11())
        return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return true;
    // A window that does not exist makes the server answer with an error, which must not
    // reach Xlib's default handler (it ends the process).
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
    return status != 0 && !failed;
#else
    (void)id;
    return true;
#endif
}

}  // namespace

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
    if (hostWindowId == 0 || !NativeWindowExists(hostWindowId))
        return false;
    QWindow* host = QWindow::fromWinId(static_cast<WId>(hostWindowId));
    if (!host)
        return false;
    window.setWindowFlags(Qt::Widget);
    window.winId();  // makes the native window exist so it can be reparented
    QWindow* own = window.windowHandle();
    if (!own)
        return false;
    own->setParent(host);
    return true;
}

}  // namespace lumivane
