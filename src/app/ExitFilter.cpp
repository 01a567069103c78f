/*
 * Judges one input message at a time against the run's exit conditions and reports the verdict to
 * the host. DeactivateScrSaver sends mouse moves to one rule and all other messages to another;
 * both may also drive the presentation or the cursor on the way. The state carries the conditions
 * in, and the moving start point and the address to open on exit back out. Windowed runs have a
 * separate, stateless test.
 */
#include "app/ExitFilter.h"

#include <cstdlib>

#include "app/ModeFlags.h"
#include "common/Trace.h"

namespace lumivane {

namespace {

bool IsKeyMessage(SaverMessageCode code)
{
    return code == SaverMessageCode::KeyDown || code == SaverMessageCode::KeyUp ||
           code == SaverMessageCode::SysKeyDown || code == SaverMessageCode::SysKeyUp;
}

bool IsButtonOrActivation(SaverMessageCode code)
{
    return code == SaverMessageCode::Activate || code == SaverMessageCode::NcActivate ||
           code == SaverMessageCode::ActivateApp || code == SaverMessageCode::LeftButtonDown ||
           code == SaverMessageCode::RightButtonDown || code == SaverMessageCode::MiddleButtonDown;
}

// Matches a plain press only; releases and SysKeyDown do not count.
bool IsKeyDown(const SaverMessage& message, int key)
{
    return message.Code == SaverMessageCode::KeyDown && message.Key == key;
}

bool MouseMoveVerdict(const SaverMessage& message, ExitFilterState& state, ExitFilterHost& host)
{
    Trace("Detected Mouse Move");
    bool moved = MovedBeyondThreshold(state.CursorStartPoint, message.Cursor);
    if (Modes().PresentationMode && moved) {
        // In a presentation the start point follows the mouse, so each further showing of the
        // toolbar needs a new move. Otherwise it stays put and slow drift adds up until it passes
        // the threshold.
        state.CursorStartPoint = message.Cursor;
        host.ShowPresentationToolbar();
        host.SetCursorVisible(true);
    }
    // With exit on movement off, a real move still brings the cursor back but does not end the
    // run.
    if (!state.ExitMouseMove && moved) {
        host.SetCursorVisible(true);
        moved = false;
    }
    return moved;
}

bool OtherMessageVerdict(const SaverMessage& message, ExitFilterState& state, ExitFilterHost& host)
{
    // The presentation reacts before the verdict is formed and does not influence it: the same
    // click or key may also end the run.
    if (Modes().PresentationMode && message.Code == SaverMessageCode::LeftButtonDown &&
        !host.CursorInsidePresentationToolbar(message.Cursor))
        host.PresentationNext();
    if (Modes().PresentationMode && message.Code == SaverMessageCode::KeyDown)
        host.PresentationKey(message.Key);

    bool verdict = false;
    if (IsKeyMessage(message.Code))
        verdict = state.ExitKeyboard;
    else if (IsButtonOrActivation(message.Code))
        verdict = state.ExitMouseButton;
    // Esc is asked about only if the general conditions said no, so it can end a run even with
    // ExitKeyboard off.
    if (verdict)
        Trace("Detected Mouse Click or Key Press or App Activate");
    else
        verdict = state.ExitESC && IsKeyDown(message, kKeyEscape);

    // F1 replaces the exit address only when this press really ends the saver.
    if (verdict && IsKeyDown(message, kKeyF1) && !state.F1Url.empty())
        state.ExitUrl = state.F1Url;
    // F2 sets the wallpaper while the show goes on: neither its press nor the release that
    // follows ends the saver.
    if (state.WallpaperKey && IsKeyMessage(message.Code) && message.Key == kKeyF2) {
        verdict = false;
        if (message.Code == SaverMessageCode::KeyDown)
            host.SetWallpaperFromCurrentPicture();
    }
    return verdict;
}

}  // namespace

bool MovedBeyondThreshold(Point from, Point to)
{
    // Each axis is tested alone: from (100, 100), a move to (105, 95) is none, one to (106, 100)
    // is.
    return std::abs(to.X - from.X) > 5 || std::abs(to.Y - from.Y) > 5;
}

bool DeactivateScrSaver(const SaverMessage& message, ExitFilterState& state, ExitFilterHost& host)
{
    // While suspended the host hears nothing, not even a false verdict.
    if (Modes().Suspended)
        return false;
    const bool verdict = message.Code == SaverMessageCode::MouseMove ? MouseMoveVerdict(message, state, host)
                                                                     : OtherMessageVerdict(message, state, host);
    host.FinishScreenSaver(verdict);
    return verdict;
}

bool EndsWindowedRun(const SaverMessage& message)
{
    return message.Code == SaverMessageCode::KeyDown && (message.Key == kKeyEscape || message.Key == kKeyQ);
}

}  // namespace lumivane
