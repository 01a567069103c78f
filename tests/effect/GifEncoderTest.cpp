/*
 * Encodes short frame sequences with GifEncoder into memory, reads the bytes back through Qt's GIF
 * reader and compares the result with the input. Encode feeds the encoder frame by frame and then
 * finishes it, and Decode turns the bytes into frames, delays, screen size and loop count.
 * Sequences of few colours must return exactly, a gradient only closely, and the last test checks
 * that failures reach the caller.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <vector>

#include "effect/EffectTestSupport.h"
#include "effect/GifEncoder.h"
#include "platform/QtImage.h"

namespace lumivane::effect {
namespace {

using test::DecodedGif;

// Needs a delay, in hundredths of a second, for each frame. The sink appends each chunk it is
// handed, so the order of its calls is the byte order of the file.
QByteArray Encode(Size size, const std::vector<Bitmap32>& frames, const std::vector<int>& delaysCs)
{
    QByteArray bytes;
    GifEncoder encoder(size, [&bytes](const std::uint8_t* data, std::size_t count) {
        bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        return true;
    });
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(encoder.AddFrame(frames[i], delaysCs[i]));
    EXPECT_TRUE(encoder.Finish());
    return bytes;
}

// Qt's own GIF reader, as a browser or viewer would read the file.
DecodedGif Decode(QByteArray bytes)
{
    // The buffer reads straight from the by-value parameter, which outlives both it and the
    // reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    return test::ReadGif(reader);
}

// Makes a picture of at most the given number of colours, which must not exceed 256 or 255 - i
// would wrap. Red is i itself, so different values of i never share a colour.
Bitmap32 Noise(int w, int h, int colors, unsigned seed)
{
    std::srand(seed);
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto i = static_cast<std::uint32_t>(std::rand() % colors);
            b.SetPixel(x, y, Rgb(i, 255 - i, (i * 7) & 0xFF));
        }
    return b;
}

// Works on its own copy, so kBase stays unchanged. Right and bottom are exclusive: {2, 1, 4, 3}
// recolours 2 x 2 pixels.
Bitmap32 WithPatch(Bitmap32 b, const Rect& r, Color32 c)
{
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            b.SetPixel(x, y, c);
    return b;
}

struct ExactCase {
    const char* Name;
    Size FrameSize;
    std::vector<Bitmap32> Frames;
    std::vector<int> DelaysCs;
};

class GifKeepsFewColorsExactly : public testing::TestWithParam<ExactCase> {};

// Frames of at most 256 colours come back pixel for pixel, also when only a part of a frame
// changes, when nothing changes, and when the compressor's table fills up and starts again.
TEST_P(GifKeepsFewColorsExactly, FramesSizeAndDelaysRoundTrip)
{
    test::TestApplication();
    const ExactCase& c = GetParam();
    const DecodedGif gif = Decode(Encode(c.FrameSize, c.Frames, c.DelaysCs));
    EXPECT_EQ(gif.ScreenSize, c.FrameSize);
    EXPECT_EQ(gif.LoopCount, -1);  // forever
    ASSERT_EQ(gif.Frames.size(), c.Frames.size());
    for (std::size_t i = 0; i < c.Frames.size(); ++i) {
        EXPECT_TRUE(gif.Frames[i] == c.Frames[i]) << "frame " << i;
        EXPECT_EQ(gif.DelaysMs[i], c.DelaysCs[i] * 10) << "frame " << i;
    }
}

const Bitmap32 kBase = test::Quadrants(7, 5, Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255));

// In the second case frames 1 and 2 are equal, and frame 3 both restores the 2 x 2 patch and
// changes the bottom right pixel. GIF palettes hold a power of two of entries, so 5 colours need 8
// and 129 need 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifKeepsFewColorsExactly,
    testing::Values(
        ExactCase{"OneColour", {3, 2}, {test::Quadrants(3, 2, 0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080)}, {7}},
        ExactCase{"PartialChangesAndAStill",
                  {7, 5},
                  {kBase, WithPatch(kBase, {2, 1, 4, 3}, Rgb(1, 2, 3)), WithPatch(kBase, {2, 1, 4, 3}, Rgb(1, 2, 3)),
                   WithPatch(kBase, {6, 4, 7, 5}, Rgb(9, 9, 9))},
                  {3, 4, 3, 100}},
        ExactCase{"FullPaletteBeyondTheCodeTable", {300, 200}, {Noise(300, 200, 256, 1), Noise(300, 200, 256, 2)}, {2, 2}},
        ExactCase{"OddPaletteSize", {33, 17}, {Noise(33, 17, 5, 3), Noise(33, 17, 129, 4)}, {4, 4}}),
    [](const testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.Name); });

// A picture of many more colours keeps close to its own: the palette follows the picture.
TEST(GifEncoder, ManyColoursStayClose)
{
    test::TestApplication();
    // Red differs in every column and green in every row, so the 96 x 64 pixels have 6144
    // different colours, far beyond a palette of 256.
    Bitmap32 gradient(96, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            gradient.SetPixel(x, y, Rgb(static_cast<std::uint32_t>(x * 255 / 95), static_cast<std::uint32_t>(y * 4),
                                        static_cast<std::uint32_t>((x + y) & 0xFF)));
    const DecodedGif gif = Decode(Encode({96, 64}, {gradient}, {10}));
    ASSERT_EQ(gif.Frames.size(), 1u);
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const Color32 a = gradient.Pixel(x, y);
            const Color32 b = gif.Frames[0].Pixel(x, y);
            for (int shift : {0, 8, 16}) {
                // The bytes become int before the subtraction, as an unsigned difference would
                // wrap when b is the brighter.
                const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
                total += d;
                worst = std::max(worst, d);
            }
        }
    EXPECT_LT(total / (96 * 64 * 3), 6.0);
    EXPECT_LT(worst, 48);
}

TEST(GifEncoder, AFailingSinkFailsTheFrame)
{
    GifEncoder encoder({2, 2}, [](const std::uint8_t*, std::size_t) { return false; });
    EXPECT_FALSE(encoder.AddFrame(Bitmap32(2, 2), 4));
    EXPECT_FALSE(encoder.Finish());
    // This sink accepts everything, so only the 3 x 2 frame on a 2 x 2 screen can make AddFrame
    // fail.
    GifEncoder wrongSize({2, 2}, [](const std::uint8_t*, std::size_t) { return true; });
    EXPECT_FALSE(wrongSize.AddFrame(Bitmap32(3, 2), 4));
}

}  // namespace
}  // namespace lumivane::effect
