/*
 * Turns toolbar actions and presentation keys into calls on the slide show and its host. Execute
 * checks Enabled and passes the action to its handler. The toolbar keeps no playing state of its
 * own: the host's flag decides what is enabled, and SlideShow reads the same flag before it
 * restarts its timer. Steps do not load an item themselves but set the slide timer to 1 ms, so the
 * item appears on the next tick.
 */
#include "show/PresentationToolbar.h"

#include <array>

#include "show/SlideShow.h"

namespace lumivane {

namespace {

// The last column must agree with Enabled() for a show that starts out playing.
constexpr std::array<PresActionInfo, 5> kActions{{
    {PresAction::Play, "ActPlay", "&Play", "Play", 0, false},
    {PresAction::Pause, "ActPause", "P&ause", "Pause", 1, true},
    {PresAction::Back, "ActBack", "&Back", "Back", 2, true},
    {PresAction::Next, "ActNext", "&Next", "Next", 3, true},
    {PresAction::Close, "ActClose", "&Close", "Close", 4, true},
}};


}  // namespace

std::span<const PresActionInfo> PresActions() { return kActions; }

const PresActionInfo& PresActionOf(PresAction action)
{
    for (const PresActionInfo& info : kActions)
        if (info.Action == action)
            return info;
    // A value outside the table gets the last entry, Close, so the returned reference is valid for
    // any input.
    return kActions.back();
}

bool SeparatorFollows(PresAction action) { return action == PresAction::Pause || action == PresAction::Next; }

bool PresentationToolbar::Enabled(PresAction action) const
{
    switch (action) {
    case PresAction::Play:
        return !m_host.PresentationPlaying();
    case PresAction::Pause:
        return m_host.PresentationPlaying();
    default:
        return true;
    }
}

void PresentationToolbar::Execute(PresAction action)
{
    // A disabled action does nothing, whichever way it was asked for.
    if (!Enabled(action))
        return;
    switch (action) {
    case PresAction::Play:
        ActPlayExecute();
        break;
    case PresAction::Pause:
        ActPauseExecute();
        break;
    case PresAction::Back:
        ActBackExecute();
        break;
    case PresAction::Next:
        ActNextExecute();
        break;
    case PresAction::Close:
        ActCloseExecute();
        break;
    }
}

void PresentationToolbar::ActPlayExecute()
{
    // The flag changes before the notification, since Enabled reads it.
    m_host.SetPresentationPlaying(true);
    m_host.ActionStatesChanged();
    // A running transition restarts the timer itself when it ends.
    if (m_host.TransitionRunning())
        return;
    m_show.ShowNextItemNow();
}

void PresentationToolbar::ActPauseExecute()
{
    // Cleared before the transition is skipped: in presentation mode RestartTimer reads the flag
    // when the transition ends and would otherwise start the timer again.
    m_host.SetPresentationPlaying(false);
    m_host.ActionStatesChanged();
    m_show.SetTimerEnabled(false);
    // The item being brought in arrives at once and stays.
    m_host.SkipTransition();
}

void PresentationToolbar::WaitForRunningTransition()
{
    // Waits at most 10 times 50 ms, half a second, and returns even if the transition still runs;
    // a tick that comes during one loads nothing.
    for (int attempt = 0; attempt < kTransitionWaitSteps && m_host.TransitionRunning(); ++attempt) {
        m_host.SkipTransition();
        m_host.WaitForTransition(kTransitionWaitStepMs);
    }
}

void PresentationToolbar::ActBackExecute()
{
    WaitForRunningTransition();
    // In sequential order with item 3 on screen and 4 pending, this goes back to 3 and steps to 2.
    m_show.GoBack();
}

void PresentationToolbar::ActNextExecute()
{
    // Stopped here as well as in the tick, so the animation does not run on during the wait.
    m_host.StopGif();
    WaitForRunningTransition();
    // This works while paused too: the timer runs for one tick, and TimerTimer then leaves it off.
    m_show.ShowNextItemNow();
}

void PresentationToolbar::ActCloseExecute() { m_host.CloseSaverWindow(); }

void PresentationToolbar::PresPanelHideTimerTimer()
{
    // The panel stays while the cursor rests on it; the next mouse move restarts the timer.
    if (m_host.CursorInsidePanel())
        return;
    m_host.HidePanel();
    m_host.SetCursorVisible(false);
}

std::optional<PresAction> PresentationKeyAction(int virtualKey, bool playing)
{
    switch (virtualKey) {
    case kKeyRight:
    case kKeyPageDown:
    case kKeySpace:
        return PresAction::Next;
    case kKeyLeft:
    case kKeyPageUp:
        return PresAction::Back;
    case kKeyP:
    case kKeyPause:
        // Toggles by `playing`, which must match the host's flag; otherwise Execute finds the
        // action disabled and ignores the key.
        return playing ? PresAction::Pause : PresAction::Play;
    default:
        return std::nullopt;
    }
}

}  // namespace lumivane
