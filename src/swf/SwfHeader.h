#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace lumivane {

// A Flash file that cannot be read: a wrong signature, a truncated or damaged header or
// body, or sizes beyond what a movie can have.
class SwfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SwfCompression { None, Zlib, Lzma };  // "FWS", "CWS", "ZWS"

// The largest uncompressed file a movie may claim, and the largest stage side in pixels.
constexpr std::uint32_t kMaxSwfFileLength = 256u << 20;
constexpr std::int32_t kMaxSwfStageSide = 16384;

// What the start of a movie tells: its header and the frame rectangle and rates that follow
// it in the (inflated) body.
struct SwfHeader {
    SwfCompression Compression = SwfCompression::None;
    std::uint8_t Version = 0;
    std::uint32_t FileLength = 0;  // the uncompressed file, header included
    std::int32_t Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;  // twips
    std::uint16_t FrameRate = 0;   // 8.8 fixed point, frames per second
    std::uint16_t FrameCount = 0;
    std::size_t BodyOffset = 0;    // of the first tag in the uncompressed file

    // The movie's size in pixels, as the frame rectangle's far corner gives it.
    std::int32_t Width() const { return Xmax / 20; }
    std::int32_t Height() const { return Ymax / 20; }
};

// Reads the header and frame rectangle of a movie; a compressed body is inflated only as
// far as they need. Throws SwfError for anything that is not a readable movie of a sane
// size.
SwfHeader ReadSwfHeader(const std::uint8_t* data, std::size_t size);

// The whole movie as an uncompressed ("FWS") file, its length field telling its real
// length. The inflated body is bounded by the header's length (at most kMaxSwfFileLength);
// a body that ends early or does not inflate throws SwfError.
std::vector<std::uint8_t> UncompressedSwf(const std::uint8_t* data, std::size_t size);

}  // namespace lumivane
