#include "platform/ImageDecoder.h"
#include "platform/JpegDecoder.h"
#include "platform/QtImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <filesystem>
#include <span>
#include <fstream>
#include <iterator>

namespace lumivane {
namespace {

std::string FixturePath(const char* name)
{
    return (std::filesystem::path(LUMIVANE_PLATFORM_FIXTURES) / name).string();
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ToBytes(const QByteArray& data) { return {data.begin(), data.end()}; }

// A JPEG of `image` with an EXIF block holding only the orientation tag, inserted right
// after the start-of-image marker.
std::vector<std::uint8_t> JpegWithOrientation(const QImage& image, std::uint8_t orientation)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    const std::uint8_t exif[] = {
        0xFF, 0xE1, 0x00, 34,                        // APP1, length 34 including these two bytes
        'E', 'x', 'i', 'f', 0, 0,                    //
        'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 8,   // big-endian TIFF header, first IFD at 8
        0x00, 0x01,                                  // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 1, // Orientation, SHORT, count 1
        0x00, orientation, 0x00, 0x00,               // the value, left-justified
        0x00, 0x00, 0x00, 0x00,                      // no next IFD
    };
    std::vector<std::uint8_t> bytes = ToBytes(encoded);
    EXPECT_GE(bytes.size(), 2u);
    bytes.insert(bytes.begin() + 2, std::begin(exif), std::end(exif));
    return bytes;
}

bool Near(Color32 actual, Color32 expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return false;
    }
    return true;
}

TEST(ImageDecoderTest, PngKeepsAlphaWithoutPremultiplying)
{
    const std::string path = FixturePath("alpha.png");
    for (int pass = 0; pass < 2; ++pass) {
        Bitmap32 picture;
        ASSERT_TRUE(pass == 0 ? DecodePicture(path, picture) : DecodePicture(ReadBytes(path), picture, ".PNG"));
        ASSERT_EQ(picture.GetSize(), (Size{2, 1}));
        EXPECT_EQ(picture.Pixel(0, 0), Argb(1, 200, 100, 50));
        EXPECT_EQ(picture.Pixel(1, 0), Argb(128, 10, 20, 30));
    }
}

TEST(ImageDecoderTest, PngAndBmpRoundTripExactly)
{
    Bitmap32 original(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            original.SetPixel(x, y, Argb(static_cast<std::uint32_t>(x * 60 + 1), 200, static_cast<std::uint32_t>(y * 90), 7));
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const std::string png = directory.filePath("picture.png").toStdString();
    ASSERT_TRUE(EncodePng(original, png));
    Bitmap32 decoded;
    ASSERT_TRUE(DecodePicture(png, decoded));
    EXPECT_EQ(decoded, original);

    // BMP without alpha: the colours survive and the picture comes back opaque.
    Bitmap32 opaque = original;
    opaque.SetAlpha(255);
    const QString bmp = directory.filePath("picture.bmp");
    ASSERT_TRUE(ToQImage(opaque).convertToFormat(QImage::Format_RGB32).save(bmp, "bmp"));
    ASSERT_TRUE(DecodePicture(bmp.toStdString(), decoded));
    EXPECT_EQ(decoded, opaque);

    EXPECT_FALSE(EncodePng(Bitmap32{}, directory.filePath("empty.png").toStdString()));
}

TEST(ImageDecoderTest, JpegWithOrientationSixStandsUpright)
{
    // Stored 32 wide and 16 high: left half red, right half blue. Orientation 6 means
    // "turn a quarter clockwise to show", so the upright picture is 16 x 32, red on top.
    QImage stored(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            stored.setPixel(x, y, x < 16 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    Bitmap32 picture;
    ASSERT_TRUE(DecodePicture(JpegWithOrientation(stored, 6), picture, "jpg"));
    ASSERT_EQ(picture.GetSize(), (Size{16, 32}));
    EXPECT_TRUE(Near(picture.Pixel(8, 4), Rgb(255, 0, 0), 12)) << std::hex << picture.Pixel(8, 4);
    EXPECT_TRUE(Near(picture.Pixel(8, 27), Rgb(0, 0, 255), 12)) << std::hex << picture.Pixel(8, 27);

    // Orientation 1 leaves it as stored.
    ASSERT_TRUE(DecodePicture(JpegWithOrientation(stored, 1), picture));
    ASSERT_EQ(picture.GetSize(), (Size{32, 16}));
    EXPECT_TRUE(Near(picture.Pixel(4, 8), Rgb(255, 0, 0), 12));
}

// What Qt's own JPEG reader makes of the bytes, upright, as a bitmap.
Bitmap32 QtDecoded(const std::vector<std::uint8_t>& bytes)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpg");
    reader.setAutoTransform(true);
    return FromQImage(reader.read());
}

// A picture in which every pixel differs from its neighbours and from its mirror images.
QImage Asymmetric(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * 7 + y * 13) & 0xFF));
    return image;
}

