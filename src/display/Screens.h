#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
// others are the secondary forms. A window paints by asking Screens::PaintSource for its
// screen.
class ScreenWindow {
public:
    virtual ~ScreenWindow() = default;
    virtual Size ClientSize() const = 0;
    // Schedules a repaint (never paints synchronously).
    virtual void InvalidateScreen() = 0;
};

// The animated overlays (clock, calendar) as the screens call them; the overlay framework
// installs them. Without them nothing is drawn and other screens are not refreshed during
// transitions.
class AnimatedOverlayHooks {
public:
    virtual ~AnimatedOverlayHooks() = default;
    // Whether the screen has animated overlays to draw. A screen without them shows its
    // last frame unchanged, and its buffer needs no pixels of its own.
    virtual bool HasAnimatedOverlays(int /*screen*/) const { return true; }
    // Draws the screen's animated overlays on target and records the time of the drawing.
    virtual void DrawAnimatedOverlays(Bitmap32& /*target*/, bool /*useDevice*/, int /*screen*/) {}
    // Redraws the animated overlays of every screen but exceptScreen: its last frame over
    // its buffer, the overlays on it, then the screen's window invalidated.
    virtual void RedrawOtherScreens(bool /*useDevice*/, int /*exceptScreen*/) {}
    // The bounding box of what the last DrawAnimatedOverlays of the screen drew; empty when
    // it drew nothing.
    virtual Rect DrawnArea(int /*screen*/) const { return {}; }
};

// Which paint handler a screen's window has.
enum class PaintHandler {
    Normal,            // FormPaint / PaintSecondaryScreen: the screen buffer, 1:1
    DuringTransition,  // PaintMainDuringTransition / PaintSecondaryDuringTransition
    Transition,        // the transition presents its frames into the screen buffer
};

// Whether a finished frame also becomes the background of the screen's next composition.
enum class KeepPicture { LastFrameOnly, AlsoAsBackground };

