/*
 * Walks a GIF block by block up to its first image, without decoding pixels, and looks up that
 * image's transparent index in the palette that applies to it. The reader class holds the position
 * and checks skips against the span, while Byte() relies on an earlier Has(). Extensions are
 * passed over on the way, and the image's own palette takes precedence over the global one.
 */
#include "platform/GifTransparency.h"

#include <cstring>

namespace lumivane {

namespace {

// A forward reader that refuses to step past the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Has(std::size_t count) const { return m_position + count <= m_bytes.size(); }
    std::uint8_t Byte() { return m_bytes[m_position++]; }
    std::size_t Position() const { return m_position; }
    bool Skip(std::size_t count)
    {
        if (!Has(count))
            return false;
        m_position += count;
        return true;
    }
    // Data sub-blocks: a length byte, that many bytes, until a zero length.
    bool SkipSubBlocks()
    {
        while (Has(1)) {
            const std::uint8_t length = Byte();
            if (length == 0)
                return true;
            if (!Skip(length))
                return false;
        }
        return false;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

constexpr std::uint8_t ExtensionIntroducer = 0x21;
constexpr std::uint8_t ImageSeparator = 0x2C;
constexpr std::uint8_t GraphicControlLabel = 0xF9;

// The low three bits n stand for 2^(n+1) entries of three bytes: 0x80 gives 6 bytes and 0x87 gives
// 768. Without the high bit there is no table.
std::size_t PaletteBytes(std::uint8_t packed) { return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0u; }

}  // namespace

std::optional<Color32> GifTransparentColor(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // These 13 bytes cover the signature and the screen descriptor, so the fixed skips and the
    // Byte() below stay in range.
    if (!reader.Has(13) || (std::memcmp(bytes.data(), "GIF87a", 6) != 0 && std::memcmp(bytes.data(), "GIF89a", 6) != 0))
        return std::nullopt;
    reader.Skip(10);
    const std::uint8_t screenPacked = reader.Byte();
    reader.Skip(2);
    const std::size_t globalPalette = reader.Position();
    const std::size_t globalPaletteBytes = PaletteBytes(screenPacked);
    if (!reader.Skip(globalPaletteBytes))
        return std::nullopt;

    int transparentIndex = -1;  // of the graphic control block before the first frame
    while (reader.Has(1)) {
        const std::uint8_t introducer = reader.Byte();
        if (introducer == ExtensionIntroducer) {
            if (!reader.Has(1))
                return std::nullopt;
            const std::uint8_t label = reader.Byte();
            if (label == GraphicControlLabel && reader.Has(6)) {
                const std::size_t start = reader.Position();
                // block size 4, packed fields, delay (2), transparent index, terminator
                const std::uint8_t packed = bytes[start + 1];
                // Read by index, leaving the position at the size byte so that SkipSubBlocks can
                // pass this block like any other. A later control block replaces the index.
                transparentIndex = (packed & 0x01) ? bytes[start + 4] : -1;
            }
            if (!reader.SkipSubBlocks())
                return std::nullopt;
            continue;
        }
        if (introducer != ImageSeparator || transparentIndex < 0 || !reader.Has(9))
            return std::nullopt;
        reader.Skip(8);
        const std::uint8_t imagePacked = reader.Byte();
        const std::size_t localPaletteBytes = PaletteBytes(imagePacked);
        const std::size_t palette = localPaletteBytes ? reader.Position() : globalPalette;
        const std::size_t paletteBytes = localPaletteBytes ? localPaletteBytes : globalPaletteBytes;
        // With an 8-entry palette of 24 bytes, index 7 ends at byte 24 and fits; index 8 would end
        // at 27 and gives no colour.
        const std::size_t entry = 3u * static_cast<std::size_t>(transparentIndex);
        if (entry + 3 > paletteBytes || palette + entry + 3 > bytes.size())
            return std::nullopt;
        const std::uint8_t* rgb = bytes.data() + palette + entry;
        return 0xFF000000u | (Color32{rgb[0]} << 16) | (Color32{rgb[1]} << 8) | Color32{rgb[2]};
    }
    return std::nullopt;
}

}  // namespace lumivane