TEST(ImageDecoderTest, JpegsDecodeToQtsPixelsInEveryOrientation)
{
    const QImage stored = Asymmetric(40, 24);
    for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(int(orientation));
        const std::vector<std::uint8_t> bytes = JpegWithOrientation(stored, orientation);
        const Bitmap32 expected = QtDecoded(bytes);
        Bitmap32 picture;
        ASSERT_TRUE(DecodeJpeg(bytes, picture));
        EXPECT_EQ(picture, expected);
        Bitmap32 throughDecoder(1, 1);
        ASSERT_TRUE(DecodePicture(bytes, throughDecoder, "png"));
        EXPECT_EQ(throughDecoder, expected);
        EXPECT_EQ(JpegUprightSize(bytes), std::optional<Size>(expected.GetSize()));
    }
}

TEST(ImageDecoderTest, LargeJpegsDecodeAtTheSmallestScaleThatCoversTheWantedSize)
{
    struct Case {
        std::uint8_t Orientation;
        Size Wanted;
        Size Expected;
    };
    // Stored 400 x 300; orientations 5 to 8 stand it upright as 300 x 400.
    const Case cases[] = {
        {1, {400, 300}, {400, 300}}, {1, {201, 10}, {400, 300}}, {1, {200, 150}, {200, 150}},
        {1, {120, 90}, {200, 150}},  {1, {100, 75}, {100, 75}},  {1, {1, 1}, {50, 38}},
        {1, {800, 600}, {400, 300}}, {6, {150, 200}, {150, 200}}, {6, {200, 150}, {300, 400}},
        {8, {60, 80}, {75, 100}},
    };
    const QImage stored = Asymmetric(400, 300);
    Bitmap32 picture;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Orientation) << " " << c.Wanted.Width << "x" << c.Wanted.Height);
        const std::vector<std::uint8_t> bytes = JpegWithOrientation(stored, c.Orientation);
        ASSERT_TRUE(DecodePicture(bytes, picture, "jpg", c.Wanted));
        EXPECT_EQ(picture.GetSize(), c.Expected);
        EXPECT_EQ(JpegScaledSize(*JpegUprightSize(bytes), c.Wanted), c.Expected);
        EXPECT_EQ(AlphaOf(picture.Pixel(0, 0)), 255u);
    }
    // Half size, upright: the top-left corner of the upright picture is still (nearly) black
    // in red and green, its bottom-right bright.
    ASSERT_TRUE(DecodePicture(JpegWithOrientation(stored, 3), picture, "jpg", Size{200, 150}));
    EXPECT_GT(RedOf(picture.Pixel(0, 0)), 200u);
    EXPECT_LT(RedOf(picture.Pixel(199, 149)), 40u);
}

TEST(ImageDecoderTest, DamagedJpegsDecodeAsQtDecodesThem)
{
    const std::vector<std::uint8_t> whole = JpegWithOrientation(Asymmetric(64, 48), 1);
    const std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    Bitmap32 picture;
    ASSERT_TRUE(DecodePicture(truncated, picture, "jpg"));
    EXPECT_EQ(picture, QtDecoded(truncated));
    EXPECT_FALSE(DecodeJpeg(std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40), picture));
}

