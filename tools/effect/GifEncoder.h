#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane::effect {

// The colours of one GIF frame: at most 256 entries, and the entry of every pixel.
struct IndexedPicture {
    std::vector<Color32> Palette;       // opaque colours, at most 256
    std::vector<std::uint8_t> Indexes;  // row-major, one per pixel of the area
};

// Reduces `area` of `picture` to at most 256 colours. A picture of 256 colours or fewer
// keeps them exactly; otherwise a median-cut palette of the area's own colours is made and
// the pixels are mapped to it through an 8 x 8 ordered dither, which stays still from frame
// to frame where the picture does (error diffusion would make every frame crawl). Alpha is
// ignored: the frames of a transition are opaque.
IndexedPicture ReduceColors(const Bitmap32& picture, const Rect& area);

// LZW-compresses colour indexes as a GIF image's data: the minimum code size byte is not
// included; the codes are packed into `out` without the sub-block framing.
void CompressLzw(const std::vector<std::uint8_t>& indexes, int minimumCodeSize, std::vector<std::uint8_t>& out);

// Writes an animated GIF frame by frame, each as it comes, so a long animation never holds
// more than two frames. Every frame is a full picture of the animation's size; only the
// area that differs from the previous frame is stored, with its own palette, over what is
// already shown. The animation repeats forever.
class GifEncoder {
public:
    // Receives the file's bytes in order; returns false when they cannot be written.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    GifEncoder(Size size, Sink sink);

    // Adds one frame (of the animation's size) shown for delayCs hundredths of a second.
    // Returns false once the sink has failed.
    bool AddFrame(const Bitmap32& frame, int delayCs);
    // Writes the end of the file. An animation without frames writes nothing.
    bool Finish();

    int FrameCount() const { return m_frames; }

private:
    bool Write(const std::vector<std::uint8_t>& bytes);
    bool WriteHeader();

    Size m_size;
    Sink m_sink;
    Bitmap32 m_previous;
    int m_frames = 0;
    bool m_failed = false;
};

}  // namespace lumivane::effect
