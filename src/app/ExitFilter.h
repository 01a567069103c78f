#pragma once

#include <cstdint>
#include <string>

#include "common/Geometry.h"

namespace lumivane {

// Message codes the exit filter decides on. The input translator turns the toolkit's events
// into these, so the decisions below read like the table they implement.
enum class SaverMessageCode : std::uint32_t {
    Other = 0,
    Activate = 0x0006,
    ActivateApp = 0x001C,
    NcActivate = 0x0086,
    KeyDown = 0x0100,
    KeyUp = 0x0101,
    SysKeyDown = 0x0104,
    SysKeyUp = 0x0105,
    MouseMove = 0x0200,
    LeftButtonDown = 0x0201,
    RightButtonDown = 0x0204,
    MiddleButtonDown = 0x0207,
};

// Virtual key codes of the keys with a meaning of their own.
constexpr int kKeyEscape = 0x1B;
constexpr int kKeyF1 = 0x70;
constexpr int kKeyF2 = 0x71;
constexpr int kKeyQ = 0x51;

struct SaverMessage {
    SaverMessageCode Code = SaverMessageCode::Other;
    int Key = 0;   // virtual key code of key messages
    Point Cursor;  // the cursor position in screen coordinates when the message arrived
};

// What the filter asks of the saver window.
class ExitFilterHost {
public:
    virtual ~ExitFilterHost() = default;
    // Presentation runs: show the toolbar and (re)start its 5000 ms hide timer.
    virtual void ShowPresentationToolbar() = 0;
    virtual bool CursorInsidePresentationToolbar(Point cursor) const = 0;
    // Presentation runs: a left click outside the toolbar advances like its Next button.
    virtual void PresentationNext() = 0;
    // Presentation runs: a key press that steps or pauses the show; true when the key has
    // such a meaning.
    virtual bool PresentationKey(int key) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // F2 with the wallpaper key enabled.
    virtual void SetWallpaperFromCurrentPicture() = 0;
    virtual void FinishScreenSaver(bool exit) = 0;
};

// The exit conditions and the little state the filter keeps for a run. The run's mode
// flags (presentation, suspended) are read from Modes().
struct ExitFilterState {
    bool ExitMouseMove = true;
    bool ExitMouseButton = true;
    bool ExitKeyboard = true;
    bool ExitESC = true;
    bool WallpaperKey = false;
    Point CursorStartPoint;  // taken when the saver window was shown
    std::string F1Url;
    std::string ExitUrl;  // F1 may replace it
};

// Decides whether one message ends the saver and calls host.FinishScreenSaver with the
// verdict (also when it is false, as the finish step expects). Returns the verdict.
// The message is never consumed: it is dispatched normally whatever the verdict.
bool DeactivateScrSaver(const SaverMessage& message, ExitFilterState& state, ExitFilterHost& host);

// A windowed run ends on a press of Esc or Q alone, nothing else: an author trying a saver
// out uses the mouse and the keyboard elsewhere meanwhile.
bool EndsWindowedRun(const SaverMessage& message);

// The 5-pixel rule: a move of exactly 5 pixels in either direction is not a move.
bool MovedBeyondThreshold(Point from, Point to);

}  // namespace lumivane
