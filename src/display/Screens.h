#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Geometry.h"

namespace lumivane {

// The slide show runs on at most this many monitors.
inline constexpr int MaxScreens = 5;

// min(monitor count, 5), and 1 when DisableTwoMonitors is on; never below 1.
int ScreenCountFor(int monitorCount, bool disableTwoMonitors);

// The rendering-kit record of one screen. This platform has no accelerated 2-D kit: the
// records are prepared (so teardown runs its normal course) but never Ready, and every
// path that would use a device draws in software instead.
struct TDXRecord {
    bool Ready = false;     // device and its three render targets exist; always false here
    bool Prepared = false;  // the record was set up; teardown skips records that were not
    std::int32_t ScreenIndex = 0;
    std::int32_t Width = 0;   // client size of the screen's window
    std::int32_t Height = 0;
    std::int32_t FrameTarget = -1;  // render targets; negative = not created
    std::int32_t OldFrameTarget = -1;
    std::int32_t ScratchTarget = -1;
};

// The window of one screen as the display sees it: screen 0 is the saver window, the
// others are TScreenForm. A window paints by asking TScreens::PaintSource for its screen.
class TScreenWindow {
public:
    virtual ~TScreenWindow() = default;
    virtual Size ClientSize() const = 0;
    // Schedules a repaint (never paints synchronously).
    virtual void InvalidateScreen() = 0;
};

// The animated overlays (clock, calendar) as the screens call them.
// FIXME: the overlay framework supplies these; until then nothing is drawn and other
// screens are not refreshed during transitions.
class TAnimatedOverlayHooks {
public:
    virtual ~TAnimatedOverlayHooks() = default;
    // Draws the screen's animated overlays on target and records the time of the drawing.
    virtual void DrawAnimatedOverlays(Bitmap32& /*target*/, bool /*useDevice*/, int /*screen*/) {}
    // Redraws the animated overlays of every screen but exceptScreen: LastFrames[i] over
    // ScreenBuffers[i], the overlays on it, then the screen's window invalidated.
    virtual void RedrawOtherScreens(bool /*useDevice*/, int /*exceptScreen*/) {}
};

// Which paint handler a screen's window has.
enum class TPaintHandler {
    Normal,            // FormPaint / PaintSecondaryScreen: the screen buffer, 1:1
    DuringTransition,  // PaintMainDuringTransition / PaintSecondaryDuringTransition
    Transition,        // the transition presents its frames into the screen buffer
};

// Everything that exists once per screen: the windows, the four surfaces, the rendering
// records, the rotation of pictures over the screens and the paint handlers. All methods
// run on the user-interface thread.
//
// Invariants: entries 0 .. ScreenCount-1 are in use; ScreenBuffers[i] and LastFrames[i]
// have the size of screen i's window once the screens are started; a repaint of screen i
// is one 1:1 copy of what PaintSource(i) returns.
class TScreens {
public:
    TScreens() = default;
    TScreens(const TScreens&) = delete;
    TScreens& operator=(const TScreens&) = delete;

    int ScreenCount = 1;
    std::array<TScreenWindow*, MaxScreens> ScreenForms{};
    // Monitor rectangles in desktop coordinates, primary first (entries beyond the monitor
    // list are empty).
    std::array<Rect, MaxScreens> Monitors{};
    int MonitorCount = 1;  // all monitors the system listed, also those beyond five
    std::array<Bitmap32, MaxScreens> Backgrounds;
    std::array<Bitmap32, MaxScreens> ScreenBuffers;
    std::array<Bitmap32, MaxScreens> LastFrames;  // alpha 255; the old frame of the next transition
    std::array<TDXRecord, MaxScreens> DXRecords;

    // The screen that received the last picture item; -1 before the first.
    std::int32_t CurrentScreen = -1;
    // The screen whose record is selected; 0 outside composition.
    std::int32_t CurrentDXScreen = 0;
    // The screen buffer, window and last frame of CurrentScreen after a composed picture.
    Bitmap32* TargetBuffer = nullptr;
    TScreenWindow* TargetForm = nullptr;
    Bitmap32* TransitionSource = nullptr;

    // Package flag: each finished picture becomes the background of the next on its screen.
    bool KeepPreviousPictures = false;

    // The no-op hooks until the overlay framework installs its own (the screens do not own
    // them; nullptr goes back to the no-op ones).
    TAnimatedOverlayHooks& Overlays() const;
    void SetOverlayHooks(TAnimatedOverlayHooks* hooks) { m_overlays = hooks; }

    // Start-up step 1: the primary screen. ScreenBuffers[0] takes the primary monitor's
    // size and shows the desktop unchanged; Monitors is filled from MonitorList().
    void StartPrimaryScreen(TScreenWindow* mainWindow);
    // Fixes ScreenCount from the monitor list and the setting (after the settings are read).
    void DecideScreenCount(bool disableTwoMonitors);
    // Start-up step 4, per secondary screen once its form exists and is shown.
    void AddSecondaryScreen(int screen, TScreenWindow* form);
    // Start-up step 5, after the overlays exist: LastFrames[0] transparent black and the
    // others at their window's size.
    void PrepareLastFrames();

    Size MonitorSize(int screen) const { return {Monitors[screen].Width(), Monitors[screen].Height()}; }
    Size FormSize(int screen) const;
    // A secondary screen whose monitor differs from the primary in width or height gets a
    // surface of its own in each composition; the others share screen 0's.
    bool HasOwnSurface(int screen) const;
    int ScreenIndexOfForm(const TScreenWindow* form) const;

    // The rotation: every picture item goes to the next screen; returns the new
    // CurrentScreen (0 for the first picture) and selects its record.
    int AdvanceScreen();
    void SelectDXRecord(int screen);
    // Sets TargetBuffer, TargetForm and TransitionSource to CurrentScreen's.
    void SetTargetsToCurrentScreen();

    // Optionally stores a finished frame as the screen's last frame (and, with
    // KeepPreviousPictures, as its background), then draws the animated overlays on it.
    void CompleteFrame(Bitmap32* bitmap, bool useDevice, int screen, bool store);
    // The per-frame hook of the transition engine: overlays on the frame being animated and
    // on every other screen.
    void TransitionFrameHook(Bitmap32& frame);
    // The presenter of the transition engine: the frame becomes what CurrentDXScreen shows.
    void PresentTransitionFrame(const Bitmap32& frame);

    // Paint handlers. Each returns the bitmap the window copies 1:1 at (0,0), or nullptr to
    // paint nothing. PaintSource(screen) dispatches on the screen's current handler.
    const Bitmap32* PaintSource(int screen);
    const Bitmap32* FormPaint();
    const Bitmap32* PaintSecondaryScreen(const TScreenWindow* form);
    const Bitmap32* PaintMainDuringTransition();
    const Bitmap32* PaintSecondaryDuringTransition(const TScreenWindow* form);
    // Installed on the target screen just before a transition starts.
    void InstallTransitionPaintHandler(int screen);
    // When a transition ends: every screen's normal handler again.
    void RestoreNormalPaintHandlers();
    TPaintHandler PaintHandlerOf(int screen) const { return m_paintHandlers[screen]; }

    // Schedules a repaint of screen i's window, when it has one.
    void InvalidateScreen(int screen);

private:
    const Bitmap32* PaintLastFrameWithOverlays(int screen);

    TAnimatedOverlayHooks* m_overlays = nullptr;
    std::array<TPaintHandler, MaxScreens> m_paintHandlers{};
    Bitmap32 m_paintScratch;  // the copy a transition paint handler shows
};

}  // namespace lumivane
