#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPixmap>

#include "common/Bitmap32.h"
#include "platform/ScreenWidget.h"

namespace lumivane {
namespace {

// Frames are striped by column so a pixel tells which picture it came from and where.
Bitmap32 Striped(int width, int height, Color32 base)
{
    Bitmap32 picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, 0xFF000000u | base | static_cast<Color32>(x * 16 + y));
    return picture;
}

// The overlay stand-in: a white pixel at (1, 1).
void MarkCorner(Bitmap32& shown) { shown.SetPixel(1, 1, 0xFFFFFFFFu); }

QRgb ShownPixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

QImage BackBuffer(QWidget& window)
{
    auto* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device)->copy() : QImage();
}

class FramePresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(QApplication::instance(), nullptr);
        m_window.resize(8, 6);
        m_window.show();
        QApplication::processEvents();
    }

    Bitmap32 m_usual = Striped(8, 6, 0x00FF0000u);
    ScreenWidget m_window{[this] { return &m_usual; }};
};

TEST_F(FramePresenterTest, AFrameIsShownWithItsOverlaysWhileTheFrameItselfStaysAsItWas)
{
    const Bitmap32 frame = Striped(8, 6, 0x000000FFu);
    const Bitmap32 before = frame;
    // The overlays are drawn on the back buffer itself, not on a copy of the frame.
    const Color32* drawnOn = nullptr;
    m_window.Presenter().Present(frame, [&](Bitmap32& shown) {
        drawnOn = shown.Bits();
        MarkCorner(shown);
    });
    EXPECT_EQ(drawnOn, reinterpret_cast<const Color32*>(
                           static_cast<QImage*>(m_window.backingStore()->paintDevice())->constBits()));

    const QImage shown = BackBuffer(m_window);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(ShownPixel(shown, 1, 1), 0xFFFFFFu);
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 3}, {7, 5}, {2, 1}})
        EXPECT_EQ(ShownPixel(shown, x, y), frame.Pixel(x, y) & 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(frame, before);
    EXPECT_TRUE(m_window.Presenter().Presenting());
}

TEST_F(FramePresenterTest, BetweenFramesTheWindowKeepsTheLastFrameUntilThePresenterStops)
{
    const Bitmap32 frame = Striped(8, 6, 0x000000FFu);
    m_window.Presenter().Present(frame, MarkCorner);

    // A paint asked for between frames leaves the last frame on the screen...
    m_window.repaint();
    const QImage between = BackBuffer(m_window);
    EXPECT_EQ(ShownPixel(between, 5, 3), frame.Pixel(5, 3) & 0xFFFFFFu);
    EXPECT_EQ(ShownPixel(between, 1, 1), 0xFFFFFFu);
    // ... but a grab of the window paints its usual picture, not an empty one.
    const QImage grabbed = m_window.grab().toImage();
    EXPECT_EQ(ShownPixel(grabbed, 5, 3), m_usual.Pixel(5, 3) & 0xFFFFFFu);

    m_window.Presenter().Stop();
    m_window.repaint();
    EXPECT_EQ(ShownPixel(BackBuffer(m_window), 5, 3), m_usual.Pixel(5, 3) & 0xFFFFFFu);
    EXPECT_FALSE(m_window.Presenter().Presenting());
}

TEST_F(FramePresenterTest, AFrameOfAnotherSizeGetsItsOverlaysBeforeTheStretch)
{
    // Half the window's size: every frame pixel covers 2 x 2 window pixels.
    const Bitmap32 frame = Striped(4, 3, 0x000000FFu);
    const Bitmap32 before = frame;
    // A white 2 x 2 block: its middle stays white through the smooth stretch.
    m_window.Presenter().Present(frame, [](Bitmap32& shown) {
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 2; ++x)
                shown.SetPixel(x, y, 0xFFFFFFFFu);
    });

    const QImage shown = BackBuffer(m_window);
    EXPECT_EQ(ShownPixel(shown, 0, 0), frame.Pixel(0, 0) & 0xFFFFFFu);
    EXPECT_EQ(ShownPixel(shown, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(frame, before);
}

// A frame composed whole goes straight into the back buffer at the window's size (the
// worker's frame untouched); at another size it is composed into the frame and stretched.
TEST_F(FramePresenterTest, AComposedFrameIsWrittenWhereItIsShownWhenItCanBe)
{
    const Bitmap32 composedPicture = Striped(8, 6, 0x0000FF00u);
    for (const bool windowSize : {true, false}) {
        Bitmap32 frame = windowSize ? Striped(8, 6, 0x000000FFu) : Striped(4, 3, 0x000000FFu);
        const Bitmap32 before = frame;
        const Color32* composedInto = nullptr;
        m_window.Presenter().Present(frame, MarkCorner, [&](Bitmap32& target) {
            composedInto = target.Bits();
            for (int y = 0; y < target.Height(); ++y)
                for (int x = 0; x < target.Width(); ++x)
                    target.SetPixel(x, y, composedPicture.Pixel(x, y));
        });
        const QImage shown = BackBuffer(m_window);
        ASSERT_FALSE(shown.isNull());
        if (windowSize) {
            EXPECT_EQ(composedInto, reinterpret_cast<const Color32*>(
                                        static_cast<QImage*>(m_window.backingStore()->paintDevice())->constBits()));
            EXPECT_EQ(frame, before);
            EXPECT_EQ(ShownPixel(shown, 1, 1), 0xFFFFFFu);
            for (const auto& [x, y] : {std::pair{0, 0}, {5, 3}, {7, 5}, {2, 1}})
                EXPECT_EQ(ShownPixel(shown, x, y), composedPicture.Pixel(x, y) & 0xFFFFFFu) << x << "," << y;
        } else {
            EXPECT_EQ(composedInto, frame.Bits());
            EXPECT_EQ(ShownPixel(shown, 0, 0), composedPicture.Pixel(0, 0) & 0xFFFFFFu);
        }
        EXPECT_TRUE(m_window.Presenter().Presenting());
    }
}

TEST_F(FramePresenterTest, AHiddenWindowShowsItsUsualPictureWhenItAppears)
{
    m_window.hide();
    const Bitmap32 frame = Striped(8, 6, 0x000000FFu);
    m_window.Presenter().Present(frame, MarkCorner);
    EXPECT_FALSE(m_window.Presenter().Presenting());
    m_window.show();
    m_window.repaint();
    EXPECT_EQ(ShownPixel(BackBuffer(m_window), 5, 3), m_usual.Pixel(5, 3) & 0xFFFFFFu);
}

}  // namespace
}  // namespace lumivane