TEST(ImageDecoderTest, GifFramesDelaysLoopCountAndTransparency)
{
    AnimatedPicture animation;
    ASSERT_TRUE(DecodeAnimation(FixturePath("two-frames.gif"), animation));
    ASSERT_EQ(animation.Frames.size(), 2u);
    EXPECT_EQ(animation.DelaysMs, (std::vector<int>{200, 500}));
    // Played three times in all: the file stores two repeats after the first run.
    EXPECT_EQ(animation.LoopCount, 2);
    EXPECT_TRUE(animation.HasTransparency);

    const Color32 red = Rgb(255, 0, 0);
    const Color32 blue = Rgb(0, 0, 255);
    for (const Bitmap32& frame : animation.Frames)
        ASSERT_EQ(frame.GetSize(), (Size{4, 4}));
    EXPECT_EQ(AlphaOf(animation.Frames[0].Pixel(0, 0)), 0u);
    EXPECT_EQ(animation.Frames[0].Pixel(3, 3), red);
    // The second frame is the blue patch laid over the first.
    EXPECT_EQ(AlphaOf(animation.Frames[1].Pixel(0, 0)), 0u);
    EXPECT_EQ(animation.Frames[1].Pixel(1, 1), red);
    EXPECT_EQ(animation.Frames[1].Pixel(2, 2), blue);
    EXPECT_EQ(animation.Frames[1].Pixel(3, 3), blue);

    AnimatedPicture endless;
    ASSERT_TRUE(DecodeAnimation(FixturePath("forever.gif"), endless));
    EXPECT_EQ(endless.LoopCount, -1);

    // From memory, and as a still picture (its first frame).
    const std::vector<std::uint8_t> bytes = ReadBytes(FixturePath("two-frames.gif"));
    AnimatedPicture fromMemory;
    ASSERT_TRUE(DecodeAnimation(bytes, fromMemory, "GIF"));
    EXPECT_EQ(fromMemory.Frames.size(), 2u);
    Bitmap32 still;
    ASSERT_TRUE(DecodePicture(bytes, still));
    EXPECT_EQ(still, animation.Frames[0]);

    // A still picture is a one-frame animation that does not repeat.
    AnimatedPicture single;
    ASSERT_TRUE(DecodeAnimation(FixturePath("alpha.png"), single));
    EXPECT_EQ(single.Frames.size(), 1u);
    EXPECT_EQ(single.LoopCount, 0);
}

// A GIF whose canvas is width x height and holds `frames` frames of one black pixel each:
// a few bytes a frame, while every frame decodes to a picture of the whole canvas.
std::vector<std::uint8_t> ManyFrameGif(int width, int height, int frames)
{
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto word = [&gif](int value) {
        gif.push_back(static_cast<std::uint8_t>(value & 0xFF));
        gif.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    word(width);
    word(height);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two palette entries
    for (int i = 0; i < frames; ++i) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});  // 100 ms
        gif.push_back(0x2C);
        word(i % width);
        word(0);
        word(1);
        word(1);
        gif.push_back(0);
        gif.insert(gif.end(), {2, 2, 0x44, 0x01, 0});  // clear, index 0, end
    }
    gif.push_back(0x3B);
    return gif;
}

