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
#include <QScreen>
#include <QVBoxLayout>

#include "app/InputTranslator.h"
#include "app/ModeFlags.h"
#include "app/SaverSession.h"
#include "app/ShowController.h"
#include "common/Random.h"
#include "package/Translation.h"
#include "common/Trace.h"
#include "platform/Cursor.h"
#include "platform/Desktop.h"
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
}

namespace {
// The process status of a settings run whose settings could not be saved.
constexpr int kSettingsNotSavedStatus = 1;
constexpr int kConfigBoxWidth = 577;
constexpr int kConfigBoxHeight = 409;
constexpr int kPreviewWidth = 152;
constexpr int kPreviewHeight = 112;
}  // namespace

TSSWindow::TSSWindow(RunModeChoice runMode, std::string executablePath)
    : m_runMode(std::move(runMode)), m_executablePath(std::move(executablePath)),
      m_session(std::make_unique<SaverSession>(m_executablePath))
{
    setMouseTracking(true);
    m_messageHook = std::make_unique<ApplicationMessageHook>(
        [this](const SaverMessage& message) { DeactivateScrSaver(message, m_exit, *this); });
    Timer.setInterval(5000);
    connect(&Timer, &QTimer::timeout, this, &TSSWindow::TimerTimer);
    FormCreate();
}

TSSWindow::~TSSWindow() { FormDestroy(); }

// ---- Creation ---------------------------------------------------------------------------

void TSSWindow::FormCreate()
{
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
        // FIXME: the presentation toolbar is placed centred at the bottom of the primary
        // screen here once it exists.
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
    if (embedded)
        setGeometry(0, 0, kPreviewWidth, kPreviewHeight);
    else
        resize(kPreviewWidth, kPreviewHeight);
    OnPreviewActive();
}

void TSSWindow::ConfigurationActivation()
{
    BuildConfigurationPanel();
    setFixedSize(kConfigBoxWidth, kConfigBoxHeight);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        move(primary->availableGeometry().center() - rect().center());
    if (m_runMode.SwitchLetter == "C")
        EnableDisplayPropertiesWindow(false);
    OnConfigBoxActive();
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
    // FIXME: the settings dialog's pages are filled from the package here once they exist.
    if (!ReadData(true)) {
        TerminateRequested() = true;
        return;
    }
    lblSaverName->setText(QString::fromLatin1(m_session->Texts.SaverName));
    btnClose->setText(QString::fromLatin1(Translate("Close")));
}

void TSSWindow::BuildConfigurationPanel()
{
    // FIXME: the full settings dialog replaces this panel; until then it offers Close,
    // which ends the run through the close step so the settings are written.
    CfgBox = new QWidget(this);
    CfgBox->setGeometry(0, 0, kConfigBoxWidth, kConfigBoxHeight);
    auto* layout = new QVBoxLayout(CfgBox);
    lblSaverName = new QLabel(CfgBox);
    QFont title = lblSaverName->font();
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    lblSaverName->setFont(title);
    layout->addWidget(lblSaverName);
    layout->addStretch();
    btnClose = new QPushButton(QStringLiteral("Close"), CfgBox);
    btnClose->setDefault(true);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, &TSSWindow::btnCloseClick);
}

void TSSWindow::btnCloseClick() { close(); }

void TSSWindow::CreateShowRun()
{
    m_show = std::make_unique<ShowController>(*this, *m_session, Timer,
                                              [this](bool exit) { FinishScreenSaver(exit); });
    m_show->PrepareMainScreen();
    Randomize();
    if (!ReadData(false)) {
        TerminateRequested() = true;
        return;
    }
    if (Modes().PresentationMode && !m_session->AllowPresentationMode())
        TerminateRequested() = true;
    // The Flash player starts here when the package has Flash items, whether or not it
    // carries the Windows player module: the installed host plays them.
    m_show->PrepareFlash();
    m_messageHook->Install();
    m_show->CreateSecondaryScreens();
    m_show->CreateAnimatedOverlays();
    m_show->FinishScreenFrames();
    // FIXME: the music starts here.
    m_show->StartShow(m_session->Settings.DesktopStart);
    m_session->Settings.DesktopStart = false;
    // FIXME: the content update service and the RSS reader start here when enabled.
}

void TSSWindow::CreateDialogRun()
{
    // FIXME: the effect preview and the playlist group of the dialog are prepared here.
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

void TSSWindow::FormShow()
{
    const QPoint cursor = QCursor::pos();
    m_exit.CursorStartPoint = {cursor.x(), cursor.y()};
    if (Modes().SaverMode && !Modes().PreviewMode)
        GrabInput(*this);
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
    QPainter painter(this);
    if (m_show)
        m_show->PaintMainWindow(painter);
    else
        painter.fillRect(rect(), Qt::black);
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
        }
        // FIXME: the video, the music and the enter sound stop here.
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
    // FIXME: the content update and RSS reader threads are asked to stop here.
    m_closeHandlerInstalled = false;
    Trace("Form Close");
    TransitionAbort = true;
    if (m_show)
        m_show->Show().SetTimerEnabled(false);
    Timer.stop();
    if (Modes().SaverMode && !Modes().PreviewMode)
        ReleaseInput(*this);
    hide();
    SetCursorVisible(true);
    if (const std::string folder = m_session->TempFolder(); !folder.empty())
        QFile::remove(QString::fromStdString(folder + "SSDATA.DAT"));
    ReleaseModeComponent();
    Trace("Screensaver freed");
    if (!Modes().PreviewMode) {
        Trace("Delete snd files");
        // FIXME: the temporary file of the current melody is deleted here.
        if (Modes().SaverMode) {
            Trace("Extradata exitlink stuff");
            HandOverExitAddress();
        } else {
            // The dialog is gone by now: a store that cannot be written is told in a message
            // of its own, the store keeps what it held, and the run ends with a failure
            // status that scripts can see.
            try {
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
    // FIXME: the exit banner is shown here when the package has one and no transition runs.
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
}

// ---- Exit filter host -----------------------------------------------------------------------

void TSSWindow::ShowPresentationToolbar()
{
    // FIXME: the presentation toolbar appears here and its hide timer starts.
}

bool TSSWindow::CursorInsidePresentationToolbar(Point) const
{
    // FIXME: true over the presentation toolbar once it exists.
    return false;
}

void TSSWindow::PresentationNext()
{
    // FIXME: the toolbar's Next runs here.
}

void TSSWindow::SetCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    m_cursorVisible = visible;
    ShowCursorOnce(visible);
}

void TSSWindow::SetWallpaperFromCurrentPicture()
{
    // FIXME: the wallpaper command runs here.
}

void TSSWindow::TimerTimer()
{
    if (m_show)
        m_show->TimerTimer();
    else
        Timer.stop();
}

}  // namespace lumivane
