#include "display/Screens.h"

#include <algorithm>

#include "common/Draw.h"
#include "platform/Monitors.h"

namespace lumivane {

int ScreenCountFor(int monitorCount, bool disableTwoMonitors)
{
    if (disableTwoMonitors)
        return 1;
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

void Screen::ShowDesktop()
{
    const Size size = FormSize();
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
    TakeDesktopNow();
    return m_buffer;
}

Bitmap32& Screen::Buffer()
{
    TakeDesktopNow();
    return m_buffer;
}

void Screen::Show(const Bitmap32& frame)
{
    if (m_buffer.GetSize() == frame.GetSize() || m_buffer.IsEmpty()) {
        m_desktopOwed = false;
        m_buffer = frame;
    } else {
        // Where the frame does not reach, the buffer keeps what it showed.
        Draw(Buffer(), {0, 0}, frame, DrawMode::Opaque);
    }
    Invalidate();
}

void Screen::KeepLastFrame(const Bitmap32& frame, KeepPicture keep)
{
    m_lastFrame = frame;
    m_lastFrame.SetAlpha(255);
    if (keep == KeepPicture::AlsoAsBackground && !m_background.IsEmpty())
        Draw(m_background, {0, 0}, m_lastFrame, DrawMode::Opaque);
}

void Screen::ClearLastFrame(Color32 color)
{
    const Size size = m_buffer.IsEmpty() ? FormSize() : m_buffer.GetSize();
    m_lastFrame.SetSize(size.Width, size.Height);
    m_lastFrame.Clear(color);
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
    m_form = nullptr;
    m_background = Bitmap32{};
    m_buffer = Bitmap32{};
    m_desktopOwed = false;
    m_lastFrame = Bitmap32{};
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
    screen.Attach(form, screen.Monitor(), index);
    // Until its first composition the screen shows its desktop, like screen 0.
    screen.ShowDesktop();
    screen.PrepareDXRecord(index);
    SelectDXRecord(0);
    CurrentDXScreen = 0;
}

void Screens::TakeOwedDesktops()
{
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
    if (!form)
        return -1;
    for (int i = 0; i < MaxScreens; ++i)
        if ((*this)[i].Form() == form)
            return i;
    return -1;
}

int Screens::AdvanceScreen()
{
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
    if (screen.Handler() == PaintHandler::DuringTransition)
        screen.SetHandler(PaintHandler::Transition);
    screen.Show(frame);
}

void Screens::PresentTransitionFrameWithHook(const Bitmap32& frame)
{
    PresentTransitionFrame(frame);
    if (IsValid(CurrentDXScreen))
        TransitionFrameHook((*this)[CurrentDXScreen].Buffer());
}

const Bitmap32* Screens::PaintSource(int screen)
{
    if (!IsValid(screen))
        return nullptr;
    const bool duringTransition = (*this)[screen].Handler() == PaintHandler::DuringTransition;
    if (screen == 0)
        return duringTransition ? PaintMainDuringTransition() : FormPaint();
    const ScreenWindow* form = (*this)[screen].Form();
    return duringTransition ? PaintSecondaryDuringTransition(form) : PaintSecondaryScreen(form);
}

const Bitmap32* Screens::FormPaint()
{
    const Bitmap32& buffer = m_screens[0].Buffer();
    return buffer.IsEmpty() ? nullptr : &buffer;
}

const Bitmap32* Screens::PaintSecondaryScreen(const ScreenWindow* form)
{
    const int screen = ScreenIndexOfForm(form);
    if (screen < 0 || (*this)[screen].Buffer().IsEmpty())
        return nullptr;
    return &(*this)[screen].Buffer();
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
    ScreenWindow* mainWindow = m_screens[0].Form();
    for (int i = 0; i < MaxScreens; ++i) {
        Screen& screen = (*this)[i];
        const Rect monitor = screen.Monitor();
        screen.Release();
        screen.Attach(i == 0 ? mainWindow : nullptr, monitor, i);
    }
}

}  // namespace lumivane
