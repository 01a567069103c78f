#include "media/SlideAnimation.h"

#include <utility>

#include "common/Clock.h"
#include "common/Draw.h"
#include "media/AnimationPacing.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

namespace {
constexpr std::int32_t kDefaultSlideInterval = 5000;
}  // namespace

SlideAnimation::SlideAnimation(Screens& screens, Composer& composer, AnimationTimer& timer)
    : m_screens(screens), m_composer(composer), m_timer(timer)
{
}

std::int32_t SlideAnimation::Interval() const { return SlideInterval ? SlideInterval() : kDefaultSlideInterval; }

SlideOverlayHooks& SlideAnimation::Overlays() const
{
    static SlideOverlayHooks noOverlays;
    return m_overlays ? *m_overlays : noOverlays;
}

void SlideAnimation::LoadGif(GifAnimation&& animation)
{
    StopGif();
    m_loadedGif = std::move(animation);
    // The first frame is on screen from its composition on.
    m_gifLoadTime = MsClock();
}

void SlideAnimation::AnimateGif()
{
    // Ticks never overlap a transition on the same screen.
    if (TransitionRunning.load())
        return;
    if (!Screens::IsValid(m_screens.CurrentScreen))
        return;
    m_screen = m_screens.CurrentScreen;
    if (m_loadedGif.Frames)
        m_gif = std::make_unique<GifPlayer>(std::move(m_loadedGif.Frames), std::move(m_loadedGif.PrepareFrame),
                                            m_gifLoadTime);
    m_loadedGif = GifAnimation{};
    m_opaqueArea = {};
    // A slide frozen already stays frozen (its surfaces are gone) until StopGif, which every
    // composition runs first. The decoded picture is placed and framed (ImageFrame) by
    // now; nothing reads it again.
    m_composer.MemImage = Bitmap32{};
    if (!m_gif) {
        m_zoom = PrepareSlideZoom(m_composer.PictureRect, std::as_const(m_screens[m_screen]).Buffer().Height(), Flags,
                                  MsClock());
        if (Flags.Moves())
            m_opaqueArea = OpaqueImageArea(m_composer.ImageFrame, Flags);
    }
    m_active = true;
    m_timer.Schedule(0);
}

void SlideAnimation::StopGif()
{
    if (m_active && !TransitionAbort.load())
        AnimateTick(true);
    m_timer.Cancel();
    m_active = false;
    m_frozen = false;
    m_gif.reset();
    m_loadedGif = GifAnimation{};
    m_composer.ImageFrame = Bitmap32{};
    m_frame = Bitmap32{};
}

void SlideAnimation::RequestTick()
{
    if (m_active)
        m_timer.Schedule(kDisplayFrameMs);
}

void SlideAnimation::GifTimerTimer()
{
    if (!m_active)
        return;
    AnimateTick(false);
    ScheduleNextTick();
    // Last: it may end the slide (StopGif) and start the next item.
    if (Watchdog)
        Watchdog();
}

void SlideAnimation::AnimateTick(bool final)
{
    if (!Screens::IsValid(m_screen))
        return;
    if (m_frozen) {
        // The picture stands still: its frame is the screen's last frame already, and only
        // the animated overlays move.
        m_screens.ShowLastFrameWithOverlays(m_screen);
        m_screens.Overlays().RedrawOtherScreens(true, m_screen);
        return;
    }
    if (m_composer.GifBg.IsEmpty() || (!m_gif && m_composer.ImageFrame.IsEmpty()))
        return;
    const std::uint32_t now = MsClock();
    Screen& screen = m_screens[m_screen];
    // The frame is drawn straight into the screen's buffer, which the tick draws over
    // completely; a buffer of another size than the background keeps its own outside it.
    const bool inPlace = std::as_const(screen).Buffer().GetSize() == m_composer.GifBg.GetSize();
    Bitmap32& frame = inPlace ? screen.BufferToRedraw() : m_frame;
    if (m_gif) {
        // The frame on screen at the freeze is the one kept: a final tick does not advance.
        if (!final)
            m_gif->Advance(now);
        m_composer.GifBg.CopyTo(frame);
        const Bitmap32& gifFrame = m_gif->Frame();
        if (!gifFrame.IsEmpty())
            StretchDraw(frame, m_composer.PictureRect, gifFrame, gifFrame.BoundsRect(), DrawMode::Blend);
    } else {
        if (!final)
            UpdateSlideZoom(m_zoom, Interval(), now);
        const SlideBackground& background = m_composer.GifBg;
        DrawSlideZoomFrame(
            frame, background.GetSize(), [&background](Bitmap32& copy) { background.CopyTo(copy); },
            m_composer.ImageFrame, m_zoom, Flags, m_opaqueArea);
    }
    Overlays().DrawStaticOverlays(frame);
    if (inPlace && !m_gif && !Flags.Moves()) {
        // A still picture: every later tick, the final one too, would draw this same frame
        // (the static overlays only change with the next composition). It is stored now,
        // as the final tick would store it, and the surfaces it was drawn from go.
        m_screens.CompleteShownFrame(m_screen);
        m_frozen = true;
        m_composer.GifBg.Clear();
        m_composer.ImageFrame = Bitmap32{};
    } else {
        if (final)
            m_screens.CompleteFrame(frame, false, m_screen);
        else
            m_screens.DrawAnimatedOverlays(frame, false, m_screen);
        if (inPlace)
            screen.Invalidate();
        else
            screen.Show(frame);
    }
    m_screens.Overlays().RedrawOtherScreens(true, m_screen);
}

void SlideAnimation::ScheduleNextTick()
{
    if (!m_active)
        return;
    PacingInput input;
    input.Now = MsClock();
    if (m_gif)
        input.GifFrameDue = m_gif->NextFrameDue();
    else if (!m_composer.ImageFrame.IsEmpty())
        input.ZoomRunning = SlideZoomRunning(m_zoom, Flags, Interval(), input.Now);
    input.OverlayChangeDue = Overlays().NextAnimatedOverlayChange(input.Now);
    if (const std::optional<std::uint32_t> delay = NextTickDelay(input))
        m_timer.Schedule(*delay);
    else
        m_timer.Cancel();
}

}  // namespace lumivane
