/*
 * Steps an animation from frame to frame: the constructor takes the frame already read, then an
 * Advance call compares the clock with the current delay and moves on by at most one frame.
 * Decoded frames pass through TakeDecodedFrame, which puts them in the cache or in m_current, and
 * Frame picks between the two. The first run finds the frame count, on which looping and cache
 * completion depend.
 */
#include "media/GifPlayer.h"

#include <utility>

namespace lumivane {

namespace {

std::size_t BytesOf(const Bitmap32& bitmap)
{
    return static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()) * sizeof(Color32);
}

}  // namespace

GifPlayer::GifPlayer(std::unique_ptr<GifFrameReader> reader, FramePreparer prepare, std::uint32_t frameStart,
                     std::size_t cacheBytes)
    : m_reader(std::move(reader)), m_prepare(std::move(prepare)), m_cacheBudget(cacheBytes), m_frameStart(frameStart)
{
    if (!m_reader || m_reader->FrameIndex() != 0) {
        // Nothing decoded: there is no frame to play.
        m_finished = true;
        m_caching = false;
        return;
    }
    m_index = 0;
    TakeDecodedFrame();
}

const Bitmap32& GifPlayer::Frame() const
{
    // While either flag is set, m_index points into m_cache; after DropCache both are false and
    // m_current is the picture.
    const bool inCache = m_caching || m_cacheComplete;
    return inCache && m_index < static_cast<int>(m_cache.size()) ? m_cache[static_cast<std::size_t>(m_index)]
                                                                 : m_current;
}

std::size_t GifPlayer::DecodedBytes() const { return m_cacheBytes + BytesOf(m_current); }

std::optional<std::uint32_t> GifPlayer::NextFrameDue() const
{
    if (m_finished)
        return std::nullopt;
    return m_frameStart + static_cast<std::uint32_t>(m_delayMs);
}

void GifPlayer::DropCache()
{
    if (m_index < static_cast<int>(m_cache.size()))
        m_current = std::move(m_cache[static_cast<std::size_t>(m_index)]);
    m_cache.clear();
    m_cache.shrink_to_fit();
    m_cacheDelays.clear();
    m_cacheBytes = 0;
    m_caching = false;
    m_cacheComplete = false;
}

// The reader's frame, prepared, becomes the frame on screen (kept in the cache while the
// first run fills it within its budget).
void GifPlayer::TakeDecodedFrame()
{
    Bitmap32 frame = m_reader->Frame();
    if (m_prepare)
        m_prepare(frame);
    m_delayMs = m_reader->DelayMs();
    if (m_caching && m_loopsDone == 0 && m_index == static_cast<int>(m_cache.size()) &&
        m_cacheBytes + BytesOf(frame) <= m_cacheBudget) {
        m_cacheBytes += BytesOf(frame);
        m_cache.push_back(std::move(frame));
        m_cacheDelays.push_back(m_delayMs);
        m_current = Bitmap32{};
        return;
    }
    // The frame would break the budget: the cached frames are freed and caching stays off, so
    // later loops decode again.
    if (m_caching)
        DropCache();
    m_current = std::move(frame);
}

bool GifPlayer::ReadFrameFromFile()
{
    if (!m_reader->ReadNext())
        return false;
    TakeDecodedFrame();
    return true;
}

bool GifPlayer::StartOver()
{
    if (m_cacheComplete) {
        m_index = 0;
        m_delayMs = m_cacheDelays[0];
        return true;
    }
    if (!m_reader->Rewind() || !m_reader->ReadNext())
        return false;
    m_index = 0;
    TakeDecodedFrame();
    return true;
}

bool GifPlayer::Advance(std::uint32_t now)
{
    if (m_finished)
        return false;
    // The unsigned difference survives a wrap of the 32-bit clock: from 4294967290 to 10 it gives
    // 16 ms.
    if (static_cast<std::int32_t>(now - m_frameStart) < m_delayMs)
        return false;
    // Counted from now, not from the due time: with delay 100 and start 1000, a call at 1350 moves
    // one frame and the next is due 100 ms after 1350 if its delay is the same.
    m_frameStart = now;
    const int next = m_index + 1;
    if (m_cacheComplete && next < static_cast<int>(m_cache.size())) {
        m_index = next;
        m_delayMs = m_cacheDelays[static_cast<std::size_t>(next)];
        return true;
    }
    if (m_frameCount < 0 || next < m_frameCount) {
        // The index moves first because TakeDecodedFrame compares it with the cache size; a failed
        // read sets it back.
        m_index = next;
        if (ReadFrameFromFile())
            return true;
        // The end of the frames (or a frame that cannot be decoded): the frames so far are
        // the animation.
        m_index = next - 1;
        m_frameCount = next;
        if (m_caching)
            m_cacheComplete = m_cache.size() == static_cast<std::size_t>(m_frameCount);
    }
    const int loops = m_reader->LoopCount();
    // A single frame does not loop. A loop count of 2 lets m_loopsDone go from 0 to 2, which gives
    // three runs.
    const bool again = m_frameCount > 1 && (loops < 0 || m_loopsDone < loops);
    if (again) {
        ++m_loopsDone;
        if (StartOver())
            return true;
    }
    // It rests on the last frame; nothing more changes.
    m_finished = true;
    return false;
}

}  // namespace lumivane
