#include "platform/JpegDecoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

#include "common/BitmapPool.h"
#include "platform/ImageDecoder.h"

namespace lumivane {

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::uint16_t Read16(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t Read32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                     : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}

// The orientation tag of the first IFD of an EXIF block (the bytes after "Exif\0\0").
int OrientationFromTiff(std::span<const std::uint8_t> tiff)
{
    if (tiff.size() < 8)
        return 1;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return 1;
    if (Read16(tiff.data() + 2, bigEndian) != 42)
        return 1;
    const std::uint32_t ifd = Read32(tiff.data() + 4, bigEndian);
    if (ifd > tiff.size() || tiff.size() - ifd < 2)
        return 1;
    const std::size_t count = Read16(tiff.data() + ifd, bigEndian);
    const std::size_t first = ifd + 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = first + i * 12;
        if (entry + 12 > tiff.size())
            break;
        if (Read16(tiff.data() + entry, bigEndian) != 0x0112)
            continue;
        // A SHORT of count 1 sits in the first two bytes of the value field.
        const int value = Read16(tiff.data() + entry + 8, bigEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

bool SwapsSides(int orientation) { return orientation >= 5; }

// Writes `source` turned upright by `orientation` into `target`.
void Orient(const Bitmap32& source, Bitmap32& target, int orientation)
{
    const int sw = source.Width();
    const int sh = source.Height();
    if (SwapsSides(orientation))
        target.SetSize(sh, sw);
    else
        target.SetSize(sw, sh);
    const int tw = target.Width();
    const int th = target.Height();
    for (int y = 0; y < th; ++y) {
        Color32* out = target.Row(y);
        switch (orientation) {
        case 2: {
            const Color32* in = source.Row(y);
            for (int x = 0; x < tw; ++x)
                out[x] = in[sw - 1 - x];
            break;
        }
        case 3: {
            const Color32* in = source.Row(sh - 1 - y);
            for (int x = 0; x < tw; ++x)
                out[x] = in[sw - 1 - x];
            break;
        }
        case 4: {
            const Color32* in = source.Row(sh - 1 - y);
            for (int x = 0; x < tw; ++x)
                out[x] = in[x];
            break;
        }
        case 5:
            for (int x = 0; x < tw; ++x)
                out[x] = source.Pixel(y, x);
            break;
        case 6:
            for (int x = 0; x < tw; ++x)
                out[x] = source.Pixel(y, sh - 1 - x);
            break;
        case 7:
            for (int x = 0; x < tw; ++x)
                out[x] = source.Pixel(sw - 1 - y, sh - 1 - x);
            break;
        case 8:
            for (int x = 0; x < tw; ++x)
                out[x] = source.Pixel(sw - 1 - y, x);
            break;
        default: {
            const Color32* in = source.Row(y);
            for (int x = 0; x < tw; ++x)
                out[x] = in[x];
            break;
        }
        }
    }
}

struct Header {
    int Width = 0;
    int Height = 0;
    int Colorspace = 0;
};

std::optional<Header> ReadHeader(tjhandle handle, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > std::numeric_limits<unsigned long>::max())
        return std::nullopt;
    Header header;
    int subsampling = 0;
    if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &header.Width,
                            &header.Height, &subsampling, &header.Colorspace) != 0)
        return std::nullopt;
    if (header.Width <= 0 || header.Height <= 0)
        return std::nullopt;
    return header;
}

int Scaled(int size, const tjscalingfactor& factor) { return TJSCALED(size, factor); }

// The smallest fast scale of at most 1 whose picture (in the file's own orientation) is at
// least wanted x wanted in both directions.
tjscalingfactor ChooseScale(int width, int height, Size wanted)
{
    tjscalingfactor best{1, 1};
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    if (!factors)
        return best;
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        // Only 1/2, 1/4 and 1/8 have the decoder's fast reduced transforms; the other
        // eighths go through plain C code that is slower than decoding at half size.
        const bool fast = f.num == f.denom || (f.num == 1 && (f.denom == 2 || f.denom == 4 || f.denom == 8));
        if (!fast)
            continue;
        const int w = Scaled(width, f);
        const int h = Scaled(height, f);
        if (w < wanted.Width || h < wanted.Height)
            continue;
        if (w < Scaled(width, best) || (w == Scaled(width, best) && h < Scaled(height, best)))
            best = f;
    }
    return best;
}

}  // namespace

