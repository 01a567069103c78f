#include "platform/ImageDecoder.h"
#include "platform/GifTransparency.h"
#include "platform/JpegDecoder.h"
#include "platform/QtImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace lumivane {

QByteArray FormatFromHint(const std::string& hint)
{
    QByteArray format = QByteArray::fromStdString(hint).toLower();
    if (format.startsWith('.'))
        format.remove(0, 1);
    if (format == "jpeg")
        format = "jpg";
    return format;
}

namespace {

// Prepares a reader on `device`; the hint is only a first guess, the content decides.
void Configure(QImageReader& reader, const QByteArray& format)
{
    if (!format.isEmpty())
        reader.setFormat(format);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

// Copies the image into `out`, reusing its memory: the 32-bit formats are copied as they
// are, any other is converted once (in place where Qt can).
bool CopyInto(QImage& image, Bitmap32& out)
{
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    // Format_RGB32 keeps 0xFF in its alpha byte, so both read as 0xAARRGGBB.
    out.SetSize(image.width(), image.height());
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * sizeof(Color32);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.Row(y), image.constScanLine(y), rowBytes);
    return !out.IsEmpty();
}

bool ReadStill(QIODevice& device, const QByteArray& format, Bitmap32& out)
{
    QImageReader reader(&device);
    Configure(reader, format);
    QImage image;
    if (!reader.read(&image) || image.isNull() || !CopyInto(image, out)) {
        out.SetSize(0, 0);
        return false;
    }
    return true;
}

bool HasTransparentPixel(const Bitmap32& bitmap)
{
    const Color32* pixels = bitmap.Bits();
    const std::size_t count = static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
    Color32 all = 0xFF000000u;
    for (std::size_t i = 0; i < count; ++i)
        all &= pixels[i];
    return (all & 0xFF000000u) != 0xFF000000u;
}

// The bytes a frame of this size takes decoded, at 4 bytes a pixel; 0 for no size.
std::int64_t FrameBytes(const QSize& size)
{
    if (!size.isValid())
        return 0;
    return std::int64_t(size.width()) * std::int64_t(size.height()) * std::int64_t(sizeof(Color32));
}

bool ReadFrames(QIODevice& device, const QByteArray& format, const AnimationLimits& limits, AnimatedPicture& out)
{
    out = AnimatedPicture{};
    QImageReader reader(&device);
    Configure(reader, format);
    std::int64_t decodedBytes = 0;
    QImage image;
    // The reader tells the size of the next frame before decoding it; when it does not,
    // the frames so far are the best guess (a GIF's frames all have its canvas size).
    QSize frameSize = reader.size();
    for (;;) {
        const std::int64_t nextBytes = FrameBytes(frameSize);
        if (nextBytes > DecodedPictureByteLimit()) {
            out.Truncated = !out.Frames.empty();
            break;
        }
        if (!out.Frames.empty() && (std::ssize(out.Frames) >= limits.MaxFrames ||
                                    decodedBytes + nextBytes > limits.MaxBytes)) {
            out.Truncated = true;
            break;
        }
        // A broken frame in the middle ends the animation with the frames read so far.
        if (!reader.read(&image) || image.isNull())
            break;
        out.Frames.push_back(FromQImage(image));
        out.DelaysMs.push_back(std::max(0, reader.nextImageDelay()));
        out.HasTransparency = out.HasTransparency || HasTransparentPixel(out.Frames.back());
        decodedBytes += FrameBytes(image.size());
        if (!reader.supportsAnimation() || !reader.canRead())
            break;
        const QSize announced = reader.size();
        frameSize = announced.isValid() ? announced : image.size();
    }
    if (out.Frames.empty())
        return false;
    out.LoopCount = reader.supportsAnimation() ? reader.loopCount() : 0;
    return true;
}

QByteArray Wrap(std::span<const std::uint8_t> bytes)
{
    // No copy: the bytes outlive the reader within each call.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

bool DecodePicture(std::span<const std::uint8_t> bytes, Bitmap32& out, const std::string& formatHint)
{
    QByteArray data = Wrap(bytes);
    QBuffer buffer(&data);
    if (bytes.empty() || !buffer.open(QIODevice::ReadOnly)) {
        out.SetSize(0, 0);
        return false;
    }
    // A JPEG, whatever its hint says, goes to libjpeg-turbo first, straight into `out`.
    if (DecodeJpeg(bytes, out))
        return true;
    return ReadStill(buffer, FormatFromHint(formatHint), out);
}

bool DecodePicture(std::span<const std::uint8_t> bytes, Bitmap32& out, const std::string& formatHint, Size wanted)
{
    if (DecodeJpeg(bytes, out, wanted))
        return true;
    return DecodePicture(bytes, out, formatHint);
}

bool DecodePicture(const std::string& path, Bitmap32& out)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        out.SetSize(0, 0);
        return false;
    }
    // A JPEG file within the decoders' limits is read whole and decoded by libjpeg-turbo.
    char magic[3] = {};
    if (file.peek(magic, sizeof magic) == sizeof magic && file.size() <= PictureFileByteLimit() &&
        LooksLikeJpeg(std::span(reinterpret_cast<const std::uint8_t*>(magic), sizeof magic))) {
        const QByteArray all = file.readAll();
        if (DecodeJpeg(std::span(reinterpret_cast<const std::uint8_t*>(all.constData()), static_cast<std::size_t>(all.size())), out))
            return true;
        file.seek(0);
    }
    return ReadStill(file, FormatFromHint(QFileInfo(file.fileName()).suffix().toStdString()), out);
}

