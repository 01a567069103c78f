#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "show/ItemSequencer.h"

namespace lumivane {

// What the slide show needs from the saver window. The window implements it with
// one-liners over its own fields, timers and methods; the tests implement it with a fake
// that records the calls. Every call happens on the user-interface thread.
class SlideShowHost {
public:
    virtual ~SlideShowHost() = default;

    // The slide timer `Timer`: stopped when !enabled, otherwise (re)started so that it
    // fires intervalMs from now and then every intervalMs. SlideShow calls this only when
    // the on/off state or the interval actually changes, which gives the component
    // semantics the show relies on: switching on a timer that is already on keeps its
    // countdown, changing the interval of a running timer restarts it.
    virtual void SetTimer(bool enabled, std::int32_t intervalMs) = 0;

    // The item table. It may grow during the run (the content update service adds items).
    virtual std::int32_t ItemCount() const = 0;
    virtual std::int32_t ItemDurationSeconds(std::int32_t index) const = 0;
    virtual std::string ItemType(std::int32_t index) const = 0;  // e.g. ".JPG", ".SWF"

    // Composition (the window's `ShowDirectly`, `LoadImage`, `CurrentItem`, ...).
    virtual void SetShowDirectly() = 0;
    virtual void LoadImage(std::int32_t index, bool desktopStart) = 0;
    // The sequencer has chosen the item the next tick shows: it may be read ahead.
    virtual void PrefetchItem(std::int32_t /*index*/) {}
    virtual void LoadPreviewImage() = 0;
    virtual std::int32_t CurrentItem() const = 0;
    // After a transition: the main window paints with `FormPaint` again and every
    // secondary screen form with `PaintSecondaryScreen`.
    virtual void RestorePaintHandlers() = 0;

    // Media items and the slide animation.
    virtual void StopGif() = 0;
    virtual void AnimateGif() = 0;
    virtual bool FlashPlaying() const = 0;
    virtual void CloseAndStopFlash() = 0;
    virtual void RepaintScreens() = 0;  // the main window and every secondary screen form
    virtual bool VideoPlaying() const = 0;

    // `Broadcast`(0) to the animated overlays: a new slide begins.
    virtual void BroadcastNewSlide() = 0;

    // Modes and settings that change during the run.
    virtual bool PresentationPlaying() const = 0;
    virtual void EmptyEffectList() = 0;    // the in-memory setting `Effect` := ""
    virtual void ClearDesktopStart() = 0;  // the in-memory setting `DesktopStart` := false

    // The end of the run.
    virtual void FinishScreenSaver(bool exit) = 0;
    virtual void DisplayExitBanner() = 0;
};

// The values that stay fixed for a run, given once the package and settings are read.
struct ShowSettings {
    std::int32_t Seconds = 5;       // setting "Seconds": display time of an item
    std::int32_t DisplayOrder = 0;  // setting "DisplayOrder", see DisplayOrder
    bool IntroItem = false;         // package flag: item 0 is an intro shown once
    bool PreviewMode = false;
    bool PresentationMode = false;
    std::int32_t OSVersionCode = -1;  // the watchdog runs for codes <= 2 (and so here, -1)
};

// True for the Flash item types ".SWF" and ".FLA", in any letter case.
bool IsFlashItemType(std::string_view type);

// A display time in seconds as a timer interval: 64-bit arithmetic, clamped to 1 ms ..
// the timer's range, so no stored value can overflow or stop the timer for good.
std::int32_t SecondsToTimerInterval(std::int64_t seconds);

// Which item comes next and when: the sequencer state, the slide timer's model and the
// handlers the window forwards to (its timer events, the end of each transition, the
// toolbar and the slide animation tick).
//
// Invariant: TimerEnabled() and TimerInterval() are what the host's timer was last told.
// The window therefore switches the slide timer only through this class (Suspend and
// Resume through SetTimerEnabled, the close step through SetTimerEnabled(false)).
class SlideShow {
public:
    static constexpr std::int32_t kDesignInterval = 5000;

    explicit SlideShow(SlideShowHost& host) : m_host(host) {}

    void Configure(const ShowSettings& settings) { m_settings = settings; }
    const ShowSettings& Settings() const { return m_settings; }

    // The show start of a full-screen or presentation run: chooses and shows the first
    // item without a transition (or the desktop, with desktopStart), then sets the timer.
    void StartShow(bool desktopStart);

    // Advances NextItemIndex; empties the effect list once only one item is left to show.
    void ChooseNextCounter();
    // The toolbar's Back, after it has waited for a running transition: the item before
    // the one on screen (sequential order) comes next, at once.
    void GoBack();

    // `StartSlideTimer`: timer on, SlideTimerStart := MsClock.
    void StartSlideTimer();
    void SetTimerEnabled(bool enabled);
    void SetTimerInterval(std::int32_t intervalMs);
    // Interval 1 ms and StartSlideTimer: the next item comes at once (toolbar Play, Next
    // and Back, the end of a Flash movie or a video).
    void ShowNextItemNow();

    // Handler of the slide timer.
    void TimerTimer();
    // The end of every slide-show transition, or the direct call when none started.
    void RestartTimer();
    // Run at the end of every slide animation tick: fires a tick the timer has missed.
    void Watchdog();

    // The display time after showing `item`: its own DurationSeconds when that is > 0,
    // else the general Seconds; in ms, never below 1 ms nor above the timer's range.
    std::int32_t ItemInterval(std::int32_t item) const;

    bool TimerEnabled() const { return m_timerEnabled; }
    std::int32_t TimerInterval() const { return m_timerInterval; }
    std::uint32_t SlideTimerStart() const { return m_slideTimerStart; }  // 0 = never
    const SequencerState& Sequencer() const { return m_sequencer; }
    std::int32_t NextItemIndex() const { return m_sequencer.NextItemIndex; }
    std::int32_t PreviousItemIndex() const { return m_sequencer.PreviousItemIndex; }

private:
    SequencerRules Rules() const;
    void ApplyVerdict(EffectListVerdict verdict);
    bool PresentationPaused() const;
    // No item, or a single item that is not a Flash movie: what is on screen stays there,
    // and the slide timer never loads it again.
    bool StaysOnOneItem() const;
    void ApplyTimer(bool enabled, std::int32_t intervalMs);

    SlideShowHost& m_host;
    ShowSettings m_settings;
    SequencerState m_sequencer;
    bool m_timerEnabled = false;
    std::int32_t m_timerInterval = kDesignInterval;
    std::uint32_t m_slideTimerStart = 0;
};

}  // namespace lumivane
