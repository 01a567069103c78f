#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/Bitmap32.h"
#include "platform/GifFrameReader.h"

namespace lumivane {

// The frames of a small animation are kept once decoded, so later loops decode nothing;
// an animation whose frames would take more than this is decoded frame by frame on every
// loop and holds only the frame on screen.
inline constexpr std::size_t kGifFrameCacheBytes = std::size_t{64} << 20;

// Plays an animated GIF: which frame is on screen and when the next one is due. Frames are
// decoded as they are reached, one per advance, so a file of thousands of frames costs the
// memory of one frame (or of all, when they fit the cache) and the time of one decode.
//
// Timing follows the frame delays as the file stores them: a frame stays until MsClock has
// moved its delay past the time it was reached (a delay of 0 advances at every call). At
// the end of the frames the animation starts over while the loop count allows (-1:
// forever, n: n more runs after the first), else it stays on its last frame. A frame that
// cannot be decoded ends the frames there, so a truncated file plays its good frames.
class GifPlayer {
public:
    // Whatever the show does to every frame before it is drawn (transparency, picture
    // effects, mask); may be empty.
    using FramePreparer = std::function<void(Bitmap32&)>;

    // The reader has read frame 0, which the player takes as the frame on screen since
    // frameStart. cacheBytes bounds the frames kept decoded.
    GifPlayer(std::unique_ptr<GifFrameReader> reader, FramePreparer prepare, std::uint32_t frameStart,
              std::size_t cacheBytes = kGifFrameCacheBytes);

    // GifFrameIndex advances by one when the current frame's delay has passed at `now`
    // (then GifFrameStart := now). True when another picture is now on screen.
    bool Advance(std::uint32_t now);

    const Bitmap32& Frame() const;
    int GifFrameIndex() const { return m_index; }
    std::uint32_t GifFrameStart() const { return m_frameStart; }
    int FrameDelayMs() const { return m_delayMs; }
    // When the next frame is due; none once the animation rests on its last frame.
    std::optional<std::uint32_t> NextFrameDue() const;
    bool Finished() const { return m_finished; }
    // The decoded frames the player holds (the cache and the frame on screen), in bytes.
    std::size_t DecodedBytes() const;

private:
    bool ReadFrameFromFile();
    void TakeDecodedFrame();
    bool StartOver();
    void DropCache();

    std::unique_ptr<GifFrameReader> m_reader;
    FramePreparer m_prepare;
    std::size_t m_cacheBudget;
    // The frames of the first run while they fit the budget; complete once that run ended
    // within it. While it is filling or complete, the frame on screen lives in it.
    std::vector<Bitmap32> m_cache;
    std::vector<int> m_cacheDelays;
    std::size_t m_cacheBytes = 0;
    bool m_caching = true;
    bool m_cacheComplete = false;
    Bitmap32 m_current;  // the frame on screen when it is not in the cache
    int m_index = 0;
    int m_delayMs = 0;
    int m_frameCount = -1;  // known once the end of the frames was reached
    int m_loopsDone = 0;
    bool m_finished = false;
    std::uint32_t m_frameStart = 0;
};

}  // namespace lumivane
