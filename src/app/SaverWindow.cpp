#include "app/SaverWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

#include "app/ExitBannerStep.h"
#include "app/ContentUpdates.h"
#include "app/InputTranslator.h"
#include "app/ModeFlags.h"
#include "app/Presentation.h"
#include "app/SaverSession.h"
#include "app/ShowController.h"
#include "app/WallpaperStep.h"
#include "common/Random.h"
#include "common/SizeText.h"
#include "config/AboutWindow.h"
#include "config/ConfigBanner.h"
#include "config/ConfigPanel.h"
#include "config/PlaylistWindow.h"
#include "exitbanner/ExitBanner.h"
#include "package/Translation.h"
#include "common/Trace.h"
#include "common/Windows1252.h"
#include "net/RssReader.h"
#include "overlays/SaverOverlays.h"
#include "platform/Cursor.h"
#include "platform/Desktop.h"
#include "platform/HostWindowWatch.h"
#include "platform/Monitors.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlacement.h"
#include "trans/TransitionFlags.h"

namespace lumivane {

std::string& ApplicationTitle()
{
    static std::string title = "Screen Saver";
    return title;
}

bool& TerminateRequested()
{
    static bool requested = false;
    return requested;
}

std::string& DeferredExitUrl()
{
    static std::string address;
    return address;
}

void ResetRunState()
{
    Modes() = ModeFlags{};
    ApplicationTitle() = "Screen Saver";
    TerminateRequested() = false;
    DeferredExitUrl().clear();
    TransitionAbort = false;
    TransitionSkip = false;
    TransitionNoFinalFrame = false;
    ResetExitBanner();
}

namespace {
// The process status of a settings run whose settings could not be saved.
constexpr int kSettingsNotSavedStatus = 1;
constexpr int kPreviewWidth = 152;
constexpr int kPreviewHeight = 112;
// The process status of a host run whose window cannot be used.
constexpr int kNoHostWindowStatus = 1;

std::string WindowIdText(unsigned long long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", id);
    return text;
}
}  // namespace

TSSWindow::TSSWindow(RunModeChoice runMode, std::string executablePath)
    : m_runMode(std::move(runMode)), m_executablePath(std::move(executablePath)),
      m_session(std::make_unique<SaverSession>(m_executablePath))
{
    setMouseTracking(true);
    m_messageHook = std::make_unique<ApplicationMessageHook>([this](const SaverMessage& message) {
        if (!Modes().WindowedMode)
            DeactivateScrSaver(message, m_exit, *this);
        else if (EndsWindowedRun(message))
            FinishScreenSaver(true);
    });
    Timer.setInterval(5000);
    connect(&Timer, &QTimer::timeout, this, &TSSWindow::TimerTimer);
    FormCreate();
}

TSSWindow::~TSSWindow()
{
    StopNetworkThreads();
    FormDestroy();
}

// ---- Creation ---------------------------------------------------------------------------

void TSSWindow::FormCreate()
{
    Trace("Form Create");
    SelectMode();
    Modes().OSVersionCode = -1;
    if (Modes().SaverMode && Modes().PreviewMode) {
        LoadPreviewImage();
    } else if (Modes().SaverMode) {
        CreateShowRun();
    } else {
        CreateDialogRun();
    }
    RegisterSaverHotKeys();
}

void TSSWindow::SelectMode()
{
    switch (m_runMode.Mode) {
    case RunMode::Presentation:
        FullScreenActivation();
        Modes().PresentationMode = true;
        // The toolbar is placed once the show exists (CreateShowRun).
        break;
    case RunMode::FullScreen:
        FullScreenActivation();
        break;
    case RunMode::Preview:
        PreviewActivation();
        break;
    case RunMode::PasswordChange:
        PasswordChangeActivation();
        break;
    case RunMode::Configuration:
        ConfigurationActivation();
        break;
    case RunMode::Host:
        HostActivation();
        break;
    case RunMode::Windowed:
        WindowedActivation();
        break;
    case RunMode::Help:
    case RunMode::Version:
    case RunMode::UsageError:
        // Answered by the program entry; no window is made for them.
        TerminateRequested() = true;
        break;
    }
}

void TSSWindow::UseBlackBackground()
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSSWindow::FullScreenActivation()
{
    UseBlackBackground();
    SetScreenSaverRunning(true);
    // The remembered cursor state starts hidden; this is the one hide it refers to.
    ShowCursorOnce(false);
    if (const std::vector<Rect> monitors = MonitorList(); !monitors.empty())
        PlaceFullScreen(*this, monitors.front());
    OnMainSaverActive();
}

void TSSWindow::PreviewActivation()
{
    UseBlackBackground();
    bool embedded = false;
    if (m_runMode.WindowId)
        embedded = EmbedIntoHost(*this, *m_runMode.WindowId);
    // Linux hosts are seldom 152 x 112: the preview fills its host and follows its size.
    const std::optional<Size> hostSize = embedded ? NativeWindowSize(*m_runMode.WindowId) : std::nullopt;
    if (hostSize) {
        setGeometry(0, 0, hostSize->Width, hostSize->Height);
        WatchHostWindow(*m_runMode.WindowId);
    } else {
        resize(kPreviewWidth, kPreviewHeight);
    }
    OnPreviewActive();
}

void TSSWindow::HostActivation()
{
    UseBlackBackground();
    const unsigned long long windowId = m_runMode.RootWindow ? RootWindowId() : m_runMode.WindowId.value_or(0);
    const bool placed = m_runMode.RootWindow ? PlaceOnRootWindow(*this) : EmbedIntoHost(*this, windowId);
    const std::optional<Size> size = placed ? NativeWindowSize(windowId) : std::nullopt;
    if (!size) {
        const std::string what = m_runMode.RootWindow ? std::string("the root window (is this an X11 session?)")
                                                      : "the window " + WindowIdText(windowId);
        std::fprintf(stderr, "%s: cannot show the saver in %s: it does not exist\n",
                     Windows1252ToUtf8(ApplicationTitle()).c_str(), what.c_str());
        TerminateRequested() = true;
        m_exitStatus = kNoHostWindowStatus;
        return;
    }
    setGeometry(0, 0, size->Width, size->Height);
    // One screen of the window's size, whatever monitors the display has; and no copy of the
    // desktop under it: the host decides what the screen shows.
    const Rect area = Rect::FromSize(0, 0, size->Width, size->Height);
    SetMonitorListProvider([area] { return std::vector<Rect>{area}; });
    SetDesktopPictureProvider([](Bitmap32&, int, const Rect&) { return false; });
    WatchHostWindow(windowId);
    Modes().HostMode = true;
    OnMainSaverActive();
}

void TSSWindow::WindowedActivation()
{
    UseBlackBackground();
    // What the author asked for, or the largest window of that shape that the screen holds.
    const Size wanted = m_runMode.WindowSize.value_or(Size{1280, 720});
    Size size = wanted;
    QRect room;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        room = primary->availableGeometry();
        size = FitWindowSize(wanted, {room.width(), room.height()});
        if (size != wanted)
            std::fprintf(stderr, "%s: the screen holds no %s window; the show runs at %s\n",
                         ApplicationTitle().c_str(), WindowSizeText(wanted).c_str(), WindowSizeText(size).c_str());
    }
    resize(size.Width, size.Height);
    if (!room.isEmpty())
        move(room.center() - QPoint(size.Width / 2, size.Height / 2));
    // One screen of the window's size where the window is: the show's monitor list, and the
    // place the exit banner is centred on. The window's size is the screen's: a resize is
    // followed (resizeEvent). No copy of the desktop: a start "on the desktop" starts on
    // black, as the window shows no desktop behind it.
    SetMonitorListProvider([this] { return std::vector<Rect>{Rect::FromSize(x(), y(), width(), height())}; });
    SetDesktopPictureProvider([](Bitmap32&, int, const Rect&) { return false; });
    Modes().WindowedMode = true;
    OnMainSaverActive();
}

