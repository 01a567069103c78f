#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace lumivane {

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

void PlaceFullScreen(QWidget& window, QScreen& screen)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (OnX11())
        flags |= Qt::X11BypassWindowManagerHint;
    window.setWindowFlags(flags);
    window.setGeometry(screen.geometry());
    if (window.windowHandle())
        window.windowHandle()->setScreen(&screen);
}

void GrabInput(QWidget& window)
{
    // A grab only succeeds once the window is viewable; an override-redirect window is
    // mapped asynchronously, so try again a few times shortly after showing it.
    QPointer<QWidget> target(&window);
    auto attempt = [target] {
        if (!target || !target->isVisible())
            return;
        target->activateWindow();
        target->grabKeyboard();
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
    if (hostWindowId == 0)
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
