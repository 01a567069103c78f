#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/Geometry.h"
#include "media/MediaPlayer.h"

namespace lumivane {

// `PanelDisplay`: the child panel of the saver window that hosts a playing video (and a
// Flash movie) over the background of screen 0. It takes no input.
class MediaPanel {
public:
    virtual ~MediaPanel() = default;
    virtual void SetBounds(const Rect& bounds) = 0;  // in the window's coordinates
    virtual void SetVisible(bool visible) = 0;
};

// `PlaceMediaPanel`: the panel's bounds for a clip or movie whose rectangle is clip
// (its natural size, at (0, 0)) on a primary screen of W x H, by size and position mode:
//   1 the whole screen; 2 and 4 its own size plus one pixel, centred, or as 0 when too big;
//   0 fitted inside, 6 covering the screen (a pixel more each way);
//   any other mode its own size (fitted when too big) at a random place.
Rect PlaceMediaPanel(std::int32_t mode, const Rect& clip, int screenWidth, int screenHeight);
// The panel's bounds once the screen has taken another size, the panel being at current:
// what PlaceMediaPanel gives for the new size, but a panel at a random place keeps its place
// as far as the new screen allows, rather than jumping elsewhere at every step of a resize.
Rect PlaceMediaPanelAgain(std::int32_t mode, const Rect& clip, int screenWidth, int screenHeight,
                          const Rect& current);

// The largest picture a video item may have: a clip beyond it is not played, so a hostile
// clip cannot make the decoder hold frames of gigabytes. 8K UHD.
inline constexpr std::int64_t kMaxVideoPixels = 7680LL * 4320;

// The video items of a show: the player `MPlay`, the panel it shows in, the work file the
// clip plays from, and what happens at its end. A single video item loops; otherwise the
// next item follows at once. The slide timer stays off while a video plays (the show asks
// VideoPlaying), so a video is never cut off by it.
class VideoItems {
public:
    VideoItems(MediaPlayer& player, MediaPanel& panel);
    ~VideoItems();

    // What the show supplies.
    std::function<std::int32_t()> ItemCount;
    std::function<Size()> PrimaryScreenSize;
    std::function<void()> RepaintMainWindow;
    // The clip has ended: the next item comes at once (slide timer 1 ms).
    std::function<void()> ShowNextItemNow;
    // The clip turned out unplayable after it was started: the show goes on as after an
    // item that could not be shown.
    std::function<void()> VideoFailed;
    bool MuteVideo = false;  // package flag: videos play without sound

    // The video path of LoadImage: the clip in workFile (a temporary file that is now ours)
    // plays in the panel placed by sizeMode. False when it cannot start; the file is gone.
    bool PlayVideoItem(std::int32_t index, const std::string& workFile, std::int32_t sizeMode);
    // The primary screen took a new size: a playing clip's panel takes the place its size
    // mode gives it on the screen of that size (PlaceMediaPanelAgain) and the clip plays on.
    void FollowScreenSize();
    // `MPlayNotify`: the player's end-of-play handler.
    void MPlayNotify();
    // The finish step: the player closes and the clip's file goes.
    void Finish();

    bool VideoPlaying() const { return m_videoPlaying; }
    std::int32_t PlayingItem() const { return m_videoPlaying ? m_item : -1; }

private:
    void PlacePanel(Size picture);
    void SetPanelBounds(Rect bounds);
    void Abandon();

    MediaPlayer& MPlay;
    MediaPanel& PanelDisplay;
    bool m_videoPlaying = false;
    std::int32_t m_item = -1;
    std::int32_t m_sizeMode = 0;
    Size m_picture;  // the playing clip's picture size; 0 x 0 until the player knows it
    Rect m_bounds;   // the panel's, once placed
    std::string m_workFile;
};

}  // namespace lumivane
