#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/Bitmap32.h"
#include "display/Composer.h"
#include "display/Screens.h"
#include "media/GifPlayer.h"
#include "media/SlideZoom.h"

namespace lumivane {

// `GifTimer` as the slide animation sees it: one pending tick at a time.
class AnimationTimer {
public:
    virtual ~AnimationTimer() = default;
    // The next tick comes delayMs from now (replacing a pending one).
    virtual void Schedule(std::uint32_t delayMs) = 0;
    virtual void Cancel() = 0;
};

// What the overlays do on every tick of the slide animation.
class SlideOverlayHooks {
public:
    virtual ~SlideOverlayHooks() = default;
    // Lays the static overlays (logo, label, RSS box), already composed, over target.
    virtual void DrawStaticOverlays(Bitmap32& /*target*/) {}
    // When the animated overlays of any screen next change what they show (MsClock time,
    // e.g. the next second of a clock); none when there are none or they never change.
    virtual std::optional<std::uint32_t> NextAnimatedOverlayChange(std::uint32_t /*now*/) const
    {
        return std::nullopt;
    }
};

// The slide animation: once a picture is on screen it keeps it alive until the next item.
// An animated GIF plays its frames; a still picture zooms, drifts and tilts when the
// package asks for it; the static overlays are laid over every frame and the animated ones
// drawn on it. When the slide ends (StopGif) its last state becomes the screen's last
// frame, so the next transition starts from what is visible.
//
// Ticks come only when the screen can change (see AnimationPacing.h): at display rate
// while the picture moves, at the next frame of a GIF, at the next change of a clock, and
// not at all for a still picture without animated overlays. Every tick redraws the whole
// frame from the composition's surfaces, so the frame drawn depends only on MsClock. A
// still picture that does not move is drawn once: its first tick stores the frame as the
// final tick would, later ticks only redraw the animated overlays over it, and the surfaces
// it was drawn from are freed.
class SlideAnimation final : public SlideAnimationHooks {
public:
    // The composition's per-item surfaces (GifBg, ImageFrame, PictureRect) are read on
    // every tick; StopGif empties ImageFrame.
    SlideAnimation(Screens& screens, Composer& composer, AnimationTimer& timer);

    // Package flags ZoomPan and ZoomRotate.
    SlideZoomFlags Flags;
    // The slide timer's interval in ms: the time the slow zoom spreads over. Read at every
    // tick; 5000 when not given.
    std::function<std::int32_t()> SlideInterval;
    // Runs at the end of every tick (the slide show's watchdog).
    std::function<void()> Watchdog;
    // Not owned; nullptr: no overlays.
    void SetOverlays(SlideOverlayHooks* overlays) { m_overlays = overlays; }

    // SlideAnimationHooks
    void StopGif() override;
    void LoadGif(GifAnimation&& animation) override;
    void AnimateGif() override;

    // The handler of GifTimer: one tick, the next one scheduled, the watchdog.
    void GifTimerTimer();
    // One tick; final freezes the current state as the screen's last frame.
    void AnimateTick(bool final);
    // A tick as soon as the pace allows, for a change the animation cannot foresee.
    void RequestTick();

    // Between AnimateGif and StopGif.
    bool Active() const { return m_active; }
    const SlideZoomState& Zoom() const { return m_zoom; }
    // The GIF being played; nullptr for a still picture.
    const GifPlayer* Gif() const { return m_gif.get(); }

private:
    std::int32_t Interval() const;
    SlideOverlayHooks& Overlays() const;
    void ScheduleNextTick();

    Screens& m_screens;
    Composer& m_composer;
    AnimationTimer& m_timer;
    SlideOverlayHooks* m_overlays = nullptr;
    bool m_active = false;
    int m_screen = 0;  // the screen of the animated picture
    // The animation LoadGif handed over, played once AnimateGif starts it.
    GifAnimation m_loadedGif;
    std::uint32_t m_gifLoadTime = 0;
    std::unique_ptr<GifPlayer> m_gif;
    SlideZoomState m_zoom;
    Rect m_opaqueArea;  // of ImageFrame, found once per slide
    // A still picture's frame is the screen's last frame from its first tick on.
    bool m_frozen = false;
    // The frame a tick draws when the screen's buffer cannot be drawn on in place.
    Bitmap32 m_frame;
};

}  // namespace lumivane
