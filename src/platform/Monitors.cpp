/*
 * Finds where the monitors are and copies what one of them shows into a bitmap. Both questions go
 * through a replaceable provider, and an empty provider means the Qt screens are asked.
 * CopyDesktopPicture ties the two together: it takes the monitor's rectangle from MonitorList, has
 * the picture fetched for the same index and writes it into the canvas. In the default paths the
 * index means the same monitor on both sides because each puts the primary screen first.
 */
#include "platform/Monitors.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <mutex>


namespace lumivane {

namespace {

// Guards both providers. It is held just long enough to copy or replace one, never while a
// provider runs, so a provider may itself call these functions without locking the mutex twice.
std::mutex g_providerMutex;
MonitorListProvider g_monitorProvider;
DesktopPictureProvider g_desktopProvider;

std::vector<Rect> SystemMonitors()
{
    std::vector<Rect> monitors;
    if (!qGuiApp)
        return monitors;
    QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&](QScreen* screen) {
        const QRect g = screen->geometry();
        monitors.push_back(Rect::FromSize(g.x(), g.y(), g.width(), g.height()));
    };
    if (primary)
        add(primary);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            add(screen);
    return monitors;
}

bool GrabDesktop(Bitmap32& picture, int monitorIndex, const Rect& monitor)
{
    if (!qGuiApp)
        return false;
    // The same order as SystemMonitors: primary first.
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        // Moves the primary to the front: with screens A, B, C and B as primary the order becomes
        // B, A, C.
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    if (monitorIndex < 0 || monitorIndex >= screens.size())
        return false;
    QScreen* screen = screens[monitorIndex];
    // grabWindow(0) takes the whole virtual desktop's root; the rectangle is relative to
    // the screen's own origin.
    const QPixmap pixmap = screen->grabWindow(0, 0, 0, monitor.Width(), monitor.Height());
    if (pixmap.isNull())
        return false;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    picture.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture.Row(y), image.constScanLine(y), sizeof(Color32) * static_cast<std::size_t>(image.width()));
    return true;
}

}  // namespace

std::vector<Rect> MonitorList()
{
    MonitorListProvider provider;
    {
        std::lock_guard lock(g_providerMutex);
        provider = g_monitorProvider;
    }
    return provider ? provider() : SystemMonitors();
}

void SetMonitorListProvider(MonitorListProvider provider)
{
    std::lock_guard lock(g_providerMutex);
    g_monitorProvider = std::move(provider);
}

void SetDesktopPictureProvider(DesktopPictureProvider provider)
{
    std::lock_guard lock(g_providerMutex);
    g_desktopProvider = std::move(provider);
}

void CopyDesktopPicture(Bitmap32& canvas, int monitorIndex)
{
    const std::vector<Rect> monitors = MonitorList();
    // An index outside the list takes the canvas's own size, so there is still an area to paint,
    // black if the grab then fails.
    const Rect monitor = monitorIndex >= 0 && monitorIndex < static_cast<int>(monitors.size())
                             ? monitors[monitorIndex]
                             : Rect::FromSize(0, 0, canvas.Width(), canvas.Height());
    // A 1920 x 1080 monitor on an 800 x 600 canvas gives 800 x 600. The monitor's desktop position
    // plays no part here.
    const Rect area = Rect{0, 0, monitor.Width(), monitor.Height()}.Intersected(canvas.BoundsRect());
    if (area.IsEmpty())
        return;
    DesktopPictureProvider provider;
    {
        std::lock_guard lock(g_providerMutex);
        provider = g_desktopProvider;
    }
    Bitmap32 picture;
    const bool grabbed = provider ? provider(picture, monitorIndex, monitor) : GrabDesktop(picture, monitorIndex, monitor);
    // The area starts at (0,0); what the grab does not cover stays black.
    const int width = grabbed ? std::min(area.Width(), picture.Width()) : 0;
    const int height = grabbed ? std::min(area.Height(), picture.Height()) : 0;
    for (int y = 0; y < area.Height(); ++y) {
        Color32* to = canvas.Row(y);
        const Color32* from = y < height ? picture.Row(y) : nullptr;
        // The OR sets the alpha byte: 0x00123456 comes out as 0xFF123456.
        for (int x = 0; x < area.Width(); ++x)
            to[x] = from && x < width ? from[x] | 0xFF000000u : 0xFF000000u;
    }
}

}  // namespace lumivane
