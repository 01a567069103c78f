#pragma once

#include <ostream>

#include "common/Geometry.h"

namespace lumivane {

// Readable rectangles in failure messages (found by argument-dependent lookup).
inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

}  // namespace lumivane

#include <QApplication>

#include "common/Bitmap32.h"
#include "platform/Monitors.h"
#include "display/Screens.h"

namespace lumivane {

// The one application object of the test program, made on first use (the offscreen
// platform under ctest).
inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "lumivane-tests-display";
    static char* argv[] = {name, nullptr};
    static QApplication* application = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return application ? *application : *static_cast<QApplication*>(QApplication::instance());
}

// A fake monitor list and desktop for one test: monitor i's desktop pixel at (x, y) is
// Rgb(i, x & 0xFF, y & 0xFF), so every copied pixel tells where it came from.
class FakeMonitors {
public:
    explicit FakeMonitors(std::vector<Rect> monitors, bool desktopAvailable = true)
    {
        SetMonitorListProvider([monitors] { return monitors; });
        SetDesktopPictureProvider([desktopAvailable](Bitmap32& picture, int index, const Rect& monitor) {
            if (!desktopAvailable)
                return false;
            picture.SetSize(monitor.Width(), monitor.Height());
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width(); ++x)
                    picture.SetPixel(x, y, DesktopPixel(index, x, y));
            return true;
        });
    }
    ~FakeMonitors()
    {
        SetMonitorListProvider({});
        SetDesktopPictureProvider({});
    }
    FakeMonitors(const FakeMonitors&) = delete;
    FakeMonitors& operator=(const FakeMonitors&) = delete;

    static Color32 DesktopPixel(int monitor, int x, int y)
    {
        return Rgb(static_cast<std::uint32_t>(monitor), static_cast<std::uint32_t>(x) & 0xFF,
                   static_cast<std::uint32_t>(y) & 0xFF);
    }
};

// A bitmap of one colour.
inline Bitmap32 Solid(int w, int h, Color32 c)
{
    Bitmap32 b(w, h);
    b.Clear(c);
    return b;
}

// A screen window that only counts its repaint requests.
class FakeWindow : public ScreenWindow {
public:
    explicit FakeWindow(Size size) : m_size(size) {}
    Size ClientSize() const override { return m_size; }
    void InvalidateScreen() override { ++Invalidations; }
    int Invalidations = 0;

private:
    Size m_size;
};

}  // namespace lumivane
