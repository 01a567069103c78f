#include "overlays/OverlayAnimation.h"

#include <cstring>

#include "package/MemoryStream.h"
#include "overlays/OverlayData.h"
#include "platform/ImageDecoder.h"

namespace lumivane {

namespace {

// A PNG file starts with these eight bytes, and its first chunk is IHDR with the size.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Whether the bytes are a PNG whose header declares a size the overlays accept; checked
// before decoding so an oversized picture never reaches the decoder.
bool IsAcceptablePng(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kPngSignature, 8) != 0
        || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    const std::uint32_t width = BigEndian32(bytes.data() + 16);
    const std::uint32_t height = BigEndian32(bytes.data() + 20);
    return width > 0 && height > 0 && width <= MaxOverlayPictureSide && height <= MaxOverlayPictureSide;
}

}  // namespace

void TOverlayAnimation::Draw(Bitmap32&, bool, int, std::int32_t elapsedMs)
{
    m_drawnArea = Rect{};
    // A running sum that nobody reads: it wraps like the tick count it sums.
    m_elapsedTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_elapsedTotal)
                                               + static_cast<std::uint32_t>(elapsedMs));
}

void TOverlayAnimation::Notify(int) {}

bool TOverlayAnimation::LoadPicture(TBitmapOverlay& overlay, std::string_view key)
{
    overlay.Empty();
    if (!Provider)
        return false;
    MemoryStream stream;
    if (!Provider->GetStream(stream, key) || stream.Size() == 0 || !IsAcceptablePng(stream.Bytes()))
        return false;
    Bitmap32 picture;
    if (!DecodePicture(stream.Bytes(), picture, "PNG") || picture.IsEmpty())
        return false;
    // The decoder gives exactly the picture's pixels with their alpha: that is the picture
    // drawn over transparent black into a bitmap of its size.
    overlay.Bitmap = std::move(picture);
    return true;
}

bool TOverlayAnimation::ReadString(std::string_view key, std::string& text)
{
    text.clear();
    return Provider && Provider->GetString(text, key);
}

std::int32_t TOverlayAnimation::ReadInteger(std::string_view key)
{
    std::int32_t value = 0;
    if (!Provider || !Provider->GetInteger(value, key))
        return 0;
    return value;
}

Color32 TOverlayAnimation::ReadColor(std::string_view key)
{
    const auto rgb = static_cast<std::uint32_t>(ReadInteger(key));
    return Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool TOverlayAnimation::HasKey(std::string_view key) { return Provider && Provider->Exists(key); }

bool TAnimatedOverlays::Empty(int screen) const
{
    if (screen < 0 || screen >= MaxScreens)
        return true;
    for (const auto& overlay : Lists[static_cast<std::size_t>(screen)])
        if (overlay)
            return false;
    return true;
}

std::int32_t TAnimatedOverlays::TakeElapsed(int screen, std::uint32_t now)
{
    std::uint32_t& last = LastDrawTick[static_cast<std::size_t>(screen)];
    std::int32_t elapsed = 0;
    if (last != 0) {
        // The tick count wraps: the difference is taken modulo 2^32 and a reading from
        // before the last one (a clock set back) counts as no time.
        const auto difference = static_cast<std::int32_t>(now - last);
        elapsed = difference > 0 ? difference : 0;
    }
    last = now;
    return elapsed;
}

}  // namespace lumivane