void TSSWindow::WatchHostWindow(unsigned long long windowId)
{
    m_hostWatch = std::make_unique<HostWindowWatch>(
        windowId, Size{width(), height()}, [this](Size size) { FollowHostSize(size); },
        [this] {
            Trace("Host window gone");
            EndRun();
        });
}

void TSSWindow::FollowHostSize(Size size)
{
    if (size.Width <= 0 || size.Height <= 0)
        return;
    setGeometry(0, 0, size.Width, size.Height);
    if (!Modes().HostMode)
        return;
    // The show's one screen is the host's window, whatever its size now.
    const Rect area = Rect::FromSize(0, 0, size.Width, size.Height);
    SetMonitorListProvider([area] { return std::vector<Rect>{area}; });
    if (m_show)
        m_show->FollowMainWindowSize(size);
}

void TSSWindow::ConfigurationActivation()
{
    BuildConfigurationPanel();
    if (m_runMode.SwitchLetter == "C")
        EnableDisplayPropertiesWindow(false);
    OnConfigBoxActive();
    // The window takes the panel's size, which its layouts give from the captions and the
    // desktop's font, never less than the design size and, where the panel can give way (its
    // page tabs scroll), no more than the screen.
    QSize size = layout()->sizeHint();
    if (QScreen* primary = QGuiApplication::primaryScreen())
        size = size.boundedTo(primary->availableGeometry().size());
    setFixedSize(size.expandedTo(layout()->minimumSize()));
    if (QScreen* primary = QGuiApplication::primaryScreen())
        move(primary->availableGeometry().center() - rect().center());
}

