/*
 * Keeps a background, a painted buffer and a last frame for each screen, and chooses which of them
 * a window paints. Pixels are made late: a plain colour stays a colour with a size, a desktop copy
 * is owed until the buffer is read, and a screen showing its last frame shares those pixels while
 * its own buffer stays empty. Reading settles what is owed; writing also ends the sharing. The
 * primary screen must be started first, because that counts the monitors and records their
 * rectangles, which the screen count and the further screens rely on.
 */
#include "display/Screens.h"

#include <algorithm>
#include <utility>

#include "common/Draw.h"
#include "platform/Monitors.h"

namespace lumivane {

int ScreenCountFor(int monitorCount, bool disableTwoMonitors)
{
    if (disableTwoMonitors)
        return 1;
    // Even a count of 0 gives one screen, so screen 0 is in use whatever the monitor list says.
    return std::clamp(monitorCount, 1, MaxScreens);
}

// ---- One screen -----------------------------------------------------------------------------

void Screen::Attach(ScreenWindow* form, const Rect& monitor, int monitorIndex)
{
    m_form = form;
    m_monitor = monitor;
    m_monitorIndex = monitorIndex;
}

Size Screen::FormSize() const { return m_form ? m_form->ClientSize() : MonitorSize(); }

Bitmap32& Screen::Background()
{
    // Goes through the const overload so that a pending plain colour becomes pixels before the
    // caller writes; otherwise the next read would paint the colour over those changes.
    std::as_const(*this).Background();
    return m_background;
}

const Bitmap32& Screen::Background() const
{
    if (m_plainBackground) {
        m_background.SetSize(m_plainBackgroundSize.Width, m_plainBackgroundSize.Height);
        m_background.Clear(*m_plainBackground);
        m_plainBackground.reset();
    }
    return m_background;
}

void Screen::SetPlainBackground(Size size, Color32 color)
{
    // The old pixels are dropped and only colour and size are stored. BackgroundSize answers from
    // these, so asking for the size does not allocate the bitmap.
    m_background = Bitmap32{};
    m_plainBackground = color;
    m_plainBackgroundSize = {std::max(size.Width, 0), std::max(size.Height, 0)};
}

std::optional<Color32> Screen::PlainBackground() const { return m_plainBackground; }

Size Screen::BackgroundSize() const { return m_plainBackground ? m_plainBackgroundSize : m_background.GetSize(); }

void Screen::CopyBackgroundTo(Bitmap32& target, Size size) const
{
    // Works from the stored colour where there is one, so the screen's own background stays
    // unallocated. If the sizes differ, the background lies unscaled at the top left and the rest
    // of the target is 0.
    const Size own = BackgroundSize();
    if (own == size) {
        if (m_plainBackground) {
            target.SetSize(size.Width, size.Height);
            target.Clear(*m_plainBackground);
        } else {
            target = m_background;
        }
        return;
    }
    target.SetSize(size.Width, size.Height);
    target.Clear(0);
    if (m_plainBackground)
        FillRect(target, Rect::FromSize(0, 0, own.Width, own.Height), *m_plainBackground);
    else
        Draw(target, {0, 0}, m_background, DrawMode::Opaque);
}

void Screen::ShowDesktop()
{
    const Size size = FormSize();
    m_showsLastFrame = false;
    // The buffer gets its size at once but its pixels only in TakeDesktopNow, so a first
    // composition that overwrites everything saves the desktop copy.
    m_buffer.SetSize(size.Width, size.Height);
    m_desktopOwed = true;
}

void Screen::TakeDesktopNow() const
{
    if (!m_desktopOwed)
        return;
    m_desktopOwed = false;
    CopyDesktopPicture(m_buffer, m_monitorIndex);
    m_buffer.SetAlpha(255);
}

const Bitmap32& Screen::Buffer() const
{
    // Reading leaves the sharing in place. A desktop cannot be owed here, since ShowLastFrame and
    // KeepBufferAsLastFrame clear that flag when they start sharing.
    if (m_showsLastFrame)
        return LastFramePixels();
    TakeDesktopNow();
    return m_buffer;
}

Bitmap32& Screen::Buffer()
{
    if (m_showsLastFrame) {
        // The caller may write to the result, so the screen first gets its own copy; drawing into
        // the shared pixels would change the last frame too.
        m_buffer = LastFramePixels();
        m_showsLastFrame = false;
    }
    TakeDesktopNow();
    return m_buffer;
}

// Like Buffer, but without copying the last frame or taking the desktop. The contents are
// unspecified, so the caller must overwrite every pixel.
Bitmap32& Screen::BufferToRedraw()
{
    if (m_showsLastFrame) {
        const Size size = m_plainLastFrame ? m_plainLastFrameSize : m_lastFrame.GetSize();
        m_buffer.SetSize(size.Width, size.Height);
        m_showsLastFrame = false;
    }
    // A desktop copy still owed would be drawn over at once.
    m_desktopOwed = false;
    return m_buffer;
}

void Screen::UnshareBuffer()
{
    if (!m_showsLastFrame)
        return;
    // Called before the last frame is replaced, so that the screen goes on showing the old one. A
    // plain colour must become pixels first, or an empty bitmap would be moved into the buffer.
    // The last frame is left moved-from and the caller has to set it anew.
    LastFramePixels();
    m_buffer = std::move(m_lastFrame);
    m_showsLastFrame = false;
}

void Screen::Show(const Bitmap32& frame)
{
    if (&frame == &m_lastFrame) {
        ShowLastFrame();
        return;
    }
    // Only the size is needed here, so an owed desktop is not taken yet. If the frame replaces
    // everything the debt is cancelled; if it is smaller, Buffer() below settles it first, so real
    // pixels surround the frame.
    const Bitmap32& shown = m_showsLastFrame ? LastFramePixels() : m_buffer;
    if (shown.GetSize() == frame.GetSize() || shown.IsEmpty()) {
        m_showsLastFrame = false;
        m_desktopOwed = false;
        m_buffer = frame;
    } else {
        // Where the frame does not reach, the buffer keeps what it showed.
        Draw(Buffer(), {0, 0}, frame, DrawMode::Opaque);
    }
    Invalidate();
}

void Screen::ShowLastFrame()
{
    m_desktopOwed = false;
    m_showsLastFrame = true;
    // The buffer's memory is freed because Buffer() now answers with the last frame; no pixels are
    // copied.
    m_buffer = Bitmap32{};
    Invalidate();
}

void Screen::KeepLastFrame(const Bitmap32& frame, KeepPicture keep)
{
    // KeepBufferAsLastFrame passes the last frame itself. Unsharing would then move the pixels out
    // of the very bitmap being kept, so only the finishing step runs.
    if (&frame != &m_lastFrame) {
        UnshareBuffer();
        m_lastFrame = frame;
        // A colour left pending would be painted over the new frame by the next LastFramePixels.
        m_plainLastFrame.reset();
    }
    FinishLastFrame(keep);
}

void Screen::KeepLastFrame(Bitmap32&& frame, KeepPicture keep)
{
    if (&frame != &m_lastFrame) {
        UnshareBuffer();
        m_lastFrame = std::move(frame);
        m_plainLastFrame.reset();
    }
    FinishLastFrame(keep);
}

void Screen::FinishLastFrame(KeepPicture keep)
{
    // A pending colour has to become pixels before the alpha is set, because making them later
    // would bring back the colour's own alpha.
    LastFramePixels();
    m_lastFrame.SetAlpha(255);
    const Size background = BackgroundSize();
    if (keep == KeepPicture::AlsoAsBackground && background.Width > 0 && background.Height > 0)
        Draw(Background(), {0, 0}, m_lastFrame, DrawMode::Opaque);
}

void Screen::KeepBufferAsLastFrame(KeepPicture keep)
{
    if (!m_showsLastFrame) {
        m_desktopOwed = false;
        // The buffer's pixels become the last frame by a move and the screen goes on showing them
        // through sharing. The caller must have composed the buffer before, since an owed desktop
        // is dropped here, not taken.
        m_lastFrame = std::move(m_buffer);
        m_plainLastFrame.reset();
        m_buffer = Bitmap32{};
        m_showsLastFrame = true;
    }
    KeepLastFrame(m_lastFrame, keep);
}

void Screen::ClearLastFrame(Color32 color)
{
    UnshareBuffer();
    // Taken after unsharing, so the buffer already holds what the screen showed and the cleared
    // frame gets that size; with an empty buffer the form or monitor decides.
    const Size size = m_buffer.IsEmpty() ? FormSize() : m_buffer.GetSize();
    m_lastFrame = Bitmap32{};
    m_plainLastFrame = color;
    m_plainLastFrameSize = size;
}

const Bitmap32& Screen::LastFramePixels() const
{
    // Makes the pixels of a pending colour once and then forgets the colour, so later calls return
    // the bitmap unchanged.
    if (m_plainLastFrame) {
        m_lastFrame.SetSize(m_plainLastFrameSize.Width, m_plainLastFrameSize.Height);
        m_lastFrame.Clear(*m_plainLastFrame);
        m_plainLastFrame.reset();
    }
    return m_lastFrame;
}

void Screen::PrepareDXRecord(int screenIndex)
{
    // The software stand-in for preparing a device: the record is set up and sized, but no
    // device exists, so it is never Ready and its render targets stay uncreated.
    const Size size = FormSize();
    m_dxRecord = TDXRecord{};
    m_dxRecord.Width = size.Width;
    m_dxRecord.Height = size.Height;
    m_dxRecord.ScreenIndex = screenIndex;
    m_dxRecord.Prepared = true;
}

void Screen::Invalidate()
{
    if (m_form)
        m_form->InvalidateScreen();
}

void Screen::Release()
{
    // The monitor rectangle and index stay as they are; Screens::Release attaches the screen again
    // with the same ones.
    m_form = nullptr;
    m_background = Bitmap32{};
    m_plainBackground.reset();
    m_buffer = Bitmap32{};
    m_desktopOwed = false;
    m_showsLastFrame = false;
    m_lastFrame = Bitmap32{};
    m_plainLastFrame.reset();
    m_handler = PaintHandler::Normal;
}

// ---- The screens of the show ----------------------------------------------------------------

AnimatedOverlayHooks& Screens::Overlays() const
{
    static AnimatedOverlayHooks noOverlays;
    return m_overlays ? *m_overlays : noOverlays;
}

void Screens::StartPrimaryScreen(ScreenWindow* mainWindow)
{
    const std::vector<Rect> monitors = MonitorList();
    MonitorCount = std::max(1, static_cast<int>(monitors.size()));
    for (int i = 0; i < MaxScreens; ++i) {
        Screen& screen = m_screens[static_cast<std::size_t>(i)];
        screen.Release();
        Rect monitor = i < static_cast<int>(monitors.size()) ? monitors[static_cast<std::size_t>(i)] : Rect{};
        // Without any listed monitor, screen 0 takes the main window's client size at the origin.
        // Screens beyond the list get an empty rectangle.
        if (i == 0 && monitors.empty() && mainWindow) {
            const Size size = mainWindow->ClientSize();
            monitor = Rect::FromSize(0, 0, size.Width, size.Height);
        }
        screen.Attach(nullptr, monitor, i);
    }
    // The primary's buffer has its monitor's size from the start, before the window has
    // been given that geometry; the first paint shows the desktop unchanged.
    Screen& primary = m_screens[0];
    primary.ShowDesktop();
    primary.PrepareDXRecord(0);
    // The window is attached only now because FormSize prefers a form's client size to the
    // monitor's; attached earlier, it would have sized the buffer and the record.
    primary.Attach(mainWindow, primary.Monitor(), 0);
    CurrentDXScreen = 0;
    SelectDXRecord(0);
}

void Screens::DecideScreenCount(bool disableTwoMonitors)
{
    ScreenCount = ScreenCountFor(MonitorCount, disableTwoMonitors);
}

void Screens::AddSecondaryScreen(int index, ScreenWindow* form)
{
    if (index < 1 || index >= MaxScreens)
        return;
    Screen& screen = (*this)[index];
    // Here the form comes first, so the buffer takes the form's client size; the form should have
    // its geometry before this call.
    screen.Attach(form, screen.Monitor(), index);
    // Until its first composition the screen shows its desktop, like screen 0.
    screen.ShowDesktop();
    screen.PrepareDXRecord(index);
    SelectDXRecord(0);
    CurrentDXScreen = 0;
}

void Screens::TakeOwedDesktops()
{
    // Settles the debts of the screens in use, so DecideScreenCount has to run before; a screen
    // that owes nothing is left as it is.
    for (int i = 0; i < ScreenCount; ++i)
        (*this)[i].TakeDesktopNow();
}

void Screens::PrepareLastFrames()
{
    m_screens[0].ClearLastFrame(0);
    for (int i = 1; i < ScreenCount; ++i)
        (*this)[i].ClearLastFrame(0xFF000000u);
}

int Screens::ScreenIndexOfForm(const ScreenWindow* form) const
{
    // Screens without a window hold a null form, so a null argument would otherwise match the
    // first of them.
    if (!form)
        return -1;
    for (int i = 0; i < MaxScreens; ++i)
        if ((*this)[i].Form() == form)
            return i;
    return -1;
}

int Screens::AdvanceScreen()
{
    // With two screens the turn goes 0, 1, 0; with one it stays at 0. An index beyond a reduced
    // count also returns to 0.
    CurrentScreen = CurrentScreen + 1 >= ScreenCount ? 0 : CurrentScreen + 1;
    CurrentDXScreen = CurrentScreen;
    SelectDXRecord(CurrentScreen);
    return CurrentScreen;
}

void Screens::SelectDXRecord(int)
{
    // Nothing to switch without a rendering kit: a record that is not Ready only becomes
    // current, and none is ever Ready here.
}

void Screens::CompleteFrame(Bitmap32& bitmap, bool useDevice, int screen)
{
    if (!IsValid(screen))
        return;
    // The hardware path stores its final frame by rendering it.
    const bool deviceReady = IsValid(CurrentDXScreen) && (*this)[CurrentDXScreen].DXRecord().Ready;
    // The frame is copied before the overlays are drawn into the bitmap, so this drawing does not
    // reach the last frame and later redraws can start from it.
    if (!(deviceReady && useDevice))
        (*this)[screen].KeepLastFrame(bitmap, KeepPreviousPictures ? KeepPicture::AlsoAsBackground
                                                                    : KeepPicture::LastFrameOnly);
    Overlays().DrawAnimatedOverlays(bitmap, useDevice, screen);
}

void Screens::DrawAnimatedOverlays(Bitmap32& bitmap, bool useDevice, int screen)
{
    if (IsValid(screen))
        Overlays().DrawAnimatedOverlays(bitmap, useDevice, screen);
}

void Screens::CompleteShownFrame(int index)
{
    if (!IsValid(index))
        return;
    (*this)[index].KeepBufferAsLastFrame(KeepPreviousPictures ? KeepPicture::AlsoAsBackground
                                                              : KeepPicture::LastFrameOnly);
    // The buffer has just become the last frame, so this either leaves the two shared or, with
    // animated overlays, builds a separate buffer again.
    ShowLastFrameWithOverlays(index);
}

void Screens::ShowLastFrameWithOverlays(int index)
{
    if (!IsValid(index))
        return;
    Screen& screen = (*this)[index];
    if (!Overlays().HasAnimatedOverlays(index)) {
        screen.ShowLastFrame();
        return;
    }
    // The buffer keeps its own pixels from one redraw to the next.
    Bitmap32& shown = screen.BufferToRedraw();
    // The overlays go onto a copy, so the next redraw starts from the last frame without the
    // previous overlay picture. Invalidate is needed below because these writes bypass Show.
    shown = screen.LastFrame();
    Overlays().DrawAnimatedOverlays(shown, false, index);
    screen.Invalidate();
}

void Screens::TransitionFrameHook(Bitmap32& frame)
{
    Overlays().DrawAnimatedOverlays(frame, true, CurrentDXScreen);
    Overlays().RedrawOtherScreens(true, CurrentDXScreen);
}

void Screens::PresentTransitionFrame(const Bitmap32& frame)
{
    if (!IsValid(CurrentDXScreen))
        return;
    Screen& screen = (*this)[CurrentDXScreen];
    // The first frame ends the phase in which the old picture is painted. The switch comes before
    // Show, so the repaint it requests already reads the buffer.
    if (screen.Handler() == PaintHandler::DuringTransition)
        screen.SetHandler(PaintHandler::Transition);
    screen.Show(frame);
}

void Screens::PresentTransitionFrameWithHook(const Bitmap32& frame)
{
    PresentTransitionFrame(frame);
    // The overlays are drawn into the screen's buffer, not the caller's frame. The writable
    // Buffer() also splits off the last frame, should Show have been given that one.
    if (IsValid(CurrentDXScreen))
        TransitionFrameHook((*this)[CurrentDXScreen].Buffer());
}

const Bitmap32* Screens::PaintSource(int screen)
{
    if (!IsValid(screen))
        return nullptr;
    // Only this state paints the last frame; both Normal and Transition paint the buffer. A null
    // result means there is nothing to paint.
    const bool duringTransition = (*this)[screen].Handler() == PaintHandler::DuringTransition;
    if (screen == 0)
        return duringTransition ? PaintMainDuringTransition() : FormPaint();
    const ScreenWindow* form = (*this)[screen].Form();
    return duringTransition ? PaintSecondaryDuringTransition(form) : PaintSecondaryScreen(form);
}

const Bitmap32* Screens::FormPaint()
{
    // The const overload is chosen on purpose: the writable one would copy a shared last frame at
    // the first paint.
    const Bitmap32& buffer = std::as_const(m_screens[0]).Buffer();
    return buffer.IsEmpty() ? nullptr : &buffer;
}

const Bitmap32* Screens::PaintSecondaryScreen(const ScreenWindow* form)
{
    const int screen = ScreenIndexOfForm(form);
    if (screen < 0)
        return nullptr;
    const Bitmap32& buffer = std::as_const((*this)[screen]).Buffer();
    return buffer.IsEmpty() ? nullptr : &buffer;
}

const Bitmap32* Screens::PaintLastFrameWithOverlays(int screen)
{
    // The handler shows the old frame once with its clock; afterwards the transition's own
    // frames are what the screen shows. Qt cannot leave a window unpainted, so until the
    // first frame arrives the buffer (which already holds the new picture) is not shown:
    // the handler stays in place instead of removing itself.
    const Bitmap32& lastFrame = (*this)[screen].LastFrame();
    if (lastFrame.IsEmpty())
        return nullptr;
    // All screens use this one scratch bitmap, so the returned pointer must be painted before the
    // next such call and before RestoreNormalPaintHandlers empties it.
    m_paintScratch = lastFrame;
    Overlays().DrawAnimatedOverlays(m_paintScratch, false, screen);
    return &m_paintScratch;
}

const Bitmap32* Screens::PaintMainDuringTransition() { return PaintLastFrameWithOverlays(0); }

const Bitmap32* Screens::PaintSecondaryDuringTransition(const ScreenWindow* form)
{
    const int screen = ScreenIndexOfForm(form);
    if (screen < 0)
        return nullptr;
    return PaintLastFrameWithOverlays(screen);
}

void Screens::InstallTransitionPaintHandler(int screen)
{
    if (IsValid(screen))
        (*this)[screen].SetHandler(PaintHandler::DuringTransition);
}

void Screens::RestoreNormalPaintHandlers()
{
    for (Screen& screen : m_screens)
        screen.SetHandler(PaintHandler::Normal);
    // Only the transition handlers paint from the copy.
    m_paintScratch = Bitmap32{};
}

void Screens::InvalidateAll()
{
    for (int i = 0; i < ScreenCount; ++i)
        (*this)[i].Invalidate();
}

void Screens::Release()
{
    // Read before the loop, because releasing screen 0 clears its form. The main window and all
    // monitor rectangles survive; the further forms are let go.
    ScreenWindow* mainWindow = m_screens[0].Form();
    for (int i = 0; i < MaxScreens; ++i) {
        Screen& screen = (*this)[i];
        const Rect monitor = screen.Monitor();
        screen.Release();
        screen.Attach(i == 0 ? mainWindow : nullptr, monitor, i);
    }
}

}  // namespace lumivane
