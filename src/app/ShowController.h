#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/CompositionGate.h"
#include "app/FlashPlayback.h"
#include "display/Composer.h"
#include "display/Screens.h"
#include "media/SlideAnimation.h"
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
    Size ClientSize() const override { return {m_window.width(), m_window.height()}; }
    void InvalidateScreen() override { m_window.update(); }

private:
    QWidget& m_window;
};

// The show of a full-screen or presentation run: the screens and their forms, the
// composition of items, the sequencer with the slide timer, and the transitions between
// them. The saver window owns one and forwards its creation steps, paints and timer to it.
class ShowController final : public SlideShowHost, private AnimationTimer, private SlideOverlayHooks,
                             private MediaHooks {
public:
    using FinishRequest = std::function<void(bool exit)>;
    // Without a factory, Flash items play in the installed host (lumivane-flash).
    ShowController(QWidget& mainWindow, SaverSession& session, QTimer& slideTimer, FinishRequest finish,
                   FlashPlayerFactory flashPlayers = {});
    ~ShowController() override;

    // Creation steps, in the order the window runs them.
    void PrepareMainScreen();
    void PrepareBackgroundColors();           // while reading the package
    void PrepareBackgrounds();                // while reading the package, after the tables
    void LoadLogo();                          // while reading the package
    void CreateSecondaryScreens();
    void CreateAnimatedOverlays();            // the provider, the clock and the calendar
    void FinishScreenFrames();
    void StartShow(bool desktopStart);

    void PaintMainWindow(QPainter& painter);
    void TimerTimer() { m_show.TimerTimer(); }
    // An item is being read and composed. Its reads let input run between their chunks;
    // meanwhile the end of the saver is only asked for (RequestExitAfterComposition): the
    // read stops at its next chunk and the finish step runs once the composition returned.
    bool Composing() const { return m_composition.Running(); }
    void RequestExitAfterComposition() { m_composition.RequestExit(); }
    // The close step: the secondary forms and the surfaces go.
    void Release();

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
    void LoadPreviewImage() override {}
    std::int32_t CurrentItem() const override;
    void RestorePaintHandlers() override;
    void StopGif() override;
    void AnimateGif() override;
    bool FlashPlaying() const override { return m_flash.FlashPlaying(); }
    void CloseAndStopFlash() override { m_flash.CloseAndStopFlash(); }
    FlashPlayback& Flash() { return m_flash; }
    // The player set-up at start: the Flash player starts when the package has Flash items.
    void PrepareFlash();
    void RepaintScreens() override;
    bool VideoPlaying() const override { return false; }
    void BroadcastNewSlide() override;
    bool PresentationPlaying() const override;
    void EmptyEffectList() override;
    void ClearDesktopStart() override;
    void FinishScreenSaver(bool exit) override { m_finish(exit); }
    void DisplayExitBanner() override {}

private:
    // AnimationTimer: GifTimer, one pending tick at a time.
    void Schedule(std::uint32_t delayMs) override;
    void Cancel() override;
    // SlideOverlayHooks: the overlays on every tick of the slide animation.
    void DrawStaticOverlays(Bitmap32& target) override;
    std::optional<std::uint32_t> NextAnimatedOverlayChange(std::uint32_t now) const override;

    // MediaHooks
    void ClearFlashPlaying() override {}
    void PlayFlashItem(int index, MemoryStream& data) override;

    void StartTransitionFor(const TransitionRequest& request);
    void TransitionFinished();

    QWidget& m_mainWindow;
    SaverSession& m_session;
    QTimer& m_slideTimer;
    FinishRequest m_finish;
    CompositionGate m_composition;
    MainScreenWindow m_mainScreen;
    Screens m_screens;
    // Logo, label and RSS box, clock and calendar: the screens and the composer call them.
    std::unique_ptr<SaverOverlays> m_overlays;
    std::unique_ptr<Composer> m_composer;
    SlideShow m_show;
    QTimer m_gifTimer;
    std::unique_ptr<SlideAnimation> m_animation;
    std::vector<std::unique_ptr<ScreenForm>> m_forms;
    FlashPlayback m_flash;
    // Closed by Release before the screens go, so no frame or notification of a transition
    // reaches the show after its close step.
    TransitionWorker m_transitions;
};

}  // namespace lumivane
