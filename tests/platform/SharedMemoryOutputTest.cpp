// Frames put from shared memory of our own, on a virtual display of the test's own.
// Skipped where Xvfb is not there.
#include <gtest/gtest.h>

#include <memory>

#include "platform/SharedMemoryOutput.h"
// Last: it brings Xlib, whose macros clash with names in other headers.
#include "host/XServer.h"
#include <X11/Xutil.h>

namespace lumivane {
namespace {

class SharedMemoryOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!server.Connection())
            GTEST_SKIP() << "Xvfb could not start";
    }

    Window MappedWindow(int width, int height)
    {
        Display* d = server.Connection();
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                                  static_cast<unsigned>(height), 0, 0, 0);
        XMapRaised(d, window);
        XSync(d, False);
        return window;
    }

    // The window's pixels as the server holds them, 0x00RRGGBB.
    Color32 WindowPixel(Window window, int x, int y)
    {
        XImage* image = XGetImage(server.Connection(), window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xDEADBEEFu;
        const auto pixel = static_cast<Color32>(XGetPixel(image, 0, 0));
        XDestroyImage(image);
        return pixel & 0x00FFFFFFu;
    }

    XServer server;
};

TEST_F(SharedMemoryOutputTest, EachFramePutIsWhatTheWindowShowsAndAWindowThatWentEndsTheOutput)
{
    const Window window = MappedWindow(64, 48);
    std::unique_ptr<SharedMemoryOutput> output = SharedMemoryOutput::Open(server.Name(), window, {64, 48});
    ASSERT_TRUE(output);
    EXPECT_EQ(output->GetSize(), (Size{64, 48}));

    for (const Color32 seed : {0x00102030u, 0x00A0B0C0u}) {
        Bitmap32& target = output->Target();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                target.Row(y)[x] = 0xFF000000u | (seed + static_cast<Color32>(x) + (static_cast<Color32>(y) << 8));
        ASSERT_TRUE(output->Put());
        output->Finish();
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{17, 29}, std::pair{63, 47}})
            EXPECT_EQ(WindowPixel(window, x, y), (seed + static_cast<Color32>(x) + (static_cast<Color32>(y) << 8)))
                << x << "," << y;
    }

    // The window goes while a frame is on its way: nothing waits for that frame for ever,
    // and the output says it is of no further use.
    XDestroyWindow(server.Connection(), window);
    XSync(server.Connection(), False);
    output->Put();
    output->Finish();
    output->Target();
    EXPECT_FALSE(output->Put());
}

TEST_F(SharedMemoryOutputTest, WindowsWhosePixelsAreNotBitmapsAreLeftToTheToolkit)
{
    Display* d = server.Connection();
    const Window window = MappedWindow(32, 32);
    EXPECT_FALSE(SharedMemoryOutput::Open(server.Name(), window, {0, 32}));
    EXPECT_FALSE(SharedMemoryOutput::Open(server.Name(), 0x7FFFFFF0ul, {32, 32})) << "no such window";
    EXPECT_FALSE(SharedMemoryOutput::Open(":987", window, {32, 32})) << "no such display";

    // A window with an alpha channel: its fourth byte would be shown.
    XVisualInfo info;
    if (!XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &info))
        return;
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(d, DefaultRootWindow(d), info.visual, AllocNone);
    attributes.border_pixel = 0;
    const Window translucent = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 32, 32, 0, 32, InputOutput, info.visual,
                                             CWColormap | CWBorderPixel, &attributes);
    XSync(d, False);
    EXPECT_FALSE(SharedMemoryOutput::Open(server.Name(), translucent, {32, 32}));
}

}  // namespace
}  // namespace lumivane