// The whole-decode path holds every frame at once. A 70 KB GIF of 3000 frames on a
// 1024 x 768 canvas once took 9 GB and most of a minute; now the animation ends with the
// frames that fit into the budget, and a frame count limit bounds files of many small
// frames.
TEST(ImageDecoderTest, AnimationsEndWithTheFramesThatFitTheBudget)
{
    const std::vector<std::uint8_t> bomb = ManyFrameGif(1024, 768, 3000);
    EXPECT_LT(bomb.size(), 80u * 1024);
    AnimatedPicture animation;
    ASSERT_TRUE(DecodeAnimation(bomb, animation, "GIF"));
    const std::int64_t frameBytes = 1024 * 768 * 4;
    EXPECT_EQ(std::int64_t(animation.Frames.size()), kAnimationByteBudget / frameBytes);
    EXPECT_EQ(animation.DelaysMs.size(), animation.Frames.size());
    EXPECT_TRUE(animation.Truncated);
    EXPECT_EQ(animation.Frames.back().GetSize(), (Size{1024, 768}));

    struct Case {
        int Width, Height, Frames;
        AnimationLimits Limits;
        std::size_t Expected;
        bool Truncated;
    };
    const Case cases[] = {
        {8, 8, 50, {kAnimationByteBudget, 7}, 7, true},      // the frame count limit
        {8, 8, 50, {8 * 8 * 4 * 10, 1000}, 10, true},        // the byte budget, exactly filled
        {8, 8, 50, {8 * 8 * 4 * 10 - 1, 1000}, 9, true},     // one byte short of ten frames
        {8, 8, 50, {1, 1000}, 1, true},                      // the first frame is always taken
        {8, 8, 5, {8 * 8 * 4 * 5, 5}, 5, false},             // all that is there, nothing cut
        {8, 8, 1200, {}, std::size_t(kAnimationFrameLimit), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Frames << " frames, " << c.Limits.MaxBytes << " bytes, "
                                          << c.Limits.MaxFrames << " frames at most");
        AnimatedPicture limited;
        ASSERT_TRUE(DecodeAnimation(ManyFrameGif(c.Width, c.Height, c.Frames), limited, "gif", c.Limits));
        EXPECT_EQ(limited.Frames.size(), c.Expected);
        EXPECT_EQ(limited.Truncated, c.Truncated);
    }

    // From a file too.
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const std::string path = directory.filePath("bomb.gif").toStdString();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bomb.data()), std::streamsize(bomb.size()));
    AnimatedPicture fromFile;
    ASSERT_TRUE(DecodeAnimation(path, fromFile, AnimationLimits{kAnimationByteBudget, 3}));
    EXPECT_EQ(fromFile.Frames.size(), 3u);
}

// A BMP header announcing width x height (32 bits a pixel), without its pixels.
std::vector<std::uint8_t> BmpHead(std::int32_t width, std::int32_t height)
{
    std::vector<std::uint8_t> head(54, 0);
    auto put = [&head](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            head[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    head[0] = 'B';
    head[1] = 'M';
    put(2, 54);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(width));
    put(22, static_cast<std::uint32_t>(height));
    head[26] = 1;
    head[28] = 32;
    return head;
}

// Before a large block is inflated whole, its head tells the picture's size; a picture the
// decoders would refuse is refused after a few kilobytes instead of after gigabytes.
TEST(ImageDecoderTest, PictureHeadsTellTheirSize)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto encode = [&image](const char* format) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
        return ToBytes(data);
    };
    const std::vector<std::uint8_t> png = encode("png");
    const std::vector<std::uint8_t> jpeg = encode("jpg");
    auto head = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
        return std::span(bytes.data(), std::min(size, bytes.size()));
    };
    const Size expected{300, 200};
    EXPECT_EQ(PictureSizeFromHead(head(png, 64), "PNG"), expected);
    EXPECT_EQ(PictureSizeFromHead(head(png, 64)), expected);
    EXPECT_EQ(PictureSizeFromHead(head(png, 64), ".JPG"), expected);  // the content decides
    EXPECT_EQ(PictureSizeFromHead(head(jpeg, 64 * 1024), "jpg"), expected);
    const std::vector<std::uint8_t> huge = BmpHead(20000, 10000);
    EXPECT_EQ(PictureSizeFromHead(huge, "BMP"), (Size{20000, 10000}));
    EXPECT_TRUE(PictureTooLargeToDecode(Size{20000, 10000}));
    // What the head does not tell: too few bytes, not a picture, nothing.
    EXPECT_EQ(PictureSizeFromHead(head(png, 12), "PNG"), std::nullopt);
    EXPECT_EQ(PictureSizeFromHead(std::vector<std::uint8_t>(500, 0x41), "PNG"), std::nullopt);
    EXPECT_EQ(PictureSizeFromHead({}, "PNG"), std::nullopt);

    // Refused by the head: a size beyond the limit, and a PNG or BMP header the decoders
    // cannot read (a BMP beyond their own size limit: more bytes would not help). Not
    // refused: what may still decode, and what is no picture at all (the decoders judge
    // that once it is read).
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Head;
        bool Refused;
    };
    const Case cases[] = {
        {"BMP of 20000 x 10000", BmpHead(20000, 10000), true},
        {"BMP of 30000 x 20000", BmpHead(30000, 20000), true},
        {"PNG cut in its header", {png.begin(), png.begin() + 12}, true},
        {"BMP of 300 x 200", BmpHead(300, 200), false},
        {"PNG of 300 x 200", {png.begin(), png.begin() + 64}, false},
        {"JPEG before its frame header", {jpeg.begin(), jpeg.begin() + 64}, false},
        {"no picture", std::vector<std::uint8_t>(500, 0x41), false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureHeadRefused(c.Head, "BMP"), c.Refused) << c.Name;

    // The limit is the decoders' own: a picture of exactly that many bytes is accepted, one
    // more row is not, and such a picture really does not decode.
    const std::int64_t limit = DecodedPictureByteLimit();
    const int width = 4096;
    const int rows = static_cast<int>(limit / (width * 4));
    EXPECT_FALSE(PictureTooLargeToDecode(Size{width, rows}));
    EXPECT_TRUE(PictureTooLargeToDecode(Size{width, rows + 1}));
    EXPECT_GT(PictureFileByteLimit(), limit);
    std::vector<std::uint8_t> tooLarge = BmpHead(width, rows + 1);
    tooLarge.resize(tooLarge.size() + 4096, 0);
    Bitmap32 picture;
    EXPECT_FALSE(DecodePicture(tooLarge, picture, "BMP"));
}