void TSSWindow::PasswordChangeActivation()
{
    ChangeSaverPassword(m_runMode.WindowId.value_or(0));
    TerminateRequested() = true;
}

void TSSWindow::OnMainSaverActive() { Modes().SaverMode = true; }

void TSSWindow::OnPreviewActive()
{
    Modes().PreviewMode = true;
    OnMainSaverActive();
}

void TSSWindow::OnConfigBoxActive()
{
    if (!ReadData(true)) {
        TerminateRequested() = true;
        return;
    }
    const TPackageTrailer& trailer = m_session->Trailer;
    m_cfgBox->ShowBanner(trailer.ConfigBannerSize > 0, ReadConfigBanner(m_session->Package));
}

void TSSWindow::BuildConfigurationPanel()
{
    m_cfgBox = new CfgBox(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_cfgBox);
    btnClose = m_cfgBox->btnClose;
    connect(m_cfgBox, &CfgBox::CloseRequested, this, &TSSWindow::btnCloseClick);
}

void TSSWindow::ApplySettingsToDialog()
{
    const SaverSession& s = *m_session;
    ConfigPackageFacts facts;
    facts.HasClock = s.Package.NamedDataExists("o:clock:face");
    facts.HasCalendar = s.Package.NamedDataExists("o:cld:bg");
    facts.MonitorCount = static_cast<int>(MonitorList().size());
    m_cfgBox->RenameFormControls();
    m_cfgBox->SetControls(s.Settings, s.Trailer, s.Texts, facts);
}

void TSSWindow::CreateDialogWindows()
{
    if (!m_cfgBox || m_aboutWindow)
        return;
    m_playlistWindow = new TPlaylistWindow(m_session->Store, m_session->Texts.SaverName, this);
    m_aboutWindow = new TAboutWindow(this);
    m_cfgBox->SetDialogWindows(m_aboutWindow, m_playlistWindow);
}

void TSSWindow::btnCloseClick() { close(); }

void TSSWindow::CreateShowRun()
{
    m_show = std::make_unique<ShowController>(*this, *m_session, Timer,
                                              [this](bool exit) { FinishScreenSaver(exit); });
    if (Modes().HostMode || Modes().WindowedMode)
        m_show->KeepMainScreenSize();
    m_show->PrepareMainScreen();
    if (Modes().PresentationMode)
        CreatePresentationToolbar();
    // A host's window is not minimised by the desktop; the host alone decides about it. An
    // ordinary window may be minimised and stays so.
    if (!Modes().HostMode && !Modes().WindowedMode)
        InstallMinimiseRestart(*this, [this] { close(); });
    Randomize();
    if (!ReadData(false)) {
        TerminateRequested() = true;
        return;
    }
    if (Modes().PresentationMode && !m_session->AllowPresentationMode())
        TerminateRequested() = true;
    if (!TerminateRequested())
        m_show->ReadFirstItemAhead();
    // The Flash player is set up when the package has Flash items, whether or not it
    // carries the Windows player module: the installed host plays them. The host itself
    // starts once the first picture is on the screen (or with a first Flash item).
    m_show->PrepareFlash();
    // A host owns the input: nothing the user does ends a host run. A windowed run hears
    // only its own keys (the hook's handler).
    if (!Modes().HostMode)
        m_messageHook->Install();
    m_show->CreateSecondaryScreens();
    m_show->CreateAnimatedOverlays();
    m_show->FinishScreenFrames();
    m_show->PrepareSounds();
    if (!m_session->Settings.Mute)
        m_show->StartMusic();
    m_show->StartShow(m_session->Settings.DesktopStart);
    m_session->Settings.DesktopStart = false;
    // With the first item shown, the window waits for the display to map and paint it: the
    // media libraries load meanwhile, so that the music can start right after the paint.
    if (!TerminateRequested())
        m_show->WarmUpMedia();
    StartContentUpdates();
    StartRssReader();
}