// One monitor of the show: its window, the background its compositions start from, the
// buffer its window shows and its last frame (the old picture of its next transition).
//
// Invariants once started: the buffer and the last frame have the window's client size;
// the last frame is opaque (but screen 0's, which is transparent black until the first
// picture); a repaint of the window is one 1:1 copy of what PaintSource returns.
//
// Each of these is a screen's worth of memory, so two of them hold no pixels of their own
// while they need none: a buffer that shows the last frame unchanged (no clock drawn over
// it) is the last frame itself until something draws on it, and a background of one plain
// colour is only that colour until something draws on it.
class Screen {
public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window that shows this screen (not owned), and the monitor it covers (desktop
    // coordinates). monitorIndex is the monitor's place in the monitor list.
    void Attach(ScreenWindow* form, const Rect& monitor, int monitorIndex);
    ScreenWindow* Form() const { return m_form; }
    const Rect& Monitor() const { return m_monitor; }
    Size MonitorSize() const { return {m_monitor.Width(), m_monitor.Height()}; }
    // The window's client size; the monitor's size while there is no window.
    Size FormSize() const;

    // The background every composition of this screen is drawn over. Both accessors give
    // it pixels of its own (a plain colour is filled in); readers that only copy it use
    // CopyBackgroundTo.
    Bitmap32& Background();
    const Bitmap32& Background() const;
    // The background becomes width x height of one colour, held as that colour alone.
    void SetPlainBackground(Size size, Color32 color);
    // The colour of a plain background that holds no pixels; none otherwise.
    std::optional<Color32> PlainBackground() const;
    Size BackgroundSize() const;
    // target becomes size: the background at (0,0), transparent black where it does not reach.
    void CopyBackgroundTo(Bitmap32& target, Size size) const;

    // What the window shows (the desktop copy is taken here when it is still owed). The
    // const accessor only looks; the other one is for drawing on the buffer and gives it
    // pixels of its own, a copy of what it showed.
    const Bitmap32& Buffer() const;
    Bitmap32& Buffer();
    // The buffer to be drawn over completely: pixels of its own at the buffer's size, with
    // unspecified content when it showed the last frame itself.
    Bitmap32& BufferToRedraw();
    // The buffer is the last frame itself, holding no pixels of its own.
    bool ShowsLastFrame() const { return m_showsLastFrame; }
    // The old picture of the screen's next transition.
    const Bitmap32& LastFrame() const { return LastFramePixels(); }
    TDXRecord& DXRecord() { return m_dxRecord; }
    const TDXRecord& DXRecord() const { return m_dxRecord; }

    // The buffer takes the window's size and shows the monitor's desktop unchanged. The
    // copy of the desktop is owed until the buffer is first looked at or TakeDesktopNow
    // runs, and is never taken when a frame covering the whole buffer comes first: the
    // first picture of a run usually does, and grabbing a screen's worth of pixels from
    // the display server is one of the dearest steps of the start.
    void ShowDesktop();
    // Takes the owed desktop copy now (before the windows cover the monitors).
    void TakeDesktopNow() const;
    // The buffer shows frame (drawn at (0,0) when the sizes differ, the buffer keeping its
    // own) and a repaint is scheduled. Showing the last frame itself shares it.
    void Show(const Bitmap32& frame);
    // The buffer shows the last frame itself, and a repaint is scheduled.
    void ShowLastFrame();
    // The frame becomes the last frame, opaque; with AlsoAsBackground it is also drawn onto
    // the background, so the next picture of this screen is composed over it. The window
    // keeps showing what it showed.
    void KeepLastFrame(const Bitmap32& frame, KeepPicture keep);
    // The same for a frame nobody needs any more: its pixels become the last frame, uncopied.
    void KeepLastFrame(Bitmap32&& frame, KeepPicture keep);
    // The buffer, drawn over completely, becomes the last frame as KeepLastFrame does, and
    // goes on showing it without a copy.
    void KeepBufferAsLastFrame(KeepPicture keep);
    // The last frame at the buffer's size, filled with color. The pixels are filled in when
    // the last frame is first looked at: at start every screen gets such a frame, and the
    // first composition usually replaces it before anything looks.
    void ClearLastFrame(Color32 color);
    // The record is set up at the window's size (never Ready here).
    void PrepareDXRecord(int screenIndex);

    PaintHandler Handler() const { return m_handler; }
    void SetHandler(PaintHandler handler) { m_handler = handler; }

    // Schedules a repaint, when the screen has a window.
    void Invalidate();
    // The close step: the window goes (its owner destroys it), the surfaces are freed.
    void Release();

private:
    // The buffer takes the last frame's pixels before the last frame changes, so the window
    // goes on showing what it showed.
    void UnshareBuffer();
    // The last frame just changed: it is made opaque and, with AlsoAsBackground, drawn onto
    // the background.
    void FinishLastFrame(KeepPicture keep);
    // The last frame, with the colour of ClearLastFrame filled in if it is still owed.
    const Bitmap32& LastFramePixels() const;

    ScreenWindow* m_form = nullptr;
    Rect m_monitor;
    int m_monitorIndex = 0;
    // A plain background is only its colour and size until pixels are asked for.
    mutable Bitmap32 m_background;
    mutable std::optional<Color32> m_plainBackground;
    Size m_plainBackgroundSize;
    mutable Bitmap32 m_buffer;
    mutable bool m_desktopOwed = false;
    bool m_showsLastFrame = false;  // the buffer is m_lastFrame; m_buffer holds nothing
    mutable Bitmap32 m_lastFrame;
    // A last frame of one colour is only that colour and size until its pixels are asked for.
    mutable std::optional<Color32> m_plainLastFrame;
    Size m_plainLastFrameSize;
    TDXRecord m_dxRecord;
    PaintHandler m_handler = PaintHandler::Normal;
};

// The screens of the show, the rotation of pictures over them and their paint handlers.
// All methods run on the user-interface thread. Screens 0 .. ScreenCount-1 are in use;
// screen 0 is the saver window on the primary monitor.
class Screens {
public:
    Screens() = default;
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;

    int ScreenCount = 1;
    int MonitorCount = 1;  // all monitors the system listed, also those beyond five
    // The screen that received the last picture item; -1 before the first.
    std::int32_t CurrentScreen = -1;
    // The screen whose record is selected; 0 outside composition.
    std::int32_t CurrentDXScreen = 0;
    // Package flag: each finished picture becomes the background of the next on its screen.
    bool KeepPreviousPictures = false;