bool LooksLikeJpeg(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

int JpegOrientation(std::span<const std::uint8_t> bytes)
{
    if (!LooksLikeJpeg(bytes))
        return 1;
    std::size_t pos = 2;
    // The segments before the first scan; APP1 "Exif" carries the orientation.
    while (pos + 4 <= bytes.size()) {
        if (bytes[pos] != 0xFF)
            return 1;
        const std::uint8_t marker = bytes[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return 1;
        const std::size_t length = static_cast<std::size_t>(bytes[pos + 2] << 8 | bytes[pos + 3]);
        if (length < 2 || pos + 2 + length > bytes.size())
            return 1;
        const std::span<const std::uint8_t> body = bytes.subspan(pos + 4, length - 2);
        static constexpr std::uint8_t Exif[] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && body.size() >= sizeof Exif && std::equal(std::begin(Exif), std::end(Exif), body.begin()))
            return OrientationFromTiff(body.subspan(sizeof Exif));
        pos += 2 + length;
    }
    return 1;
}

std::optional<Size> JpegUprightSize(std::span<const std::uint8_t> bytes)
{
    if (!LooksLikeJpeg(bytes))
        return std::nullopt;
    const Handle handle(tjInitDecompress());
    if (!handle)
        return std::nullopt;
    const std::optional<Header> header = ReadHeader(handle.get(), bytes);
    if (!header)
        return std::nullopt;
    if (SwapsSides(JpegOrientation(bytes)))
        return Size{header->Height, header->Width};
    return Size{header->Width, header->Height};
}

Size JpegScaledSize(Size upright, Size wanted)
{
    const tjscalingfactor f = ChooseScale(upright.Width, upright.Height, wanted);
    return {Scaled(upright.Width, f), Scaled(upright.Height, f)};
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, Bitmap32& out, std::optional<Size> wanted)
{
    if (!LooksLikeJpeg(bytes))
        return false;
    const Handle handle(tjInitDecompress());
    if (!handle)
        return false;
    const std::optional<Header> header = ReadHeader(handle.get(), bytes);
    // CMYK and YCCK pictures need the conversion of the other decoder.
    if (!header || header->Colorspace == TJCS_CMYK || header->Colorspace == TJCS_YCCK)
        return false;
    // The same size limit as every other picture, whatever the scale.
    if (PictureTooLargeToDecode({header->Width, header->Height}))
        return false;
    const int orientation = JpegOrientation(bytes);
    tjscalingfactor factor{1, 1};
    if (wanted) {
        // The wanted size is upright; the decoder scales the file's own orientation.
        const Size own = SwapsSides(orientation) ? Size{wanted->Height, wanted->Width} : *wanted;
        factor = ChooseScale(header->Width, header->Height, own);
    }
    const int width = Scaled(header->Width, factor);
    const int height = Scaled(header->Height, factor);
    Bitmap32 turned;
    Bitmap32& target = orientation == 1 ? out : turned;
    if (orientation == 1)
        out.SetSize(width, height);
    else
        SizeFromPool(turned, width, height);
    if (target.Width() != width || target.Height() != height)
        return false;
    // 0xAARRGGBB in memory order is B, G, R, A; the decoder sets the alpha bytes to 0xFF.
    const int result = tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                                     reinterpret_cast<unsigned char*>(target.Bits()), width,
                                     width * static_cast<int>(sizeof(Color32)), height, TJPF_BGRA, 0);
    // A warning (damaged data the decoder got past) leaves the picture to the other decoder,
    // which shows such files as it always has.
    if (result != 0) {
        if (orientation != 1)
            RecycleBitmap(std::move(turned));
        return false;
    }
    if (orientation != 1) {
        Orient(turned, out, orientation);
        RecycleBitmap(std::move(turned));
    }
    return true;
}

}  // namespace lumivane
