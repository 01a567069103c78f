#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// Reads an animated picture (GIF) one frame at a time, so that only the frame on screen is
// held decoded, however many frames the file has. Each frame comes composed over the ones
// before it, with the file's disposal rules applied, at the size of the picture's canvas;
// parts of a frame outside the canvas are cut off.
//
// A frame that cannot be decoded (a truncated or damaged file) ends the animation there:
// ReadNext returns false, and the frames read before it stay valid.
class GifFrameReader {
public:
    ~GifFrameReader();
    GifFrameReader(const GifFrameReader&) = delete;
    GifFrameReader& operator=(const GifFrameReader&) = delete;

    // The reader keeps the bytes. formatHint as for DecodePicture ("GIF", ".gif", empty).
    // Null when the bytes are not a picture a reader knows.
    static std::unique_ptr<GifFrameReader> FromBytes(std::vector<std::uint8_t> bytes, const std::string& formatHint = {});
    // The reader keeps the file open, so it still reads after the file's name is removed.
    static std::unique_ptr<GifFrameReader> FromFile(const std::string& path);

    // How many frames the file lists (found without decoding them); 1 for a still picture.
    // A damaged file may list more frames than decode.
    int FrameCount() const { return m_frameCount; }
    // How many times the animation repeats after its first run; -1 repeats forever.
    int LoopCount() const { return m_loopCount; }
    // The colour of the first frame's transparent palette entry (opaque form), if any.
    std::optional<Color32> TransparentColor() const { return m_transparentColor; }

    // Decodes the next frame into Frame(). False at the end or at a frame that cannot be
    // decoded; Frame() then keeps the last good frame.
    bool ReadNext();
    // The next ReadNext gives frame 0 again. False when the source cannot be read again.
    bool Rewind();

    const Bitmap32& Frame() const { return m_frame; }
    int FrameIndex() const { return m_frameIndex; }  // -1 before the first ReadNext
    // How long the current frame stays, in milliseconds as stored (0 is possible).
    int DelayMs() const { return m_delayMs; }

private:
    struct Source;
    explicit GifFrameReader(std::unique_ptr<Source> source);
    bool Start();

    std::unique_ptr<Source> m_source;
    Bitmap32 m_frame;
    int m_frameIndex = -1;
    int m_delayMs = 0;
    std::vector<int> m_delaysMs;  // as the file stores them, by frame
    int m_frameCount = 0;
    int m_loopCount = 0;
    std::optional<Color32> m_transparentColor;
};

}  // namespace lumivane
