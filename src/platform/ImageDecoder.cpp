#include "platform/ImageDecoder.h"
#include "platform/GifTransparency.h"
#include "platform/QtImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>

namespace lumivane {

namespace {

QByteArray FormatFromHint(const std::string& hint)
{
    QByteArray format = QByteArray::fromStdString(hint).toLower();
    if (format.startsWith('.'))
        format.remove(0, 1);
    if (format == "jpeg")
        format = "jpg";
    return format;
}

// Prepares a reader on `device`; the hint is only a first guess, the content decides.
void Configure(QImageReader& reader, const QByteArray& format)
{
    if (!format.isEmpty())
        reader.setFormat(format);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

bool ReadStill(QIODevice& device, const QByteArray& format, Bitmap32& out)
{
    out.SetSize(0, 0);
    QImageReader reader(&device);
    Configure(reader, format);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    out = FromQImage(image);
    return !out.IsEmpty();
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

bool ReadFrames(QIODevice& device, const QByteArray& format, AnimatedPicture& out)
{
    out = AnimatedPicture{};
    QImageReader reader(&device);
    Configure(reader, format);
    QImage image;
    // A broken frame in the middle ends the animation with the frames read so far.
    while (reader.read(&image) && !image.isNull()) {
        out.Frames.push_back(FromQImage(image));
        out.DelaysMs.push_back(std::max(0, reader.nextImageDelay()));
        out.HasTransparency = out.HasTransparency || HasTransparentPixel(out.Frames.back());
        if (!reader.supportsAnimation() || !reader.canRead())
            break;
    }
    if (out.Frames.empty())
        return false;
    out.LoopCount = reader.supportsAnimation() ? reader.loopCount() : 0;
    return true;
}

QByteArray Wrap(const std::vector<std::uint8_t>& bytes)
{
    // No copy: the bytes outlive the reader within each call.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

bool DecodePicture(const std::vector<std::uint8_t>& bytes, Bitmap32& out, const std::string& formatHint)
{
    QByteArray data = Wrap(bytes);
    QBuffer buffer(&data);
    if (bytes.empty() || !buffer.open(QIODevice::ReadOnly)) {
        out.SetSize(0, 0);
        return false;
    }
    return ReadStill(buffer, FormatFromHint(formatHint), out);
}

bool DecodePicture(const std::string& path, Bitmap32& out)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        out.SetSize(0, 0);
        return false;
    }
    return ReadStill(file, FormatFromHint(QFileInfo(file.fileName()).suffix().toStdString()), out);
}

bool DecodeAnimation(const std::vector<std::uint8_t>& bytes, AnimatedPicture& out, const std::string& formatHint)
{
    QByteArray data = Wrap(bytes);
    QBuffer buffer(&data);
    if (bytes.empty() || !buffer.open(QIODevice::ReadOnly)) {
        out = AnimatedPicture{};
        return false;
    }
    if (!ReadFrames(buffer, FormatFromHint(formatHint), out))
        return false;
    out.TransparentColor = GifTransparentColor(bytes);
    return true;
}

bool DecodeAnimation(const std::string& path, AnimatedPicture& out)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        out = AnimatedPicture{};
        return false;
    }
    if (!ReadFrames(file, FormatFromHint(QFileInfo(file.fileName()).suffix().toStdString()), out))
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
