#include "show/SlideShow.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "common/Clock.h"
#include "common/Trace.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

bool IsFlashItemType(std::string_view type)
{
    // The type field is fixed-width; trailing padding is not part of the extension.
    while (!type.empty() && (type.back() == '\0' || type.back() == ' '))
        type.remove_suffix(1);
    std::string upper(type);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == ".SWF" || upper == ".FLA";
}

std::int32_t SecondsToTimerInterval(std::int64_t seconds)
{
    constexpr std::int64_t MaxSeconds = std::numeric_limits<std::int32_t>::max() / 1000;
    const std::int64_t ms = std::clamp<std::int64_t>(seconds, 0, MaxSeconds + 1) * 1000;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 1, std::numeric_limits<std::int32_t>::max()));
}

SequencerRules SlideShow::Rules() const
{
    return SequencerRules{m_host.ItemCount(), m_settings.DisplayOrder, m_settings.IntroItem};
}

void SlideShow::ApplyVerdict(EffectListVerdict verdict)
{
    if (verdict == EffectListVerdict::Empty)
        m_host.EmptyEffectList();
}

bool SlideShow::PresentationPaused() const
{
    return m_settings.PresentationMode && !m_host.PresentationPlaying();
}

void SlideShow::ChooseNextCounter()
{
    ApplyVerdict(lumivane::ChooseNextCounter(m_sequencer, Rules()));
    if (!m_settings.PreviewMode)
        m_host.PrefetchItem(m_sequencer.NextItemIndex);
}

void SlideShow::GoBack()
{
    ApplyVerdict(StepBackAndChoose(m_sequencer, Rules()));
    ShowNextItemNow();
}

bool SlideShow::StaysOnOneItem() const
{
    const std::int32_t count = m_host.ItemCount();
    return count < 1 || (count == 1 && !IsFlashItemType(m_host.ItemType(0)));
}

std::int32_t SlideShow::ItemInterval(std::int32_t item) const
{
    std::int64_t seconds = m_settings.Seconds;
    if (item >= 0 && item < m_host.ItemCount()) {
        const std::int32_t own = m_host.ItemDurationSeconds(item);
        if (own > 0)
            seconds = own;
    }
    return SecondsToTimerInterval(seconds);
}

void SlideShow::ApplyTimer(bool enabled, std::int32_t intervalMs)
{
    const bool changed = enabled != m_timerEnabled || (enabled && intervalMs != m_timerInterval);
    m_timerEnabled = enabled;
    m_timerInterval = intervalMs;
    if (changed)
        m_host.SetTimer(enabled, intervalMs);
}

void SlideShow::SetTimerEnabled(bool enabled)
{
    ApplyTimer(enabled, m_timerInterval);
}

void SlideShow::SetTimerInterval(std::int32_t intervalMs)
{
    ApplyTimer(m_timerEnabled, std::max<std::int32_t>(intervalMs, 1));
}

void SlideShow::StartSlideTimer()
{
    SetTimerEnabled(true);
    m_slideTimerStart = MsClock();
}

void SlideShow::ShowNextItemNow()
{
    SetTimerInterval(1);
    StartSlideTimer();
}

void SlideShow::StartShow(bool desktopStart)
{
    const std::int32_t count = m_host.ItemCount();
    m_sequencer.NextItemIndex = -1;
    if (m_settings.IntroItem && count > 0)
        m_sequencer.NextItemIndex = 0;
    else
        ChooseNextCounter();

    // The first frame never has a transition: either the first item or the desktop copy,
    // which the first tick then replaces with a transition to the first item.
    if (desktopStart)
        m_host.SetShowDirectly();
    m_host.LoadImage(m_sequencer.NextItemIndex, desktopStart);
    if (!desktopStart)
        ChooseNextCounter();

    if (count <= 0 || m_host.VideoPlaying()) {
        SetTimerEnabled(false);
    } else if (desktopStart) {
        SetTimerInterval(1);
        StartSlideTimer();
    } else {
        // A single item stays on screen for good, unless it is a Flash movie, which is
        // reloaded each time its time is up or it ends.
        bool run = !StaysOnOneItem();
        if (PresentationPaused())
            run = false;
        SetTimerInterval(ItemInterval(m_host.CurrentItem()));
        SetTimerEnabled(run);
        m_slideTimerStart = MsClock();
    }
    m_host.ClearDesktopStart();
}

void SlideShow::TimerTimer()
{
    m_slideTimerStart = MsClock();
    SetTimerEnabled(false);
    if (TransitionAbort.load()) {
        m_host.FinishScreenSaver(true);
        return;
    }
    // Only one transition may run at a time. A tick can still come during one when Next
    // or Play asked for the next item at once (the toolbar's short wait for the running
    // transition is not always enough); the item then follows as soon as that transition
    // has ended, because RestartTimer starts the timer with the interval asked for.
    if (TransitionRunning.load())
        return;

    m_host.StopGif();
    if (m_host.FlashPlaying()) {
        m_host.CloseAndStopFlash();
        m_host.RepaintScreens();
    }
    if (m_settings.PreviewMode)
        m_host.LoadPreviewImage();
    else
        m_host.LoadImage(m_sequencer.NextItemIndex, false);
    ChooseNextCounter();

    // Normally LoadImage has just started a transition: the timer stays off and
    // RestartTimer starts it when the transition ends, so an item's time counts from the
    // end of its transition. Without a transition (a cut that already ended, or an item
    // that could not be shown) the timer runs on from here.
    const std::int32_t count = m_host.ItemCount();
    SetTimerInterval(ItemInterval(m_host.CurrentItem()));
    const bool stay = count < 2 || m_settings.PreviewMode || m_host.VideoPlaying() ||
                      TransitionRunning.load() || PresentationPaused();
    if (stay)
        SetTimerEnabled(false);
    else
        StartSlideTimer();
    if (count == 1 && IsFlashItemType(m_host.ItemType(0)))
        StartSlideTimer();
}

void SlideShow::RestartTimer()
{
    if (TransitionAbort.load()) {
        // The saver was asked to finish while the transition ran; now that the worker is
        // gone the window can close. The banner shows itself at most once per run.
        m_host.FinishScreenSaver(true);
        Trace("Displaying exit banner");
        m_host.DisplayExitBanner();
        return;
    }
    m_host.BroadcastNewSlide();
    // A single item came in by a transition (from the desktop start): it stays.
    if (!PresentationPaused() && !StaysOnOneItem())
        StartSlideTimer();
    m_host.RestorePaintHandlers();
    m_host.AnimateGif();
}

void SlideShow::Watchdog()
{
    if (m_settings.OSVersionCode > 2 || !m_timerEnabled || m_slideTimerStart == 0)
        return;
    // The clock wraps like a 32-bit tick count; the signed difference is right across it.
    const auto elapsed = static_cast<std::int32_t>(MsClock() - m_slideTimerStart);
    const std::int64_t distance = elapsed < 0 ? -static_cast<std::int64_t>(elapsed) : elapsed;
    if (distance > static_cast<std::int64_t>(m_timerInterval) + 100)
        TimerTimer();
}

}  // namespace lumivane
