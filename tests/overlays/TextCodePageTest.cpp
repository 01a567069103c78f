#include "OverlayTestSupport.h"
#include "platform/TextDrawing.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace lumivane {
namespace {

// Pixels a text draws in white on black, as a picture to compare.
QImage Drawn(std::string_view text)
{
    Bitmap32 target(60, 40);
    target.Clear(0xFF000000);
    TextFont font;
    font.Family = kTestFont;
    font.PixelSize = 24;
    DrawText(target, {4, 4}, font, text, 0xFFFFFFFF);
    QImage image(60, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, y, target.Pixel(x, y));
    return image;
}

// The package's texts are Windows-1252: byte 0x80 is the euro sign and 0x93/0x94 curly
// quotes, not the invisible control characters they are in Latin-1.
TEST(TextCodePage, TypographicBytesDrawTheirCharacters)
{
    if (!TestFontAvailable())
        GTEST_SKIP() << kTestFontFile << " is missing";
    const QImage blank = Drawn("");
    for (const char* text : {"\x80", "\x93", "\x94", "\x85"})
        EXPECT_NE(Drawn(text), blank) << unsigned(static_cast<unsigned char>(text[0]));
    EXPECT_NE(Drawn("\x80"), Drawn("\x93"));
}

}  // namespace
}  // namespace lumivane