TEST(ImageDecoderTest, UndecodableInputFailsCleanly)
{
    std::vector<std::uint8_t> garbage(300);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::vector<std::uint8_t> png = ReadBytes(FixturePath("alpha.png"));
    const std::vector<std::uint8_t> truncatedPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::vector<std::uint8_t> gif = ReadBytes(FixturePath("two-frames.gif"));
    const std::vector<std::uint8_t> gifHeaderOnly(gif.begin(), gif.begin() + 13);

    Bitmap32 picture(3, 3);
    const std::vector<const std::vector<std::uint8_t>*> undecodable{&garbage, &truncatedPng, &gifHeaderOnly};
    for (const std::vector<std::uint8_t>* bytes : undecodable) {
        EXPECT_FALSE(DecodePicture(*bytes, picture));
        EXPECT_TRUE(picture.IsEmpty());
        AnimatedPicture animation;
        EXPECT_FALSE(DecodeAnimation(*bytes, animation, "gif"));
        EXPECT_TRUE(animation.Frames.empty());
    }
    EXPECT_FALSE(DecodePicture(std::vector<std::uint8_t>{}, picture));
    EXPECT_FALSE(DecodePicture(garbage, picture, ".JPG"));
    EXPECT_FALSE(DecodePicture(std::string("/nonexistent/picture.png"), picture));
    AnimatedPicture animation;
    EXPECT_FALSE(DecodeAnimation(std::string("/nonexistent/animation.gif"), animation));
}

TEST(ImageDecoderTest, QImageConversions)
{
    // Premultiplied input is brought back to straight alpha.
    QImage premultiplied(2, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixel(0, 0, qRgba(100, 50, 0, 128));  // already premultiplied values
    premultiplied.setPixel(1, 0, qRgba(255, 255, 255, 255));
    const Bitmap32 straight = FromQImage(premultiplied);
    ASSERT_EQ(straight.GetSize(), (Size{2, 1}));
    EXPECT_TRUE(Near(straight.Pixel(0, 0), Argb(128, 199, 100, 0), 1)) << std::hex << straight.Pixel(0, 0);
    EXPECT_EQ(straight.Pixel(1, 0), Rgb(255, 255, 255));

    Bitmap32 bitmap(3, 2);
    for (int i = 0; i < 6; ++i)
        bitmap.Bits()[i] = Argb(static_cast<std::uint32_t>(i * 40), 1, 2, static_cast<std::uint32_t>(i));
    const QImage image = ToQImage(bitmap);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(2, 1), Argb(200, 1, 2, 5));
    EXPECT_EQ(FromQImage(image), bitmap);
    EXPECT_TRUE(ToQImage(Bitmap32{}).isNull());
    EXPECT_TRUE(FromQImage(QImage{}).IsEmpty());
}

}  // namespace
}  // namespace lumivane
