#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/ExitFilter.h"
#include "app/RunMode.h"

class QLabel;
class QPushButton;

namespace lumivane {

class CfgBox;
class TAboutWindow;
class TPlaylistWindow;

class ApplicationMessageHook;
class TRssReaderThread;
class ContentUpdates;
class HostWindowWatch;
class PresentationController;
class ShowController;
struct SaverSession;

// The program's main window and the hub of every run mode: the full-screen show on the
// primary monitor, the preview inside a host window, or the settings dialog. Its methods
// only sequence the steps; the decisions live in the units they call.
class TSSWindow final : public QWidget, private ExitFilterHost {
    Q_OBJECT

public:
    // Runs the whole creation step: the mode is decided, and in full-screen runs the package
    // has been read and the show has started when the constructor returns.
    TSSWindow(RunModeChoice runMode, std::string executablePath);
    ~TSSWindow() override;

    // The finish step: media stop, the password check, then the window closes; during a
    // transition the close waits for the transition's end.
    void FinishScreenSaver(bool exit) override;
    void Suspend();
    void Resume();
    // Reads the package and the settings; false after the error message was shown and the
    // application was asked to terminate.
    bool ReadData(bool configOnly);

    // The end of the run asked for from outside (SIGTERM, SIGINT, SIGHUP) or by the host
    // window going away: the user's exit path, without the exit banner and the exit
    // address, since the user has not come back. The process then ends with status 0.
    void EndRun();
    // Settings runs: the playlist editor and the About window, made after the window itself.
    void CreateDialogWindows();

    // Showing the window of a show run also shows the further monitors' forms, right after
    // it, so that the main screen's first picture is the first one painted.
    void setVisible(bool visible) override;

    const RunModeChoice& Mode() const { return m_runMode; }
    // The settings panel, the About window and the playlist editor of a settings run.
    CfgBox* ConfigPanel() const { return m_cfgBox; }
    TAboutWindow* AboutWindow() const { return m_aboutWindow; }
    TPlaylistWindow* PlaylistWindow() const { return m_playlistWindow; }
    const SaverSession& Session() const { return *m_session; }
    // The status the process ends with when the message loop is never entered: not 0 when
    // the package could not be read, so that scripts can tell a broken saver.
    int ExitStatus() const { return m_exitStatus; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormHide();
    void FormClose();
    void FormDestroy();

    // Activations of the run mode, each raising its event at the end.
    void SelectMode();
    void FullScreenActivation();
    void PreviewActivation();
    void ConfigurationActivation();
    void PasswordChangeActivation();
    void HostActivation();
    void WindowedActivation();
    void WatchHostWindow(unsigned long long windowId);
    void FollowHostSize(Size size);
    void ReleaseModeComponent();
    void OnMainSaverActive();
    void OnPreviewActive();
    void OnConfigBoxActive();

    void CreateShowRun();
    // The feed reader of a full-screen run, when the package lists feeds and the user has
    // not turned them off; the RSS box takes its items.
    void StartRssReader();
    // The content update service of a full-screen run, when the package enables it and the
    // user has not turned it off.
    void StartContentUpdates();
    void StopNetworkThreads();
    void CreatePresentationToolbar();
    void CreateDialogRun();
    void BuildConfigurationPanel();
    void ApplySettingsToDialog();
    void UseBlackBackground();
    void LoadPreviewImage();
    void HandOverExitAddress();
    void btnCloseClick();

    // ExitFilterHost
    void ShowPresentationToolbar() override;
    bool CursorInsidePresentationToolbar(Point cursor) const override;
    void PresentationNext() override;
    bool PresentationKey(int key) override;
    void SetCursorVisible(bool visible) override;
    void SetWallpaperFromCurrentPicture() override;

    void TimerTimer();

    RunModeChoice m_runMode;
    std::string m_executablePath;
    std::unique_ptr<SaverSession> m_session;
    std::unique_ptr<ShowController> m_show;  // full-screen and presentation runs only
    std::unique_ptr<ApplicationMessageHook> m_messageHook;
    // The feed reader; none when the feature is off.
    std::unique_ptr<TRssReaderThread> RssThread;
    // The content update service; none when the feature is off.
    std::unique_ptr<ContentUpdates> m_updates;
    std::unique_ptr<PresentationController> m_presentation;  // presentation runs only
    ExitFilterState m_exit;
    bool m_closeHandlerInstalled = true;
    bool m_closeStepDone = false;
    bool m_cursorVisible = false;
    bool m_inputGrabbed = false;
    int m_exitStatus = 0;
    // The preview's or the host's window, while the run is shown inside one.
    std::unique_ptr<HostWindowWatch> m_hostWatch;

    CfgBox* m_cfgBox = nullptr;
    TAboutWindow* m_aboutWindow = nullptr;
    TPlaylistWindow* m_playlistWindow = nullptr;
    QLabel* PrImage = nullptr;
    QPushButton* btnClose = nullptr;

    // The slide timer. The slide animation, Flash, effect preview and toolbar timers live
    // with their features.
    QTimer Timer;
};

// The title of the application: "Screen Saver" until the package names the saver. It is
// the caption of the package error message.
std::string& ApplicationTitle();
// Set when the application was asked to terminate during the window's creation; the
// message loop is then never entered.
bool& TerminateRequested();
// An address to open when the process ends; empty when there is none.
std::string& DeferredExitUrl();
// Puts the process-wide run state (mode flags, title, terminate request, deferred address)
// back to its state at program start, for a new run in the same process (tests).
void ResetRunState();

}  // namespace lumivane
