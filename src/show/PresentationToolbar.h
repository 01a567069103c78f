#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace lumivane {

class SlideShow;

// The five actions of the presentation toolbar, in the order the toolbar shows them.
enum class PresAction { Play, Pause, Back, Next, Close };

struct PresActionInfo {
    PresAction Action;
    const char* Name;     // ActPlay, ...
    const char* Caption;  // with its accelerator mark
    const char* Hint;
    int Icon;             // index into the toolbar's icon list
    bool EnabledAtStart;
};

// The table of the actions, in toolbar order. The toolbar puts a separator after Pause and
// after Next.
std::span<const PresActionInfo> PresActions();
const PresActionInfo& PresActionOf(PresAction action);
bool SeparatorFollows(PresAction action);

// What the toolbar needs from the saver window.
class PresentationHost {
public:
    virtual ~PresentationHost() = default;
    // The process-wide flag PresentationPlaying: whether the slide timer may run.
    virtual bool PresentationPlaying() const = 0;
    virtual void SetPresentationPlaying(bool playing) = 0;
    virtual bool TransitionRunning() const = 0;
    // Sets TransitionSkip, so a running transition jumps to its end.
    virtual void SkipTransition() = 0;
    // Lets a running transition reach its end, for at most `ms` milliseconds. The frames
    // the worker hands over are painted meanwhile (input waits).
    virtual void WaitForTransition(int ms) = 0;
    virtual void StopGif() = 0;
    // The close step of the saver window.
    virtual void CloseSaverWindow() = 0;
    // The toolbar panel and the cursor.
    virtual bool CursorInsidePanel() const = 0;
    virtual void HidePanel() = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // The enabled state of an action has changed.
    virtual void ActionStatesChanged() = 0;
};

// The presentation toolbar's logic: the actions, their enabled states and the hide timer.
// States: Playing (initial: Play disabled, Pause enabled) and Paused (the reverse). Play
// and Pause act only through PresentationPlaying and the slide timer, so a paused
// presentation stays on its item while Back and Next still step.
class PresentationToolbar {
public:
    // The toolbar waits this long for a transition to end before it steps; the worker
    // checks TransitionSkip once a frame, so this is a bound, not a delay.
    static constexpr int kTransitionWaitStepMs = 50;
    static constexpr int kTransitionWaitSteps = 10;
    static constexpr int kHideDelayMs = 5000;

    PresentationToolbar(SlideShow& show, PresentationHost& host) : m_show(show), m_host(host) {}

    bool Enabled(PresAction action) const;
    void Execute(PresAction action);

    void ActPlayExecute();
    void ActPauseExecute();
    void ActBackExecute();
    void ActNextExecute();
    void ActCloseExecute();
    // Handler of PresPanelHideTimer, after the timer has switched itself off.
    void PresPanelHideTimerTimer();

private:
    void WaitForRunningTransition();

    SlideShow& m_show;
    PresentationHost& m_host;
};

// Virtual key codes of the presentation keys (the codes of the exit filter's table).
constexpr int kKeyPause = 0x13;
constexpr int kKeySpace = 0x20;
constexpr int kKeyPageUp = 0x21;
constexpr int kKeyPageDown = 0x22;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyRight = 0x27;
constexpr int kKeyP = 0x50;

// The keys a presentation answers besides Esc: Right, Page Down and Space step forward,
// Left and Page Up step back, P and Pause toggle between Play and Pause. `virtualKey` is a
// key code of the exit filter's table; none for every other key.
std::optional<PresAction> PresentationKeyAction(int virtualKey, bool playing);

}  // namespace lumivane
