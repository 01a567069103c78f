#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/CompositionGate.h"
#include "app/FlashPlayback.h"
#include "app/MediaPlayers.h"
#include "display/Composer.h"
#include "display/Screens.h"
#include "media/DeferredMediaPlayer.h"
#include "media/SaverSounds.h"
#include "media/SlideAnimation.h"
#include "media/VideoItems.h"
#include "platform/MediaBackendWarmUp.h"
#include "platform/ScreenWidget.h"
#include "show/SlideShow.h"
#include "trans/TransitionEngine.h"

class QPainter;

namespace lumivane {

struct SaverSession;
class SaverOverlays;
class ScreenForm;

// The saver window as screen 0 sees it.
class MainScreenWindow final : public ScreenWindow {
public:
    explicit MainScreenWindow(QWidget& window) : m_window(window) {}
    Size ClientSize() const override
    {
        return m_fixedSize ? *m_fixedSize : Size{m_window.width(), m_window.height()};
    }
    void InvalidateScreen() override { m_window.update(); }
    // From now on the screen keeps the window's present size whatever the window's own
    // size becomes; the window then paints the screen stretched over itself.
    void KeepSize() { m_fixedSize = Size{m_window.width(), m_window.height()}; }
    // The screen's size from now on (the size its window is being given).
    void KeepSize(Size size) { m_fixedSize = size; }

private:
    QWidget& m_window;
    std::optional<Size> m_fixedSize;
};

// The show of a full-screen or presentation run: the screens and their forms, the
// composition of items, the sequencer with the slide timer, and the transitions between
// them. The saver window owns one and forwards its creation steps, paints and timer to it.
class ShowController final : public SlideShowHost,
                             private AnimationTimer,
                             private SlideOverlayHooks,
                             private MediaHooks {
public:
    using FinishRequest = std::function<void(bool exit)>;
    // Without a factory, Flash items play in the installed host (lumivane-flash).
    ShowController(QWidget& mainWindow, SaverSession& session, QTimer& slideTimer, FinishRequest finish,
                   FlashPlayerFactory flashPlayers = {});
    ~ShowController() override;

    // A window whose size its host decides (a host run): the show keeps the size the window
    // had when it started until FollowMainWindowSize, and is painted stretched over the
    // window's present size meanwhile.
    void KeepMainScreenSize() { m_mainScreen.KeepSize(); }
    // The host gave the window a new size: screen 0 takes it and the current picture is
    // composed again at it, without a transition, and without its enter sound. Never under
    // a running transition or composition, whose surfaces have the old size: the new size
    // then waits for their end, stretched until then.
    void FollowMainWindowSize(Size size);
    // Creation steps, in the order the window runs them.
    void PrepareMainScreen();
    void PrepareBackgroundColors();           // while reading the package
    void PrepareBackgrounds();                // while reading the package, after the tables
    void LoadLogo();                          // while reading the package
    // Once the package is read: when no chance decides the first item, its picture is read
    // and decoded on a worker while the rest of the show is set up; the start then takes it.
    void ReadFirstItemAhead();
    // When the show will make a media player (music or enter sounds that are not muted, or
    // videos), loads the media libraries on a worker while the first picture is painted.
    void WarmUpMedia();
    // The forms of the further monitors are made and placed, but not shown yet.
    void CreateSecondaryScreens();
    // The forms follow the main window onto the screen once its first picture is shown and
    // the sounds have started: the first paint of a monitor-sized window is dear (its
    // shared-memory back buffer is made and sent whole), and a form shown with the main
    // window is painted in the same turn of the event loop, before anything that waits for
    // the main window's first paint can run. Shown at once after that first step.
    void ShowSecondaryScreens();
    void CreateAnimatedOverlays();            // the provider, the clock and the calendar
    void FinishScreenFrames();
    void StartShow(bool desktopStart);

    void PaintMainWindow(QPainter& painter);
    // First in the main window's paint event: true when the transition's frame presenter
    // painted it (or its back buffer already shows the last frame).
    bool PaintPresentedFrame();
    void TimerTimer() { m_show.TimerTimer(); }
    // An item is being read and composed. Its reads let input run between their chunks;
    // meanwhile the end of the saver is only asked for (RequestExitAfterComposition): the
    // read stops at its next chunk and the finish step runs once the composition returned.
    bool Composing() const { return m_composition.Running(); }
    void RequestExitAfterComposition() { m_composition.RequestExit(); }
    // The close step: the secondary forms and the surfaces go.
    void Release();

    // Music and enter sounds, once the package and the settings are read.
    void PrepareSounds();
    // The music start (the window's creation step, unless Mute).
    void StartMusic() { m_sounds.StartMusic(); }
    // The finish step: the video, the music and the enter sound stop and their files go.
    void StopMedia();
    // The close step: the current built-in melody's file goes.
    void DeleteCurrentMelodyFile() { m_sounds.DeleteCurrentMelodyFile(); }
    SaverSounds& Sounds() { return m_sounds; }
    VideoItems& Videos() { return m_videos; }

    SlideShow& Show() { return m_show; }
    // The slide animation of the current picture; none before the package is read.
    SlideAnimation* Animation() { return m_animation.get(); }
    Screens& ShowScreens() { return m_screens; }
    SaverOverlays& Overlays() { return *m_overlays; }

    // SlideShowHost
    void SetTimer(bool enabled, std::int32_t intervalMs) override;
    std::int32_t ItemCount() const override;
    std::int32_t ItemDurationSeconds(std::int32_t index) const override;
    std::string ItemType(std::int32_t index) const override;
    void SetShowDirectly() override;
    void LoadImage(std::int32_t index, bool desktopStart) override;
    void PrefetchItem(std::int32_t index) override;
    void LoadPreviewImage() override {}
    std::int32_t CurrentItem() const override;
    // The last picture item composed, -1 before the first.
    std::int32_t CurrentPicture() const { return m_composer ? m_composer->CurrentPicture : -1; }
    // Paints the main window at once, outside the paint cycle.
    void RepaintNow() { m_mainWindow.repaint(); }
    void RestorePaintHandlers() override;
    void StopGif() override;
    void AnimateGif() override;
    bool FlashPlaying() const override { return m_flash.FlashPlaying(); }
    void CloseAndStopFlash() override { m_flash.CloseAndStopFlash(); }
    FlashPlayback& Flash() { return m_flash; }
    // The player set-up at start: the Flash player starts when the package has Flash items,
    // once the first picture is on the screen (its host is a browser engine whose start
    // would take the processor from the first picture), or with a first Flash item itself.
    void PrepareFlash() { m_flashWanted = true; }
    void RepaintScreens() override;
    bool VideoPlaying() const override { return m_videos.VideoPlaying(); }
    void BroadcastNewSlide() override;
    bool PresentationPlaying() const override;
    void EmptyEffectList() override;
    void ClearDesktopStart() override;
    void FinishScreenSaver(bool exit) override { m_finish(exit); }
    void DisplayExitBanner() override;

private:
    // AnimationTimer: GifTimer, one pending tick at a time.
    void Schedule(std::uint32_t delayMs) override;
    void Cancel() override;
    // SlideOverlayHooks: the overlays on every tick of the slide animation.
    void DrawStaticOverlays(Bitmap32& target) override;
    std::optional<std::uint32_t> NextAnimatedOverlayChange(std::uint32_t now) const override;

    // MediaHooks: Flash and video items and enter sounds of the composition.
    void ClearFlashPlaying() override {}
    void PlayFlashItem(int index, MemoryStream& data) override;
    void PlayVideoItem(int index, const std::string& workFile) override;
    void LoadEnterSound(int soundIndex) override
    {
        if (!m_recomposing)
            m_sounds.LoadEnterSound(soundIndex);
    }
    void VideoFailed();
    // The first picture is on the screen: what waited for it runs, one step per call (the
    // timer calls again for the next): the held players play what waits, the item after the
    // first is read ahead, and the players the package will need are made now rather than
    // when their first sound or video is due.
    void AfterFirstPaint();
    // The main window was painted: the first time, AfterFirstPaint follows from the event loop.
    void MainWindowPainted();

    void StartTransitionFor(const TransitionRequest& request);
    // The presenter of the worker's frames: the frame goes straight into the target
    // screen's window with its overlays, and the other screens' clocks move on.
    void PresentTransitionFrame(const Bitmap32& frame);
    // The same, knowing which parts changed since the previous frame: only those and the
    // overlays' place are painted and sent to the display.
    void PresentChangedFrame(const Bitmap32& frame, const std::vector<Rect>& changed);
    // The same for a frame composed whole (the fades): composed straight into the window's
    // back buffer where it can be, so the frame is written once and never copied.
    void PresentComposedFrame(Bitmap32& frame, const FrameComposer& compose);
    // The frame presenter of a screen's window; nullptr for a screen without one.
    FramePresenter* PresenterOf(int screen);
    void TransitionFinished();
    // Applies the size FollowMainWindowSize asked for, once nothing works on the surfaces.
    void ApplyMainWindowSize();

    QWidget& m_mainWindow;
    SaverSession& m_session;
    QTimer& m_slideTimer;
    FinishRequest m_finish;
    CompositionGate m_composition;
    MainScreenWindow m_mainScreen;
    Screens m_screens;
    FramePresenter m_mainPresenter;
    // Logo, label and RSS box, clock and calendar: the screens and the composer call them.
    std::unique_ptr<SaverOverlays> m_overlays;
    std::unique_ptr<Composer> m_composer;
    SlideShow m_show;
    QTimer m_gifTimer;
    std::unique_ptr<SlideAnimation> m_animation;
    std::vector<std::unique_ptr<ScreenForm>> m_forms;
    FlashPlayback m_flash;
    // The media: the panel is a child of the main window (Qt owns it); the players outlive
    // the logic that drives them. Their platform players are made when first needed; the
    // music and the enter sounds wait (held) until the first picture is on the screen.
    PanelDisplayAdapter m_panel;
    MediaBackendWarmUp m_mediaWarmUp;
    DeferredMediaPlayer m_sndPlay;
    DeferredMediaPlayer m_enterSndPlay;
    DeferredMediaPlayer m_mplay;
    SaverSounds m_sounds{m_sndPlay, m_enterSndPlay};
    VideoItems m_videos;
    // Fires AfterFirstPaint: at once after the first paint, or a while after the start when
    // the window is never painted; then again for each further step.
    QTimer m_afterFirstPaint;
    enum class StartStage { WaitingForPaint, SoundsStarted, ItemReadAhead, Done };
    StartStage m_startStage = StartStage::WaitingForPaint;
    // The item to read ahead once the first picture is on the screen.
    std::optional<std::int32_t> m_waitingPrefetch;
    bool m_mediaStopped = false;
    bool m_formsWanted = false;  // the main window is shown; its further forms follow it
    bool m_flashWanted = false;  // PrepareFlash was asked for
    // Closed by Release before the screens go, so no frame or notification of a transition
    // reaches the show after its close step.
    TransitionWorker m_transitions;
    // The host's newest size for screen 0, until it is applied; the timer applies it from
    // the event loop, outside whatever step the resize arrived in.
    std::optional<Size> m_pendingSize;
    QTimer m_resizeTimer;
    bool m_recomposing = false;  // the current picture is composed again at a new size
    bool m_released = false;
};

}  // namespace lumivane