void TSSWindow::StartContentUpdates()
{
    const SaverSession& s = *m_session;
    if (!m_show || Modes().PresentationMode || s.Settings.DisableAutoupdate || s.Trailer.AutoUpdates == 0)
        return;
    m_updates = std::make_unique<ContentUpdates>(*m_session);
    m_updates->Start();
}

void TSSWindow::StartRssReader()
{
    const SaverSession& s = *m_session;
    if (!m_show || Modes().PresentationMode || s.Settings.DisableRSS || s.Texts.RssUrls.empty())
        return;
    RssThread = std::make_unique<TRssReaderThread>(s.Texts.RssUrls, s.Trailer.RssFeedOrder != 0);
    SaverOverlays& overlays = m_show->Overlays();
    overlays.RssStyle = RssBoxStyleFromTrailer(s.Trailer);
    overlays.RssSource = [this](std::string& title, std::string& description) {
        TRssItem item;
        if (!RssThread || !RssThread->NextItem(item))
            return false;
        title = std::move(item.Title);
        description = std::move(item.Description);
        return true;
    };
    RssThread->Start();
}

void TSSWindow::StopNetworkThreads()
{
    // A download in progress is broken off, so the joins below return at once.
    if (m_updates) {
        m_updates->Stop();
        m_updates.reset();
    }
    if (m_show)
        m_show->Overlays().RssSource = nullptr;
    if (RssThread) {
        RssThread->Terminate();
        RssThread.reset();
    }
}

void TSSWindow::CreatePresentationToolbar()
{
    PresentationController::Callbacks callbacks;
    callbacks.CloseWindow = [this] { close(); };
    callbacks.SetCursorVisible = [this](bool visible) { SetCursorVisible(visible); };
    m_presentation = std::make_unique<PresentationController>(*this, *m_show, std::move(callbacks));
    if (const std::vector<Rect> monitors = MonitorList(); !monitors.empty())
        m_presentation->Panel().PlaceOnPrimaryScreen(monitors.front(), monitors.front());
}

void TSSWindow::CreateDialogRun()
{
    if (TerminateRequested() || !m_cfgBox)
        return;
    m_cfgBox->StartPreview();
    m_cfgBox->PreparePlaylistGroup(m_session->Trailer);
}

void TSSWindow::LoadPreviewImage()
{
    setAutoFillBackground(true);
    PrImage = new QLabel(this);
    PrImage->setScaledContents(true);
    PrImage->setGeometry(rect());
    PrImage->hide();
    QImage picture;
    if (m_session->LoadPreviewPicture(picture)) {
        PrImage->setPixmap(QPixmap::fromImage(picture));
        PrImage->show();
    }
}

// ---- Show, hide, paint --------------------------------------------------------------------

void TSSWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TSSWindow::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible && m_show)
        m_show->ShowSecondaryScreens();
}

void TSSWindow::FormShow()
{
    const QPoint cursor = QCursor::pos();
    m_exit.CursorStartPoint = {cursor.x(), cursor.y()};
    if (Modes().SaverMode && !Modes().PreviewMode && !Modes().HostMode && !Modes().WindowedMode) {
        GrabInput(*this, !Modes().PresentationMode);  // a presentation's toolbar takes clicks
        m_inputGrabbed = true;
    }
    // On the root window the show is the desktop's background: below every other window.
    if (Modes().HostMode && m_runMode.RootWindow)
        lower();
}

void TSSWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FormHide();
}

void TSSWindow::FormHide() { m_messageHook->Remove(); }

void TSSWindow::paintEvent(QPaintEvent* event)
{
    if (!Modes().SaverMode) {
        QWidget::paintEvent(event);
        return;
    }
    if (m_show && m_show->PaintPresentedFrame())
        return;
    QPainter painter(this);
    if (m_show)
        m_show->PaintMainWindow(painter);
    else
        painter.fillRect(rect(), Qt::black);
}

void TSSWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (PrImage)
        PrImage->setGeometry(rect());
    // The author resized the window: the show's one screen takes the new size.
    if (Modes().WindowedMode && m_show)
        m_show->FollowMainWindowSize({width(), height()});
}

void TSSWindow::keyPressEvent(QKeyEvent* event)
{
    // The settings dialog's Close button is both its default and its cancel button.
    const int key = event->key();
    if (btnClose && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        btnClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Finish and close -----------------------------------------------------------------------

void TSSWindow::Suspend()
{
    Modes().Suspended = true;
    if (m_show)
        m_show->Show().SetTimerEnabled(false);
}

void TSSWindow::Resume()
{
    if (m_show)
        m_show->Show().SetTimerEnabled(true);
    Modes().Suspended = false;
}

void TSSWindow::FinishScreenSaver(bool exit)
{
    // An item is being read: the end waits until the composition has returned, and the read
    // stops at its next chunk meanwhile.
    if (exit && m_show && m_show->Composing()) {
        m_show->RequestExitAfterComposition();
        return;
    }
    if (exit && !TransitionRunning.load()) {
        Suspend();
        ShowCursorOnce(true);  // the password check shows the cursor once
        if (!VerifySaverPassword()) {
            ShowCursorOnce(false);
            exit = false;
        }
        Resume();
    }
    if (!exit)
        return;
    try {
        Trace("FinishScreenSaver done");
        TransitionAbort = true;
        // With TransitionAbort set the slide animation stops without freezing a last frame.
        if (m_show) {
            m_show->StopGif();
            m_show->Flash().Release();
            m_show->StopMedia();
        }
        if (!TransitionRunning.load())
            close();
        else
            TransitionNoFinalFrame = true;
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
    }
}

void TSSWindow::closeEvent(QCloseEvent* event)
{
    // The window's close button in a windowed run ends the show as Esc does: the media stop
    // first, and during a transition the window closes at its end. The finish step runs
    // after this event: a close asked for while the window handles its close is dropped.
    if (Modes().WindowedMode && m_closeHandlerInstalled && event->spontaneous()) {
        event->ignore();
        QMetaObject::invokeMethod(this, [this] { FinishScreenSaver(true); }, Qt::QueuedConnection);
        return;
    }
    // Never under a composition: the window closes through the finish step once it returned.
    if (m_show && m_show->Composing()) {
        event->ignore();
        m_show->RequestExitAfterComposition();
        return;
    }
    if (m_closeHandlerInstalled)
        FormClose();
    event->accept();
}

void TSSWindow::FormClose()
{
    StopNetworkThreads();
    m_closeHandlerInstalled = false;
    Trace("Form Close");
    TransitionAbort = true;
    if (m_show)
        m_show->Show().SetTimerEnabled(false);
    Timer.stop();
    m_hostWatch.reset();
    if (m_inputGrabbed)
        ReleaseInput(*this);
    m_inputGrabbed = false;
    hide();
    SetCursorVisible(true);
    if (const std::string folder = m_session->TempFolder(); !folder.empty())
        QFile::remove(QString::fromStdString(folder + "SSDATA.DAT"));
    ReleaseModeComponent();
    Trace("Screensaver freed");
    if (!Modes().PreviewMode) {
        Trace("Delete snd files");
        if (m_show)
            m_show->DeleteCurrentMelodyFile();
        if (Modes().SaverMode) {
            Trace("Extradata exitlink stuff");
            // A host ends its show whenever it likes (another saver's turn, one more
            // monitor), and a signal is not the user coming back: no address opens then.
            // Nor after an author's try-out: the address is for viewers.
            if (!Modes().HostMode && !Modes().WindowedMode && !m_session->EndedFromOutside)
                HandOverExitAddress();
        } else {
            // The dialog is gone by now: a store that cannot be written is told in a message
            // of its own, the store keeps what it held, and the run ends with a failure
            // status that scripts can see.
            try {
                if (m_cfgBox) {
                    m_cfgBox->StopPreview();
                    m_cfgBox->TakeSettings(m_session->Settings);
                }
                m_session->SaveSettings();
            } catch (const std::exception& error) {
                Trace(std::string("Settings not saved: ") + error.what());
                ShowErrorMessage(ApplicationTitle(), "The settings could not be saved in "
                                                         + m_session->Store.FilePath() + ":\n" + error.what());
                // Closing the last window quits with status 0 afterwards; the failure must stand.
                QGuiApplication::setQuitOnLastWindowClosed(false);
                QCoreApplication::exit(kSettingsNotSavedStatus);
            }
        }
    }
    if (!Modes().SaverMode)
        return;
    try {
        Trace("Freeing buffers");
        if (m_show)
            m_show->Release();
    } catch (const std::exception& error) {
        Trace(std::string("Err while form close : ") + error.what());
    }
    // During a transition the banner waits for its end (the show's end-of-transition step).
    if (!Modes().PreviewMode && !Modes().HostMode && !m_session->EndedFromOutside
        && m_session->Trailer.ExitBannerStoredSize > 0 && !TransitionRunning.load()) {
        Trace("Displaying exit banner");
        DisplayExitBannerOf(*m_session);
    }
    // Embedded in a foreign window the saver window may not count as the application's
    // last window, so a preview or host run ends its event loop itself.
    if (Modes().PreviewMode || Modes().HostMode)
        QCoreApplication::quit();
}

void TSSWindow::EndRun()
{
    m_session->EndedFromOutside = true;
    // The banner shows only on the way out: closing it lets the end already under way go on.
    if (CloseExitBanner())
        return;
    if (!Modes().SaverMode) {
        // The settings dialog ends as its Close button ends it.
        close();
        return;
    }
    FinishScreenSaver(true);
}

void TSSWindow::ReleaseModeComponent()
{
    if (m_runMode.SwitchLetter == "C")
        EnableDisplayPropertiesWindow(true);
    SetScreenSaverRunning(false);
    ShowCursorOnce(true);
}

void TSSWindow::HandOverExitAddress()
{
    const std::string& address = m_exit.ExitUrl;
    if (address.empty())
        return;
    // Version codes 5 and 6 deferred the address to the process end; this platform's code
    // is -1, so it opens at once.
    if (Modes().OSVersionCode == 5 || Modes().OSVersionCode == 6)
        DeferredExitUrl() = address;
    else
        OpenAddress(address);
}

void TSSWindow::FormDestroy()
{
    Trace("Form Destroy");
    UnregisterSaverHotKeys();
    if (Modes().HostMode || Modes().WindowedMode) {
        SetMonitorListProvider({});
        SetDesktopPictureProvider({});
    }
}

// ---- Exit filter host -----------------------------------------------------------------------

void TSSWindow::ShowPresentationToolbar()
{
    if (m_presentation)
        m_presentation->ShowPresentationToolbar();
}

bool TSSWindow::CursorInsidePresentationToolbar(Point cursor) const
{
    return m_presentation && m_presentation->CursorInsidePresentationToolbar(cursor);
}

void TSSWindow::PresentationNext()
{
    if (m_presentation)
        m_presentation->PresentationNext();
}

bool TSSWindow::PresentationKey(int key) { return m_presentation && m_presentation->PresentationKey(key); }

void TSSWindow::SetCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    m_cursorVisible = visible;
    ShowCursorOnce(visible);
}

void TSSWindow::SetWallpaperFromCurrentPicture()
{
    if (m_show)
        SetCurrentImageAsWallpaper(*m_show, *m_session);
}

void TSSWindow::TimerTimer()
{
    if (m_show)
        m_show->TimerTimer();
    else
        Timer.stop();
}

}  // namespace lumivane
