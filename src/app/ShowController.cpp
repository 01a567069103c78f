#include "app/ShowController.h"

#include <QGuiApplication>
#include <QScreen>

#include <QPainter>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/ExitBannerStep.h"
#include "app/ModeFlags.h"
#include "app/SaverSession.h"
#include "app/ScreenForm.h"
#include "common/BitmapPool.h"
#include "common/Trace.h"
#include "display/Backgrounds.h"
#include "overlays/Logo.h"
#include "overlays/SaverOverlays.h"
#include "platform/ScreenWidget.h"
#include "platform/WindowPlacement.h"
#include "show/ItemSequencer.h"
#include "trans/EffectSpeed.h"
#include "trans/TransitionEngine.h"

namespace lumivane {

ShowController::ShowController(QWidget& mainWindow, SaverSession& session, QTimer& slideTimer, FinishRequest finish,
                               FlashPlayerFactory flashPlayers)
    : m_mainWindow(mainWindow), m_session(session), m_slideTimer(slideTimer), m_finish(std::move(finish)),
      m_composition(mainWindow, [this] { m_finish(true); }), m_mainScreen(mainWindow), m_mainPresenter(mainWindow), m_show(*this),
      m_flash(mainWindow, std::move(flashPlayers),
              FlashPlayback::Hooks{[this] { m_show.ShowNextItemNow(); }, [this] { RepaintScreens(); },
                                   [this](bool exit) { m_finish(exit); }, [this] { return m_session.Settings.Mute; },
                                   [this] { return m_session.Settings.ExitMouseMove; },
                                   [this] { return m_session.Settings.Stretch; }}),
      m_panel(mainWindow), m_sndPlay([] { return std::make_unique<PlatformMediaPlayer>(); }),
      m_enterSndPlay([] { return std::make_unique<PlatformMediaPlayer>(); }),
      m_mplay([this] { return std::make_unique<PlatformMediaPlayer>(m_panel.Widget().Video()); }),
      m_videos(m_mplay, m_panel)
{
    m_sndPlay.Hold();
    m_enterSndPlay.Hold();
    m_afterFirstPaint.setSingleShot(true);
    QObject::connect(&m_afterFirstPaint, &QTimer::timeout, [this] { AfterFirstPaint(); });
    m_videos.ItemCount = [this] { return ItemCount(); };
    m_videos.PrimaryScreenSize = [this] { return m_mainScreen.ClientSize(); };
    m_videos.RepaintMainWindow = [this] { m_mainWindow.update(); };
    m_videos.ShowNextItemNow = [this] { m_show.ShowNextItemNow(); };
    m_videos.VideoFailed = [this] { VideoFailed(); };
    // The static overlays exist from the start, empty until a picture is composed.
    m_overlays = std::make_unique<SaverOverlays>(m_screens);
    m_screens.SetOverlayHooks(m_overlays.get());
    m_gifTimer.setSingleShot(true);
    QObject::connect(&m_gifTimer, &QTimer::timeout, [this] {
        if (m_animation)
            m_animation->GifTimerTimer();
    });
    m_resizeTimer.setSingleShot(true);
    QObject::connect(&m_resizeTimer, &QTimer::timeout, [this] { ApplyMainWindowSize(); });
}

ShowController::~ShowController() { Release(); }

void ShowController::PrepareMainScreen() { m_screens.StartPrimaryScreen(&m_mainScreen); }

void ShowController::PrepareBackgroundColors() { lumivane::PrepareBackgroundColors(m_session.Trailer); }

void ShowController::PrepareBackgrounds()
{
    m_screens.DecideScreenCount(m_session.Settings.DisableTwoMonitors);
    m_session.ScreenCount = m_screens.ScreenCount;
    m_screens.KeepPreviousPictures = m_session.Trailer.KeepPreviousPictures != 0;

    ItemTables tables;
    tables.PackagePath = m_session.ProgramFile;
    tables.PackageStart = m_session.Package.PackageStart();
    tables.Items = &m_session.Items;
    tables.ExtraItemData = &m_session.ExtraItemData;
    tables.Masks = &m_session.Masks;
    m_composer = std::make_unique<Composer>(m_screens, m_session.Trailer, tables);
    m_composer->Settings = [this] {
        const TSaverSettings& s = m_session.Settings;
        return CompositionSettings{s.Stretch, s.Effect, s.EffectSpeed, s.Mute};
    };
    m_composer->StartTransition = [this](const TransitionRequest& request) { StartTransitionFor(request); };
    m_composer->ReadCancelled = [this] { return m_composition.PollCancelled(); };
    m_composer->SetStaticOverlays(m_overlays.get());
    m_composer->SetMedia(static_cast<MediaHooks*>(this));
    m_overlays->Items = &m_session.Items;
    // The first picture of a run is shown without a transition.
    m_composer->ShowDirectly = true;
    m_animation = std::make_unique<SlideAnimation>(m_screens, *m_composer, static_cast<AnimationTimer&>(*this));
    m_animation->Flags = {m_session.Trailer.ZoomPan != 0, m_session.Trailer.ZoomRotate != 0};
    m_animation->SlideInterval = [this] { return m_show.TimerInterval(); };
    m_animation->Watchdog = [this] { m_show.Watchdog(); };
    m_animation->SetOverlays(static_cast<SlideOverlayHooks*>(this));
    m_composer->SetSlideAnimation(m_animation.get());
    m_composer->BackgroundPicture = LoadBackgroundPicture(m_session.Package);
    const Bitmap32* picture = m_composer->BackgroundPicture ? &*m_composer->BackgroundPicture : nullptr;
    lumivane::PrepareBackgrounds(m_screens, m_session.Trailer, m_screens[0].FormSize(), picture);
}

void ShowController::ReadFirstItemAhead()
{
    if (!m_composer)
        return;
    const SequencerRules rules{ItemCount(), m_session.Settings.DisplayOrder, m_session.Trailer.IntroItem != 0};
    if (const std::optional<std::int32_t> first = FirstItemWithoutChance(rules))
        m_composer->PrefetchItem(*first);
}

void ShowController::WarmUpMedia()
{
    const TSaverSettings& settings = m_session.Settings;
    const std::vector<TSaverItem>& items = m_session.Items;
    const bool music =
        !settings.Mute && (settings.UseCustomPlaylist ? !m_session.CustomPlaylist.empty() : !m_session.Melodies.empty());
    const bool enterSounds = !settings.Mute && std::any_of(items.begin(), items.end(), [](const TSaverItem& item) {
        return item.EnterSoundIndex >= 0;
    });
    const bool videos = std::any_of(items.begin(), items.end(), [](const TSaverItem& item) { return IsVideoType(item.Type); });
    if (music || enterSounds || videos)
        m_mediaWarmUp.Start();
}

void ShowController::CreateSecondaryScreens()
{
    for (int screen = 1; screen < m_screens.ScreenCount; ++screen) {
        auto form = std::make_unique<ScreenForm>(m_screens);
        // Like the main window: the monitor's exact geometry, above everything, with or
        // without a window manager.
        PlaceFullScreen(*form, m_screens[screen].Monitor());
        m_screens.AddSecondaryScreen(screen, form.get());
        m_forms.push_back(std::move(form));
    }
    m_screens.SelectDXRecord(0);
    m_screens.CurrentDXScreen = 0;
}

void ShowController::ShowSecondaryScreens()
{
    m_formsWanted = true;
    // While the first paint is awaited, the forms follow from AfterFirstPaint.
    if (m_startStage == StartStage::WaitingForPaint && m_afterFirstPaint.isActive())
        return;
    for (const std::unique_ptr<ScreenForm>& form : m_forms)
        form->show();
}

void ShowController::LoadLogo()
{
    m_overlays->LogoPicture = lumivane::LoadLogo(m_session.Package, m_session.Trailer);
    m_overlays->Logo = {m_session.Trailer.LogoPosition, m_session.Trailer.LogoOffsetX, m_session.Trailer.LogoOffsetY};
}

void ShowController::CreateAnimatedOverlays()
{
    m_overlays->CreateAnimatedOverlays(m_session.Package, m_session.Settings.HideClock, m_session.Settings.HideCalendar);
}

void ShowController::FinishScreenFrames() { m_screens.PrepareLastFrames(); }

void ShowController::StartShow(bool desktopStart)
{
    ShowSettings settings;
    settings.Seconds = m_session.Settings.Seconds;
    settings.DisplayOrder = m_session.Settings.DisplayOrder;
    settings.IntroItem = m_session.Trailer.IntroItem != 0;
    settings.PreviewMode = Modes().PreviewMode;
    settings.PresentationMode = Modes().PresentationMode;
    settings.OSVersionCode = Modes().OSVersionCode;
    m_show.Configure(settings);
    m_show.StartShow(desktopStart);
    // A screen that no picture reached shows its desktop; the copy is taken before the
    // main window covers the primary monitor.
    m_screens.TakeOwedDesktops();
    // What waits for the first picture starts with the first paint; a window that is not
    // painted soon (hidden, covered) does not keep it waiting longer than this.
    constexpr int kLatestStartAfterPaintMs = 2000;
    if (m_startStage == StartStage::WaitingForPaint)
        m_afterFirstPaint.start(kLatestStartAfterPaintMs);
}

void ShowController::PaintMainWindow(QPainter& painter)
{
    if (const Bitmap32* source = m_screens.PaintSource(0))
        PaintBitmap(painter, *source, {m_mainWindow.width(), m_mainWindow.height()});
    MainWindowPainted();
}

bool ShowController::PaintPresentedFrame()
{
    // A show that starts on the desktop may be painted by its first transition only.
    const bool painted = m_mainPresenter.Paint();
    if (painted)
        MainWindowPainted();
    return painted;
}

void ShowController::MainWindowPainted()
{
    // Right after this paint has reached the screen, from the event loop.
    if (m_startStage == StartStage::WaitingForPaint && m_afterFirstPaint.isActive() && m_afterFirstPaint.interval() > 0) {
        Trace("First picture shown");
        m_afterFirstPaint.start(0);
    }
}

void ShowController::AfterFirstPaint()
{
    if (m_mediaStopped || m_released)
        return;
    const std::vector<TSaverItem>& items = m_session.Items;
    switch (m_startStage) {
    case StartStage::WaitingForPaint: {
        // The music first: its player is made now, and the next item's decoding does not
        // take the processor from the music's start.
        const bool enterSounds = !m_session.Settings.Mute && std::any_of(items.begin(), items.end(), [](const TSaverItem& item) {
            return item.EnterSoundIndex >= 0;
        });
        m_sndPlay.Start();
        m_enterSndPlay.Start(enterSounds);
        Trace("Sounds started");
        m_startStage = StartStage::SoundsStarted;
        if (m_formsWanted)
            ShowSecondaryScreens();
        m_afterFirstPaint.start(0);
        break;
    }
    case StartStage::SoundsStarted: {
        if (m_waitingPrefetch && m_composer)
            m_composer->PrefetchItem(*m_waitingPrefetch);
        m_waitingPrefetch.reset();
        if (m_flashWanted)
            m_flash.Prepare(items);
        // The video player (and its panel) are made before the first video is due, in a
        // turn of the event loop of their own so that input is heard in between.
        const bool videos =
            std::any_of(items.begin(), items.end(), [](const TSaverItem& item) { return IsVideoType(item.Type); });
        m_startStage = videos && !m_mplay.Made() ? StartStage::ItemReadAhead : StartStage::Done;
        if (m_startStage == StartStage::ItemReadAhead)
            m_afterFirstPaint.start(0);
        break;
    }
    case StartStage::ItemReadAhead:
        m_mplay.Start(true);
        m_startStage = StartStage::Done;
        break;
    case StartStage::Done:
        break;
    }
}

void ShowController::PrepareSounds()
{
    const TSaverSettings& s = m_session.Settings;
    m_sounds.SetSettings({s.Loop, s.ShuffleMelody, s.UseCustomPlaylist});
    m_sounds.SetPackage(&m_session.Package, &m_session.Melodies, &m_session.CustomPlaylist, &m_session.EnterSounds);
    m_videos.MuteVideo = m_session.Trailer.MuteVideo != 0;
}

void ShowController::StopMedia()
{
    m_mediaStopped = true;
    m_afterFirstPaint.stop();
    m_videos.Finish();
    m_sounds.Finish();
}

void ShowController::PlayVideoItem(int index, const std::string& workFile)
{
    const TSaverItem& item = m_session.Items.at(static_cast<std::size_t>(index));
    const std::int32_t mode = item.SizeMode != -1 ? item.SizeMode : m_session.Settings.Stretch;
    if (!m_videos.PlayVideoItem(index, workFile, mode))
        throw std::runtime_error("the video cannot be played");
}

void ShowController::VideoFailed()
{
    // As after an item that could not be shown: the screens keep their background and the
    // slide timer runs on with the item's time.
    m_mainWindow.update();
    if (ItemCount() > 1) {
        m_show.SetTimerInterval(m_show.ItemInterval(CurrentItem()));
        m_show.StartSlideTimer();
    }
}

void ShowController::Release()
{
    m_released = true;
    m_resizeTimer.stop();
    m_pendingSize.reset();
    // Nothing plays on once the window is gone, however it closed.
    StopMedia();
    // The worker paints into the screens: it is stopped and joined before they go.
    m_transitions.Close();
    m_gifTimer.stop();
    m_flash.Release();
    if (m_composer)
        m_composer->SetSlideAnimation(nullptr);
    m_animation.reset();
    m_mainPresenter.Stop();
    m_screens.Release();
    m_forms.clear();
    m_overlays->FreeAnimatedOverlays();
}

void ShowController::StartTransitionFor(const TransitionRequest& request)
{
    const int effect = RandomEffect(request.EffectList);
    const std::int32_t duration = EffectSpeedDuration(request.Speed);
    // Frames are composed no faster than the target monitor shows them.
    const QList<QScreen*> monitors = QGuiApplication::screens();
    const int target = m_screens.CurrentDXScreen;
    const QScreen* monitor = target >= 0 && target < monitors.size() ? monitors[target] : QGuiApplication::primaryScreen();
    m_transitions.SetDisplayRefreshRate(monitor && monitor->refreshRate() > 1 ? monitor->refreshRate() : 60.0);
    m_transitions.SetComposingPresenter(
        [this](Bitmap32& frame, const FrameComposer& compose) { PresentComposedFrame(frame, compose); });
    m_transitions.SetPartialPresenter(
        [this](const Bitmap32& frame, const std::vector<Rect>& changed) { PresentChangedFrame(frame, changed); });
    const bool started = m_transitions.StartTransition([this](const Bitmap32& frame) { PresentTransitionFrame(frame); },
                                                       *request.NewImage, effect, duration, {}, *request.OldImage,
                                                       [this] { TransitionFinished(); });
    if (!started)
        TransitionFinished();
}

FramePresenter* ShowController::PresenterOf(int screen)
{
    if (screen == 0)
        return &m_mainPresenter;
    if (!Screens::IsValid(screen) || screen >= m_screens.ScreenCount)
        return nullptr;
    auto* form = dynamic_cast<ScreenWidget*>(m_screens[screen].Form());
    return form ? &form->Presenter() : nullptr;
}

void ShowController::PresentTransitionFrame(const Bitmap32& frame)
{
    const int target = m_screens.CurrentDXScreen;
    FramePresenter* presenter = PresenterOf(target);
    if (!presenter) {
        m_screens.PresentTransitionFrameWithHook(frame);
        return;
    }
    // The worker waits for this hand-over, so the frame is on the glass before the next one
    // is composed; the frame itself stays as the effect left it, so the worker restores only
    // what the effect changed.
    presenter->Present(frame, [this, target](Bitmap32& shown) { m_screens.DrawAnimatedOverlays(shown, true, target); });
    m_screens.Overlays().RedrawOtherScreens(true, target);
}

void ShowController::PresentChangedFrame(const Bitmap32& frame, const std::vector<Rect>& changed)
{
    const int target = m_screens.CurrentDXScreen;
    FramePresenter* presenter = PresenterOf(target);
    if (!presenter) {
        m_screens.PresentTransitionFrameWithHook(frame);
        return;
    }
    presenter->Present(
        frame,
        [this, target](Bitmap32& shown) {
            m_screens.DrawAnimatedOverlays(shown, true, target);
            return m_screens.Overlays().DrawnArea(target);
        },
        changed);
    m_screens.Overlays().RedrawOtherScreens(true, target);
}

void ShowController::PresentComposedFrame(Bitmap32& frame, const FrameComposer& compose)
{
    const int target = m_screens.CurrentDXScreen;
    FramePresenter* presenter = PresenterOf(target);
    if (!presenter) {
        compose(frame);
        m_screens.PresentTransitionFrameWithHook(frame);
        return;
    }
    presenter->Present(
        frame, [this, target](Bitmap32& shown) { m_screens.DrawAnimatedOverlays(shown, true, target); }, compose);
    m_screens.Overlays().RedrawOtherScreens(true, target);
}

void ShowController::TransitionFinished()
{
    if (m_composer)
        m_composer->TransitionEnded();
    // The worker's pictures are not kept for the next transition, seconds away.
    ReleaseRecycledBitmaps();
    m_show.RestartTimer();
    if (m_pendingSize)
        m_resizeTimer.start(0);
}

void ShowController::FollowMainWindowSize(Size size)
{
    if (m_released || size.Width <= 0 || size.Height <= 0)
        return;
    m_pendingSize = size;
    m_resizeTimer.start(0);
}

void ShowController::ApplyMainWindowSize()
{
    if (!m_pendingSize || !m_composer || m_released || TransitionRunning.load() || m_composition.Running())
        return;
    const Size size = *m_pendingSize;
    m_pendingSize.reset();
    Screen& screen = m_screens[0];
    if (std::as_const(screen).Buffer().GetSize() == size)
        return;
    Trace("Screen size " + std::to_string(size.Width) + " x " + std::to_string(size.Height));
    m_mainScreen.KeepSize(size);
    screen.Attach(&m_mainScreen, Rect::FromSize(0, 0, size.Width, size.Height), 0);
    screen.PrepareDXRecord(0);
    screen.ShowDesktop();
    screen.ClearLastFrame(0xFF000000u);
    const Bitmap32* picture = m_composer->BackgroundPicture ? &*m_composer->BackgroundPicture : nullptr;
    lumivane::PrepareBackgrounds(m_screens, m_session.Trailer, size, picture);
    const std::int32_t current = m_composer->CurrentPicture;
    if (current >= 0 && current == m_composer->CurrentItem) {
        // One screen in a host run: the picture goes to screen 0 again, shown directly, and
        // the slide timer goes on as it was. It keeps its caption and the feed item its RSS
        // box showed; the clock and the calendar take their places on the new size by
        // themselves.
        m_recomposing = true;
        m_overlays->RepeatRssItem = true;
        m_composer->ShowDirectly = true;
        m_composition.Run([&] { m_composer->LoadImage(current, false); });
        m_overlays->RepeatRssItem = false;
        m_recomposing = false;
    } else {
        // A video or Flash item (or none yet): the background, with the logo once an item
        // started, as the item's start showed it; the player's panel takes the place its
        // size mode gives it on the new size, and plays on.
        Bitmap32 frame;
        screen.CopyBackgroundTo(frame, screen.BackgroundSize());
        if (m_composer->CurrentItem >= 0)
            m_overlays->DrawLogo(frame);
        screen.KeepLastFrame(frame, KeepPicture::LastFrameOnly);
        screen.ShowLastFrame();
        m_videos.FollowScreenSize();
        m_flash.FollowScreenSize();
    }
    // The next item, read ahead for the old size, is read again for the new one.
    if (m_composer->CurrentItem >= 0 && ItemCount() > 1)
        PrefetchItem(m_show.NextItemIndex());
    m_mainWindow.update();
    // A size that came meanwhile.
    if (m_pendingSize)
        m_resizeTimer.start(0);
}

void ShowController::SetTimer(bool enabled, std::int32_t intervalMs)
{
    if (!enabled) {
        m_slideTimer.stop();
        return;
    }
    m_slideTimer.start(intervalMs);
}

std::int32_t ShowController::ItemCount() const { return static_cast<std::int32_t>(m_session.Items.size()); }

std::int32_t ShowController::ItemDurationSeconds(std::int32_t index) const
{
    return index >= 0 && index < ItemCount() ? m_session.Items[index].DurationSeconds : 0;
}

std::string ShowController::ItemType(std::int32_t index) const
{
    return index >= 0 && index < ItemCount() ? m_session.Items[index].Type : std::string();
}

void ShowController::SetShowDirectly()
{
    if (m_composer)
        m_composer->ShowDirectly = true;
}

void ShowController::LoadImage(std::int32_t index, bool desktopStart)
{
    m_waitingPrefetch.reset();
    if (m_composer)
        m_composition.Run([&] { m_composer->LoadImage(index, desktopStart); });
    if (m_pendingSize)
        m_resizeTimer.start(0);
}

void ShowController::PrefetchItem(std::int32_t index)
{
    if (!m_composer)
        return;
    // The item after the first picture is read once that picture is on the screen: until
    // then its decoding would take the processor from the first picture's way there.
    if (m_startStage == StartStage::WaitingForPaint && m_composer->CurrentItem >= 0) {
        m_waitingPrefetch = index;
        return;
    }
    m_composer->PrefetchItem(index);
}

std::int32_t ShowController::CurrentItem() const { return m_composer ? m_composer->CurrentItem : -1; }

void ShowController::RestorePaintHandlers()
{
    // A transition's frames went to the windows without passing through the screens'
    // buffers: the screens that showed them take the last one, the finished picture with
    // its overlays, as their picture again.
    for (int screen = 0; screen < m_screens.ScreenCount; ++screen) {
        FramePresenter* presenter = PresenterOf(screen);
        if (!presenter || !presenter->Presenting())
            continue;
        presenter->Stop();
        if (m_screens[screen].LastFrame().IsEmpty())
            continue;
        m_screens.ShowLastFrameWithOverlays(screen);
    }
    m_screens.RestoreNormalPaintHandlers();
    m_screens.InvalidateAll();
}

void ShowController::StopGif()
{
    if (m_animation)
        m_animation->StopGif();
}

void ShowController::AnimateGif()
{
    if (m_animation)
        m_animation->AnimateGif();
}


void ShowController::PlayFlashItem(int index, MemoryStream& data)
{
    if (index < 0 || index >= ItemCount())
        throw std::out_of_range("Flash item");
    m_flash.PlayFlashItem(m_session.Items[static_cast<std::size_t>(index)], data);
    ClearDesktopStart();
}

void ShowController::Schedule(std::uint32_t delayMs)
{
    m_gifTimer.start(static_cast<int>(std::min<std::uint32_t>(delayMs, 1u << 30)));
}

void ShowController::Cancel() { m_gifTimer.stop(); }

void ShowController::DrawStaticOverlays(Bitmap32& target) { m_overlays->DrawStaticOverlays(target); }

std::optional<std::uint32_t> ShowController::NextAnimatedOverlayChange(std::uint32_t now) const
{
    // The clocks of every screen move on every tick, so the soonest change of any counts.
    std::int32_t soonest = -1;
    for (int screen = 0; screen < m_screens.ScreenCount; ++screen) {
        const std::int32_t ms = m_overlays->MsUntilAnimatedChange(screen);
        if (ms >= 0 && (soonest < 0 || ms < soonest))
            soonest = ms;
    }
    if (soonest < 0)
        return std::nullopt;
    return now + static_cast<std::uint32_t>(soonest);
}

void ShowController::BroadcastNewSlide() { m_overlays->Broadcast(0); }

void ShowController::RepaintScreens() { m_screens.InvalidateAll(); }

bool ShowController::PresentationPlaying() const { return Modes().PresentationPlaying; }

void ShowController::EmptyEffectList() { m_session.Settings.Effect.clear(); }

void ShowController::DisplayExitBanner()
{
    if (!Modes().PreviewMode)
        DisplayExitBannerOf(m_session);
}

void ShowController::ClearDesktopStart() { m_session.Settings.DesktopStart = false; }

}  // namespace lumivane
