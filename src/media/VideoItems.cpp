/*
 * Plays one temporary clip file at a time through a MediaPlayer, in a panel laid over the screen.
 * PlayVideoItem starts the clip before the panel is placed; the player's PictureSize callback then
 * sizes and shows it, and FollowScreenSize places it again later. A clip ends in MPlayNotify, in a
 * failure or in Finish, and unless a single item loops they all go through Abandon, which closes
 * the player, hides the panel and deletes the file. The callbacks share m_videoPlaying as their
 * gate: while it is false they neither place the panel nor advance the show.
 */
#include "media/VideoItems.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "common/Random.h"
#include "common/Trace.h"
#include "display/Placement.h"

namespace lumivane {

Rect PlaceMediaPanel(std::int32_t mode, const Rect& clip, int screenWidth, int screenHeight)
{
    const int a = clip.Right;
    const int b = clip.Bottom;
    const int dw = clip.Width();
    const int dh = clip.Height();
    const int W = screenWidth;
    const int H = screenHeight;
    const auto fitted = [&](const Rect& r) { return Rect::FromSize(r.Left, r.Top, r.Width() + 1, r.Height() + 1); };
    switch (mode) {
    case 1:
        return {0, 0, W, H};
    case 2:
    case 4:
        if (W >= dw && H >= dh) {
            // On a 1920 x 1080 screen a 640 x 480 clip gets a 641 x 481 panel at (640, 300).
            const int width = a + 1;
            const int height = b + 1;
            return Rect::FromSize(W / 2 - width / 2, H / 2 - height / 2, width, height);
        }
        return fitted(FitInsideRect(W, H, dw + 1, dh + 1));
    case 0:
        return fitted(FitInsideRect(W, H, dw + 1, dh + 1));
    case 6:
        return fitted(CoverRect(W, H, dw + 1, dh + 1));
    default: {
        int width = a + 1;
        int height = b + 1;
        if (W < dw || H < dh) {
            const Rect r = FitInsideRect(W, H, dw, dh);
            width = r.Width();
            height = r.Height();
        }
        const int left = Random(W - width);
        const int top = Random(H - height);
        return Rect::FromSize(left, top, width, height);
    }
    }
}

Rect PlaceMediaPanelAgain(std::int32_t mode, const Rect& clip, int screenWidth, int screenHeight, const Rect& current)
{
    const Rect placed = PlaceMediaPanel(mode, clip, screenWidth, screenHeight);
    const bool randomPlace = mode != 0 && mode != 1 && mode != 2 && mode != 4 && mode != 6;
    if (!randomPlace)
        return placed;
    // Of the fresh random placement just the size is used. A 641-pixel panel at left 1200 moves to
    // 959 when the screen shrinks to 1600; the inner max keeps clamp's upper bound from falling
    // below its lower one.
    const int left = std::clamp(current.Left, 0, std::max(0, screenWidth - placed.Width()));
    const int top = std::clamp(current.Top, 0, std::max(0, screenHeight - placed.Height()));
    return Rect::FromSize(left, top, placed.Width(), placed.Height());
}

VideoItems::VideoItems(MediaPlayer& player, MediaPanel& panel) : MPlay(player), PanelDisplay(panel)
{
    MPlay.EndOfPlay = [this] { MPlayNotify(); };
    MPlay.PictureSize = [this](Size picture) { PlacePanel(picture); };
    MPlay.Failed = [this] {
        if (!m_videoPlaying)
            return;
        Trace("Video failed");
        // Comes before VideoFailed: if that callback starts another clip, a later Abandon would
        // close it and delete its file.
        Abandon();
        if (VideoFailed)
            VideoFailed();
    };
}

VideoItems::~VideoItems()
{
    // The callbacks capture this, and the player is merely referenced, so it may live on after
    // this object.
    MPlay.EndOfPlay = nullptr;
    MPlay.PictureSize = nullptr;
    MPlay.Failed = nullptr;
}

bool VideoItems::PlayVideoItem(std::int32_t index, const std::string& workFile, std::int32_t sizeMode)
{
    MPlay.SetNotify(false);
    MPlay.Close();
    // The file of an earlier clip that was cut off by an error goes with it.
    if (!m_workFile.empty() && m_workFile != workFile)
        std::remove(m_workFile.c_str());
    // Stored before Open so that Abandon deletes the file when opening fails.
    m_workFile = workFile;
    m_item = index;
    m_sizeMode = sizeMode;
    // The empty size keeps FollowScreenSize idle until PlacePanel has the new clip's size.
    m_picture = {};
    if (!MPlay.Open(workFile)) {
        Abandon();
        return false;
    }
    // The panel is placed and shown once the clip's size is known (PlacePanel).
    MPlay.SetVolume(MuteVideo ? 0 : 1000);
    MPlay.Play();
    MPlay.SetNotify(true);
    m_videoPlaying = true;
    return true;
}

void VideoItems::PlacePanel(Size picture)
{
    if (!m_videoPlaying)
        return;
    // Multiplied in 64 bits because 65536 x 65536 no longer fits in 32; exactly 7680 x 4320 still
    // passes.
    if (static_cast<std::int64_t>(picture.Width) * picture.Height > kMaxVideoPixels) {
        Trace("Video too large: " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height));
        Abandon();
        if (VideoFailed)
            VideoFailed();
        return;
    }
    m_picture = picture;
    const Size screen = PrimaryScreenSize ? PrimaryScreenSize() : Size{};
    SetPanelBounds(PlaceMediaPanel(m_sizeMode, {0, 0, picture.Width, picture.Height}, screen.Width, screen.Height));
    PanelDisplay.SetVisible(true);
}

void VideoItems::FollowScreenSize()
{
    if (!m_videoPlaying || m_picture.Width <= 0 || m_picture.Height <= 0)
        return;
    const Size screen = PrimaryScreenSize ? PrimaryScreenSize() : Size{};
    SetPanelBounds(PlaceMediaPanelAgain(m_sizeMode, {0, 0, m_picture.Width, m_picture.Height}, screen.Width,
                                        screen.Height, m_bounds));
}

void VideoItems::SetPanelBounds(Rect bounds)
{
    m_bounds = bounds;
    PanelDisplay.SetBounds(bounds);
}

void VideoItems::MPlayNotify()
{
    try {
        MPlay.SetNotify(false);
        if (!m_videoPlaying) {
            MPlay.Close();
            return;
        }
        // Without an ItemCount callback the clip does not loop and the show moves on.
        if (ItemCount && ItemCount() == 1) {
            // The only item: the clip plays again.
            MPlay.SetNotify(true);
            MPlay.Play();
            return;
        }
        Abandon();
        if (RepaintMainWindow)
            RepaintMainWindow();
        if (ShowNextItemNow)
            ShowNextItemNow();
    } catch (const std::exception& error) {
        Trace(std::string("End of video: ") + error.what());
    }
}

void VideoItems::Abandon()
{
    MPlay.SetNotify(false);
    // Closed before the file is removed, since Windows normally refuses to delete a file that is
    // still open.
    MPlay.Close();
    PanelDisplay.SetVisible(false);
    if (!m_workFile.empty())
        std::remove(m_workFile.c_str());
    m_workFile.clear();
    m_videoPlaying = false;
}

void VideoItems::Finish()
{
    Abandon();
}

}  // namespace lumivane
