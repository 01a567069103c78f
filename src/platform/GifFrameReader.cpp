#include "platform/GifFrameReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <span>

#include "platform/GifTransparency.h"
#include "platform/QtImage.h"

namespace lumivane {

namespace {

// The palettes and extensions before the first frame lie near the start of the file.
constexpr qint64 kHeaderBytes = 1 << 20;

bool Skip(QIODevice& device, qint64 bytes) { return bytes <= 0 || device.skip(bytes) == bytes; }

// The delay of every frame of a GIF as the file stores it, in milliseconds, found by
// walking the blocks without decoding them. The image readers put a floor under short
// delays; the show plays the file's own. Stops at the first block that does not read.
std::vector<int> ScanGifDelays(QIODevice& device)
{
    std::vector<int> delays;
    if (!device.seek(0))
        return delays;
    const QByteArray header = device.read(13);
    if (header.size() != 13 || !header.startsWith("GIF8"))
        return delays;
    const auto colourTableBytes = [](char packed) {
        return (packed & 0x80) ? qint64{3} << ((packed & 0x07) + 1) : qint64{0};
    };
    // The data sub-blocks after an extension or an image; the first block's bytes are kept.
    const auto readSubBlocks = [&device](QByteArray* first) {
        for (bool isFirst = true;; isFirst = false) {
            char length = 0;
            if (!device.getChar(&length))
                return false;
            const auto size = static_cast<unsigned char>(length);
            if (size == 0)
                return true;
            if (isFirst && first) {
                *first = device.read(size);
                if (first->size() != size)
                    return false;
            } else if (!Skip(device, size)) {
                return false;
            }
        }
    };
    if (!Skip(device, colourTableBytes(header[10])))
        return delays;
    int pendingDelay = 0;
    char introducer = 0;
    while (device.getChar(&introducer)) {
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            char label = 0;
            QByteArray control;
            if (!device.getChar(&label) || !readSubBlocks(label == static_cast<char>(0xF9) ? &control : nullptr))
                break;
            if (control.size() >= 3)
                pendingDelay = (static_cast<unsigned char>(control[1]) | static_cast<unsigned char>(control[2]) << 8) * 10;
        } else if (introducer == 0x2C) {
            const QByteArray descriptor = device.read(9);
            if (descriptor.size() != 9 || !Skip(device, colourTableBytes(descriptor[8])) || !Skip(device, 1) ||
                !readSubBlocks(nullptr))
                break;
            delays.push_back(pendingDelay);
            pendingDelay = 0;
        } else {
            break;
        }
    }
    return delays;
}

}  // namespace

// The device the frames are read from, and the reader over it; a rewind makes a new reader
// at the device's start, since an image reader only goes forward.
struct GifFrameReader::Source {
    std::vector<std::uint8_t> Bytes;
    QByteArray Data;
    std::unique_ptr<QIODevice> Device;
    QByteArray Format;
    std::unique_ptr<QImageReader> Reader;
};

GifFrameReader::GifFrameReader(std::unique_ptr<Source> source) : m_source(std::move(source)) {}

GifFrameReader::~GifFrameReader() = default;

std::unique_ptr<GifFrameReader> GifFrameReader::FromBytes(std::vector<std::uint8_t> bytes, const std::string& formatHint)
{
    if (bytes.empty())
        return nullptr;
    auto source = std::make_unique<Source>();
    source->Bytes = std::move(bytes);
    // No copy: the bytes live as long as the source.
    source->Data = QByteArray::fromRawData(reinterpret_cast<const char*>(source->Bytes.data()),
                                           static_cast<qsizetype>(source->Bytes.size()));
    auto buffer = std::make_unique<QBuffer>(&source->Data);
    if (!buffer->open(QIODevice::ReadOnly))
        return nullptr;
    source->Device = std::move(buffer);
    source->Format = FormatFromHint(formatHint);
    std::unique_ptr<GifFrameReader> reader(new GifFrameReader(std::move(source)));
    if (!reader->Start())
        return nullptr;
    reader->m_transparentColor = GifTransparentColor(reader->m_source->Bytes);
    return reader;
}

std::unique_ptr<GifFrameReader> GifFrameReader::FromFile(const std::string& path)
{
    auto source = std::make_unique<Source>();
    auto file = std::make_unique<QFile>(QString::fromStdString(path));
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    source->Format = FormatFromHint(QFileInfo(file->fileName()).suffix().toStdString());
    const QByteArray head = file->read(kHeaderBytes);
    source->Device = std::move(file);
    std::unique_ptr<GifFrameReader> reader(new GifFrameReader(std::move(source)));
    if (!reader->Start())
        return nullptr;
    reader->m_transparentColor = GifTransparentColor(
        std::span(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size())));
    return reader;
}

bool GifFrameReader::Start()
{
    m_delaysMs = ScanGifDelays(*m_source->Device);
    if (!Rewind())
        return false;
    QImageReader& reader = *m_source->Reader;
    if (!reader.canRead())
        return false;
    // Both are found by scanning the file's blocks, without decoding a frame.
    m_frameCount = reader.supportsAnimation() ? std::max(reader.imageCount(), 1) : 1;
    m_loopCount = reader.supportsAnimation() ? reader.loopCount() : 0;
    return true;
}

bool GifFrameReader::Rewind()
{
    Source& source = *m_source;
    source.Reader.reset();
    if (!source.Device->seek(0))
        return false;
    source.Reader = std::make_unique<QImageReader>(source.Device.get());
    if (!source.Format.isEmpty())
        source.Reader->setFormat(source.Format);
    source.Reader->setDecideFormatFromContent(true);
    m_frameIndex = -1;
    return true;
}

bool GifFrameReader::ReadNext()
{
    QImageReader* reader = m_source->Reader.get();
    if (!reader)
        return false;
    // A still picture has one frame; a reader without animation support would otherwise
    // read nothing more or start over.
    if (m_frameIndex >= 0 && (!reader->supportsAnimation() || !reader->canRead()))
        return false;
    QImage image;
    if (!reader->read(&image) || image.isNull())
        return false;
    Bitmap32 frame = FromQImage(image);
    if (frame.IsEmpty())
        return false;
    m_frame = std::move(frame);
    ++m_frameIndex;
    m_delayMs = m_frameIndex < static_cast<int>(m_delaysMs.size()) ? m_delaysMs[static_cast<std::size_t>(m_frameIndex)]
                                                                 : std::max(0, reader->nextImageDelay());
    return true;
}

}  // namespace lumivane
