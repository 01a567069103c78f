#include "display/Screens.h"

#include <algorithm>

#include "common/Draw.h"
#include "display/Monitors.h"

namespace lumivane {

int ScreenCountFor(int monitorCount, bool disableTwoMonitors)
{
    if (disableTwoMonitors)
        return 1;
    return std::clamp(monitorCount, 1, MaxScreens);
}

namespace {

// The software stand-in for preparing a device: the record is set up and sized, but no
// device exists, so it is never Ready and its render targets stay uncreated.
void PrepareDXRecord(TDXRecord& record, int width, int screenIndex, int height)
{
    record = TDXRecord{};
    record.Width = width;
    record.Height = height;
    record.ScreenIndex = screenIndex;
    record.Prepared = true;
}

}  // namespace

TAnimatedOverlayHooks& TScreens::Overlays() const
{
    static TAnimatedOverlayHooks noOverlays;
    return m_overlays ? *m_overlays : noOverlays;
}

void TScreens::StartPrimaryScreen(TScreenWindow* mainWindow)
{
    ScreenForms[0] = mainWindow;
    const std::vector<Rect> monitors = MonitorList();
    MonitorCount = std::max(1, static_cast<int>(monitors.size()));
    Monitors.fill(Rect{});
    for (int i = 0; i < std::min<int>(MaxScreens, static_cast<int>(monitors.size())); ++i)
        Monitors[i] = monitors[i];
    if (monitors.empty() && mainWindow) {
        const Size size = mainWindow->ClientSize();
        Monitors[0] = Rect::FromSize(0, 0, size.Width, size.Height);
    }
    const Size primary = MonitorSize(0);
    ScreenBuffers[0].SetSize(primary.Width, primary.Height);
    CurrentDXScreen = 0;
    PrepareDXRecord(DXRecords[0], primary.Width, 0, primary.Height);
    SelectDXRecord(0);
    // The first paint shows the desktop unchanged.
    CopyDesktopPicture(ScreenBuffers[0], 0);
    ScreenBuffers[0].SetAlpha(255);
    for (Bitmap32& background : Backgrounds)
        background = Bitmap32{};
    LastFrames[0] = Bitmap32{};
    m_paintHandlers.fill(TPaintHandler::Normal);
}

void TScreens::DecideScreenCount(bool disableTwoMonitors)
{
    ScreenCount = ScreenCountFor(MonitorCount, disableTwoMonitors);
}

void TScreens::AddSecondaryScreen(int screen, TScreenWindow* form)
{
    if (screen < 1 || screen >= MaxScreens)
        return;
    ScreenForms[screen] = form;
    const Size size = FormSize(screen);
    ScreenBuffers[screen].SetSize(size.Width, size.Height);
    // Until its first composition the screen shows its desktop, like screen 0.
    CopyDesktopPicture(ScreenBuffers[screen], screen);
    PrepareDXRecord(DXRecords[screen], size.Width, screen, size.Height);
    SelectDXRecord(0);
    CurrentDXScreen = 0;
}

void TScreens::PrepareLastFrames()
{
    LastFrames[0].SetSize(ScreenBuffers[0].Width(), ScreenBuffers[0].Height());
    LastFrames[0].Clear(0);
    for (int i = 1; i < ScreenCount; ++i) {
        const Size size = FormSize(i);
        LastFrames[i].SetSize(size.Width, size.Height);
        LastFrames[i].Clear(0xFF000000u);
    }
}

Size TScreens::FormSize(int screen) const
{
    if (screen >= 0 && screen < MaxScreens && ScreenForms[screen])
        return ScreenForms[screen]->ClientSize();
    return MonitorSize(screen);
}

bool TScreens::HasOwnSurface(int screen) const
{
    return screen >= 1 && screen < ScreenCount && MonitorSize(screen) != MonitorSize(0);
}

int TScreens::ScreenIndexOfForm(const TScreenWindow* form) const
{
    if (!form)
        return -1;
    for (int i = 0; i < MaxScreens; ++i)
        if (ScreenForms[i] == form)
            return i;
    return -1;
}

int TScreens::AdvanceScreen()
{
    CurrentScreen = CurrentScreen + 1 >= ScreenCount ? 0 : CurrentScreen + 1;
    CurrentDXScreen = CurrentScreen;
    SelectDXRecord(CurrentScreen);
    return CurrentScreen;
}

void TScreens::SelectDXRecord(int screen)
{
    // Nothing to switch without a rendering kit: a record that is not Ready only becomes
    // current, and none is ever Ready here.
    (void)screen;
}

void TScreens::SetTargetsToCurrentScreen()
{
    if (CurrentScreen < 0 || CurrentScreen >= MaxScreens)
        return;
    TargetBuffer = &ScreenBuffers[CurrentScreen];
    TargetForm = ScreenForms[CurrentScreen];
    TransitionSource = &LastFrames[CurrentScreen];
}

void TScreens::CompleteFrame(Bitmap32* bitmap, bool useDevice, int screen, bool store)
{
    const bool deviceReady = CurrentDXScreen >= 0 && CurrentDXScreen < MaxScreens && DXRecords[CurrentDXScreen].Ready;
    // The hardware path stores its final frame by rendering it.
    if (store && bitmap && deviceReady && useDevice)
        return;
    if (store && bitmap) {
        Bitmap32* lastFrame = TransitionSource;
        if (!lastFrame && CurrentScreen >= 0 && CurrentScreen < MaxScreens)
            lastFrame = &LastFrames[CurrentScreen];
        if (lastFrame) {
            *lastFrame = *bitmap;
            lastFrame->SetAlpha(255);
            if (KeepPreviousPictures && screen >= 0 && screen < MaxScreens && !Backgrounds[screen].IsEmpty())
                Draw(Backgrounds[screen], {0, 0}, *lastFrame, DrawMode::Opaque);
        }
    }
    if (bitmap && screen >= 0 && screen < MaxScreens)
        Overlays().DrawAnimatedOverlays(*bitmap, useDevice, screen);
}

void TScreens::TransitionFrameHook(Bitmap32& frame)
{
    Overlays().DrawAnimatedOverlays(frame, true, CurrentDXScreen);
    Overlays().RedrawOtherScreens(true, CurrentDXScreen);
}

void TScreens::PresentTransitionFrame(const Bitmap32& frame)
{
    const int screen = CurrentDXScreen;
    if (screen < 0 || screen >= MaxScreens)
        return;
    Bitmap32& buffer = ScreenBuffers[screen];
    if (buffer.GetSize() == frame.GetSize())
        buffer = frame;
    else
        Draw(buffer, {0, 0}, frame, DrawMode::Opaque);
    if (m_paintHandlers[screen] == TPaintHandler::DuringTransition)
        m_paintHandlers[screen] = TPaintHandler::Transition;
    InvalidateScreen(screen);
}

const Bitmap32* TScreens::PaintSource(int screen)
{
    if (screen < 0 || screen >= MaxScreens)
        return nullptr;
    switch (m_paintHandlers[screen]) {
    case TPaintHandler::DuringTransition:
        return screen == 0 ? PaintMainDuringTransition() : PaintSecondaryDuringTransition(ScreenForms[screen]);
    case TPaintHandler::Transition:
    case TPaintHandler::Normal:
        break;
    }
    return screen == 0 ? FormPaint() : PaintSecondaryScreen(ScreenForms[screen]);
}

const Bitmap32* TScreens::FormPaint() { return ScreenBuffers[0].IsEmpty() ? nullptr : &ScreenBuffers[0]; }

const Bitmap32* TScreens::PaintSecondaryScreen(const TScreenWindow* form)
{
    const int screen = ScreenIndexOfForm(form);
    if (screen < 0 || ScreenBuffers[screen].IsEmpty())
        return nullptr;
    return &ScreenBuffers[screen];
}

const Bitmap32* TScreens::PaintLastFrameWithOverlays(int screen)
{
    // The handler shows the old frame once with its clock; afterwards the transition's own
    // frames are what the screen shows. Qt cannot leave a window unpainted, so until the
    // first frame arrives the buffer (which already holds the new picture) is not shown:
    // the handler stays in place instead of removing itself.
    if (LastFrames[screen].IsEmpty())
        return nullptr;
    m_paintScratch = LastFrames[screen];
    Overlays().DrawAnimatedOverlays(m_paintScratch, false, screen);
    return &m_paintScratch;
}

const Bitmap32* TScreens::PaintMainDuringTransition() { return PaintLastFrameWithOverlays(0); }

const Bitmap32* TScreens::PaintSecondaryDuringTransition(const TScreenWindow* form)
{
    const int screen = ScreenIndexOfForm(form);
    if (screen < 0)
        return nullptr;
    return PaintLastFrameWithOverlays(screen);
}

void TScreens::InstallTransitionPaintHandler(int screen)
{
    if (screen >= 0 && screen < MaxScreens)
        m_paintHandlers[screen] = TPaintHandler::DuringTransition;
}

void TScreens::RestoreNormalPaintHandlers() { m_paintHandlers.fill(TPaintHandler::Normal); }

void TScreens::InvalidateScreen(int screen)
{
    if (screen >= 0 && screen < MaxScreens && ScreenForms[screen])
        ScreenForms[screen]->InvalidateScreen();
}

}  // namespace lumivane
