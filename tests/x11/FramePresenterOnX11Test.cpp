// Transition frames on a real X server (Xvfb, of the test's own): they go to the window from
// the presenter's own shared memory, and what the window shows is read back from the
// server. Skipped where Xvfb is not there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

#include "common/Bitmap32.h"
#include "platform/ScreenWidget.h"
// Last: it brings Xlib, whose macros clash with names in other headers.
#include "host/XServer.h"
#include <X11/Xutil.h>

namespace lumivane {
namespace {

XServer* g_server = nullptr;

// The application on the xcb platform, on the test's own X server.
class X11Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_server = std::make_unique<XServer>();
        if (!m_server->Connection())
            return;
        g_server = m_server.get();
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(m_server->Name()));
        static int argc = 1;
        static char name[] = "lumivane-tests-x11";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        m_application.reset();
        g_server = nullptr;
        m_server.reset();
    }

private:
    std::unique_ptr<XServer> m_server;
    std::unique_ptr<QApplication> m_application;
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new X11Application);

constexpr int W = 64;
constexpr int H = 48;

// Frames are striped so a pixel tells which picture it came from and where.
Bitmap32 Striped(Color32 base)
{
    Bitmap32 picture(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.SetPixel(x, y, 0xFF000000u | base | static_cast<Color32>(x * 4 + (y << 8)));
    return picture;
}

Color32 Rgb(Color32 c) { return c & 0xFFFFFFu; }

class FramePresenterOnX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_server)
            GTEST_SKIP() << "Xvfb could not start";
        m_window = std::make_unique<ScreenWidget>([this] { return &m_usual; });
        m_window->setGeometry(0, 0, W, H);
        m_window->show();
        ASSERT_TRUE(WaitUntil(
            [&] {
                QApplication::processEvents();
                // Viewable for the server, and known to be so by the toolkit, which paints
                // only then.
                XWindowAttributes attributes;
                return XGetWindowAttributes(g_server->Connection(), m_window->winId(), &attributes)
                       && attributes.map_state == IsViewable && m_window->windowHandle()
                       && m_window->windowHandle()->isExposed();
            },
            kStartMs));
        m_window->repaint();
    }

    // What the server shows in the window now, 0xRRGGBB.
    std::vector<Color32> Shown()
    {
        std::vector<Color32> pixels;
        XImage* image = XGetImage(g_server->Connection(), m_window->winId(), 0, 0, W, H, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                pixels.push_back(static_cast<Color32>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
        return pixels;
    }

    // Waits until the window shows `expected` everywhere (another client's frames reach the
    // server in their own time); gives the first pixel that differs otherwise.
    ::testing::AssertionResult ShowsEventually(const Bitmap32& expected)
    {
        std::vector<Color32> shown;
        const bool same = WaitUntil(
            [&] {
                QApplication::processEvents();
                shown = Shown();
                if (shown.size() != static_cast<std::size_t>(W * H))
                    return false;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        if (shown[static_cast<std::size_t>(y * W + x)] != Rgb(expected.Pixel(x, y)))
                            return false;
                return true;
            },
            kEndMs);
        if (same)
            return ::testing::AssertionSuccess();
        for (int y = 0; y < H && shown.size() == static_cast<std::size_t>(W * H); ++y)
            for (int x = 0; x < W; ++x)
                if (shown[static_cast<std::size_t>(y * W + x)] != Rgb(expected.Pixel(x, y)))
                    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex
                                                         << shown[static_cast<std::size_t>(y * W + x)]
                                                         << " instead of " << Rgb(expected.Pixel(x, y));
        return ::testing::AssertionFailure() << "the window could not be read";
    }

    Bitmap32 m_usual = Striped(0x00FF0000u);
    std::unique_ptr<ScreenWidget> m_window;
};

// A translucent white overlay over `area`, as the clock is drawn over each frame.
FramePresenter::AreaDecoration Overlay(const Rect& area)
{
    return [area](Bitmap32& shown) {
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                shown.SetPixel(x, y, 0xFF000000u | (((shown.Pixel(x, y) & 0xFEFEFEu) >> 1) + 0x7F7F7Fu));
        return area;
    };
}

Bitmap32 Overlaid(Bitmap32 picture, const Rect& area)
{
    Overlay(area)(picture);
    return picture;
}

// A copy of `base` with `part` taken from `over`.
Bitmap32 WithPart(Bitmap32 base, const Bitmap32& over, const Rect& part)
{
    for (int y = part.Top; y < part.Bottom; ++y)
        for (int x = part.Left; x < part.Right; ++x)
            base.SetPixel(x, y, over.Pixel(x, y));
    return base;
}

// The first frame goes whole; after it only what changed and the overlay's old and new
// places, each frame over what the window showed before; the frames here differ
// everywhere, so a pixel tells which frame last reached it.
TEST_F(FramePresenterOnX11Test, FramesReachTheWindowWholeFirstThenOnlyWhereTheyChanged)
{
    FramePresenter& presenter = m_window->Presenter();
    const Bitmap32 first = Striped(0x000000FFu);
    const Bitmap32 second = Striped(0x0000FF00u);
    const Rect overlay{4, 4, 12, 10};
    presenter.Present(first, Overlay(overlay), {Rect{0, 0, 20, 20}});
    EXPECT_TRUE(ShowsEventually(Overlaid(first, overlay)));
    EXPECT_TRUE(presenter.Presenting());
    // Not through the toolkit's back buffer, which still holds the usual picture.
    auto* device = m_window->backingStore() ? m_window->backingStore()->paintDevice() : nullptr;
    ASSERT_TRUE(device && device->devType() == QInternal::Image);
    EXPECT_EQ(static_cast<QImage*>(device)->pixel(20, 20) & 0xFFFFFFu, Rgb(m_usual.Pixel(20, 20)));

    const Rect changed{40, 0, W, H};
    const Rect moved{30, 30, 36, 40};
    presenter.Present(second, Overlay(moved), {changed});
    EXPECT_TRUE(ShowsEventually(Overlaid(WithPart(WithPart(first, second, changed), second, overlay), moved)));

    // A paint of the window between frames shows the last frame again.
    const Bitmap32 last = Overlaid(WithPart(WithPart(first, second, changed), second, overlay), moved);
    m_window->repaint();
    EXPECT_TRUE(ShowsEventually(last));

    // Once the presenter stops, the window paints its usual picture again.
    presenter.Stop();
    EXPECT_FALSE(presenter.Presenting());
    m_window->repaint();
    EXPECT_TRUE(ShowsEventually(m_usual));
}

// A composed frame is written straight into the presenter's own shared memory (the
// worker's frame untouched), and a frame that then has to go the toolkit's way (here a
// frame of another size, stretched) is not overtaken by the frames before it.
TEST_F(FramePresenterOnX11Test, AComposedFrameGoesStraightToTheWindowAndTheToolkitsNextFrameStays)
{
    FramePresenter& presenter = m_window->Presenter();
    const Bitmap32 composed = Striped(0x0000FF00u);
    Bitmap32 frame = Striped(0x000000FFu);
    const Bitmap32 before = frame;
    const Rect overlay{0, 0, 8, 8};
    const FramePresenter::AreaDecoration decorate = Overlay(overlay);
    for (int i = 0; i < 3; ++i)
        presenter.Present(frame, [&](Bitmap32& shown) { decorate(shown); }, [&](Bitmap32& target) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    target.SetPixel(x, y, composed.Pixel(x, y));
        });
    EXPECT_EQ(frame, before);
    EXPECT_TRUE(ShowsEventually(Overlaid(composed, overlay)));

    Bitmap32 small(1, 1);
    small.SetPixel(0, 0, 0xFF336699u);
    presenter.Present(small, FramePresenter::Decoration{});
    Bitmap32 flat(W, H);
    flat.Clear(0xFF336699u);
    EXPECT_TRUE(ShowsEventually(flat));
    presenter.Stop();
}

// A widget inside the window (the presentation's toolbar) stays over the frames: they go
// the toolkit's way while it shows, and past it again once it is gone.
TEST_F(FramePresenterOnX11Test, AWidgetInsideTheWindowStaysOverTheFrames)
{
    QWidget toolbar(m_window.get());
    toolbar.setGeometry(0, 0, 16, 8);
    toolbar.setAutoFillBackground(true);
    QPalette palette = toolbar.palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x80, 0x00));
    toolbar.setPalette(palette);
    toolbar.show();

    FramePresenter& presenter = m_window->Presenter();
    const Bitmap32 first = Striped(0x000000FFu);
    presenter.Present(first, FramePresenter::AreaDecoration{}, {first.BoundsRect()});
    Bitmap32 expected = first;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            expected.SetPixel(x, y, 0xFF008000u);
    EXPECT_TRUE(ShowsEventually(expected));

    toolbar.hide();
    const Bitmap32 second = Striped(0x0000FF00u);
    presenter.Present(second, FramePresenter::AreaDecoration{}, {Rect{0, 0, 32, 16}});
    // The first frame past the toolkit after its own is sent whole.
    EXPECT_TRUE(ShowsEventually(second));
    presenter.Stop();
}

}  // namespace
}  // namespace lumivane