bool DecodeAnimation(const std::vector<std::uint8_t>& bytes, AnimatedPicture& out, const std::string& formatHint,
                     const AnimationLimits& limits)
{
    QByteArray data = Wrap(bytes);
    QBuffer buffer(&data);
    if (bytes.empty() || !buffer.open(QIODevice::ReadOnly)) {
        out = AnimatedPicture{};
        return false;
    }
    if (!ReadFrames(buffer, FormatFromHint(formatHint), limits, out))
        return false;
    out.TransparentColor = GifTransparentColor(bytes);
    return true;
}

bool DecodeAnimation(const std::string& path, AnimatedPicture& out, const AnimationLimits& limits)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        out = AnimatedPicture{};
        return false;
    }
    if (!ReadFrames(file, FormatFromHint(QFileInfo(file.fileName()).suffix().toStdString()), limits, out))
        return false;
    // The palettes and extensions before the first frame are near the start of the file.
    constexpr qint64 HeaderBytes = 1 << 20;
    if (file.seek(0)) {
        const QByteArray head = file.read(HeaderBytes);
        out.TransparentColor = GifTransparentColor(
            std::span(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size())));
    }
    return true;
}

std::int64_t DecodedPictureByteLimit()
{
    // The limit is in megabytes; 0 means the decoders have none.
    const int megabytes = QImageReader::allocationLimit();
    if (megabytes <= 0)
        return std::numeric_limits<std::int64_t>::max() / 2;
    return std::int64_t(megabytes) << 20;
}

bool PictureTooLargeToDecode(Size size)
{
    return FrameBytes(QSize(size.Width, size.Height)) > DecodedPictureByteLimit();
}

std::int64_t PictureFileByteLimit()
{
    const std::int64_t decoded = DecodedPictureByteLimit();
    return decoded + decoded / 16;
}

std::optional<Size> PictureSizeFromHead(std::span<const std::uint8_t> head, const std::string& formatHint)
{
    if (head.empty())
        return std::nullopt;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(head.data()), static_cast<qsizetype>(head.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    Configure(reader, FormatFromHint(formatHint));
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return Size{size.width(), size.height()};
}

bool PictureHeadRefused(std::span<const std::uint8_t> head, const std::string& formatHint)
{
    if (const std::optional<Size> size = PictureSizeFromHead(head, formatHint))
        return PictureTooLargeToDecode(*size);
    // These bytes hold no size the decoders can read. For the formats whose header is at a
    // fixed place right at the start, no further bytes will change that.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(head.data()), static_cast<qsizetype>(head.size()));
    QBuffer buffer(&data);
    if (head.empty() || !buffer.open(QIODevice::ReadOnly))
        return false;
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return format == "png" || format == "bmp";
}

bool DecoderKnowsExtension(const std::string& extension)
{
    const QByteArray format = FormatFromHint(extension);
    return !format.isEmpty() && QImageReader::supportedImageFormats().contains(format);
}

bool EncodePng(const Bitmap32& bitmap, const std::string& path)
{
    if (bitmap.IsEmpty())
        return false;
    QImageWriter writer(QString::fromStdString(path), "png");
    return writer.write(ToQImage(bitmap));
}

QImage ToQImage(const Bitmap32& bitmap)
{
    if (bitmap.IsEmpty())
        return {};
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width()) * sizeof(Color32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.Row(y), rowBytes);
    return image;
}

Bitmap32 FromQImage(const QImage& image)
{
    if (image.isNull())
        return {};
    // Format_ARGB32 holds exactly our 0xAARRGGBB, not premultiplied, in native byte order.
    const QImage argb = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return {};
    Bitmap32 bitmap(argb.width(), argb.height());
    const std::size_t rowBytes = static_cast<std::size_t>(argb.width()) * sizeof(Color32);
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(bitmap.Row(y), argb.constScanLine(y), rowBytes);
    return bitmap;
}

}  // namespace lumivane