    Screen& operator[](int screen) { return m_screens[static_cast<std::size_t>(screen)]; }
    const Screen& operator[](int screen) const { return m_screens[static_cast<std::size_t>(screen)]; }
    static bool IsValid(int screen) { return screen >= 0 && screen < MaxScreens; }
    // The screen of CurrentScreen; nullptr before the first picture.
    Screen* Target() { return IsValid(CurrentScreen) ? &m_screens[static_cast<std::size_t>(CurrentScreen)] : nullptr; }

    // The no-op hooks until the overlay framework installs its own (the screens do not own
    // them; nullptr goes back to the no-op ones).
    AnimatedOverlayHooks& Overlays() const;
    void SetOverlayHooks(AnimatedOverlayHooks* hooks) { m_overlays = hooks; }

    // Start-up step 1: the primary screen shows the desktop unchanged at its monitor's size;
    // every screen learns its monitor from MonitorList().
    void StartPrimaryScreen(ScreenWindow* mainWindow);
    // Fixes ScreenCount from the monitor list and the setting (after the settings are read).
    void DecideScreenCount(bool disableTwoMonitors);
    // Start-up step 4, per secondary screen once its form exists and is shown.
    void AddSecondaryScreen(int screen, ScreenWindow* form);
    // The end of the start, before the main window is shown: every desktop copy a screen
    // still owes (no picture covered it) is taken.
    void TakeOwedDesktops();
    // Start-up step 5, after the overlays exist: screen 0's last frame transparent black and
    // the others opaque black.
    void PrepareLastFrames();
    int ScreenIndexOfForm(const ScreenWindow* form) const;

    // The rotation: every picture item goes to the next screen; returns the new
    // CurrentScreen (0 for the first picture) and selects its record.
    int AdvanceScreen();
    void SelectDXRecord(int screen);

    // Stores a finished frame as the screen's last frame (and, with KeepPreviousPictures,
    // as its background), then draws the animated overlays on it.
    void CompleteFrame(Bitmap32& bitmap, bool useDevice, int screen);
    // The screen's buffer, just drawn over completely, is stored as CompleteFrame stores a
    // frame, and the screen shows it with its animated overlays (without a copy when it has
    // none).
    void CompleteShownFrame(int screen);
    // The animated overlays on a frame that is only shown, not stored.
    void DrawAnimatedOverlays(Bitmap32& bitmap, bool useDevice, int screen);
    // The screen shows its last frame with its animated overlays drawn over it; without
    // overlays the buffer is the last frame itself.
    void ShowLastFrameWithOverlays(int screen);
    // The per-frame hook of the transition engine: overlays on the frame being animated and
    // on every other screen.
    void TransitionFrameHook(Bitmap32& frame);
    // The presenter of the transition engine: the frame becomes what CurrentDXScreen shows.
    void PresentTransitionFrame(const Bitmap32& frame);
    // Both, as the saver presents a transition: the frame is copied once into
    // CurrentDXScreen's buffer and the hook draws on that copy, so the worker's frame stays
    // as the effect left it and the worker restores only what the effect changed.
    void PresentTransitionFrameWithHook(const Bitmap32& frame);

    // Paint handlers. Each returns the bitmap the window copies 1:1 at (0,0), or nullptr to
    // paint nothing. PaintSource(screen) dispatches on the screen's current handler.
    const Bitmap32* PaintSource(int screen);
    const Bitmap32* FormPaint();
    const Bitmap32* PaintSecondaryScreen(const ScreenWindow* form);
    const Bitmap32* PaintMainDuringTransition();
    const Bitmap32* PaintSecondaryDuringTransition(const ScreenWindow* form);
    // Installed on the target screen just before a transition starts.
    void InstallTransitionPaintHandler(int screen);
    // When a transition ends: every screen's normal handler again.
    void RestoreNormalPaintHandlers();

    // Schedules a repaint of every screen in use.
    void InvalidateAll();
    // The close step: every screen's surfaces go; screen 0 keeps the main window.
    void Release();

private:
    const Bitmap32* PaintLastFrameWithOverlays(int screen);

    std::array<Screen, MaxScreens> m_screens;
    AnimatedOverlayHooks* m_overlays = nullptr;
    Bitmap32 m_paintScratch;  // the copy a transition paint handler shows
};

}  // namespace lumivane
