#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "app/ContentUpdates.h"
#include "app/ModeFlags.h"
#include "app/SaverSession.h"
#include "app/SaverWindow.h"
#include "app/ShowController.h"
#include "common/Trace.h"
#include "display/Screens.h"
#include "media/SaverSounds.h"
#include "package/CustomPlaylist.h"
#include "package/Translation.h"
#include "platform/Cursor.h"
#include "platform/MessageBox.h"
#include "platform/PackageText.h"
#include "show/SlideShow.h"

namespace lumivane {

namespace {

constexpr const char* kPackageErrorText =
    "The screen saver can not run because of one of the following reasons:\r\n\r\n"
    "* The file is corrupted\r\n"
    "* Your computer is out of resources\r\n"
    "* Windows error";

// The process status of a run whose package could not be read.
constexpr int kPackageNotReadStatus = 1;

}  // namespace

bool TSSWindow::ReadData(bool configOnly)
{
    SaverSession& s = *m_session;
    try {
        s.Package.ReadTrailer();
        s.Trailer = s.Package.Trailer();
        s.Package.ReadNamedDataDirectory();
        s.Texts = s.Package.ReadTexts();
        BuildTranslationTable(s.Texts.Translations, "Screen Saver");
        s.Settings = SettingsDefaults(s.Trailer, s.Texts.Effects);
        LoadSettings(s.Store, s.Texts.SaverName, s.Settings);
        if (configOnly && m_cfgBox)
            ApplySettingsToDialog();
        Timer.setInterval(SecondsToTimerInterval(s.Settings.Seconds));
        ApplicationTitle() = s.Texts.SaverName;
        QGuiApplication::setApplicationDisplayName(FromWindows1252(s.Texts.SaverName));
        setWindowTitle(FromWindows1252(s.Texts.SaverName));
        s.ScreenCount = ScreenCountFor(static_cast<int>(QGuiApplication::screens().size()),
                                       s.Settings.DisableTwoMonitors);
        if (!configOnly) {
            m_show->PrepareBackgroundColors();
            s.Items = s.Package.ReadItemTable();
            s.ExtraItemData.assign(s.Items.size(), TExtraIMGData{});
            s.Masks = s.Package.ReadMaskTable();
            s.EnterSounds = s.Package.ReadEnterSoundTable();
            m_show->PrepareBackgrounds();
            m_show->LoadLogo();
            s.Melodies = s.Package.ReadMelodyTable();
            if (s.Settings.UseCustomPlaylist)
                s.CustomPlaylist = ReadCustomPlaylist(s.Store, s.Texts.SaverName);
            PreparePlaylist(s.Melodies, s.CustomPlaylist, s.Settings.UseCustomPlaylist, s.Settings.PlayOneRandom);
            AppendStoredUpdates(s);
            s.CurrentMelody = 0;
        }
    } catch (const std::exception& error) {
        Trace(std::string("Package not read: ") + error.what());
        // The message below names no file. A value of the wrong type was typed by hand into
        // the settings store, so the user is told where it is, to mend it.
        if (const auto* mismatch = dynamic_cast<const SettingsTypeMismatch*>(&error))
            std::fprintf(stderr, "%s\n", mismatch->Location().c_str());
        ShowCursorOnce(true);
        ShowErrorMessage(ApplicationTitle(), kPackageErrorText);
        TerminateRequested() = true;
        m_exitStatus = kPackageNotReadStatus;
        return false;
    }
    if (Modes().PresentationMode)
        ForcePresentationExitConditions(s.Settings);
    m_exit.ExitMouseMove = s.Settings.ExitMouseMove;
    m_exit.ExitMouseButton = s.Settings.ExitMouseButton;
    m_exit.ExitKeyboard = s.Settings.ExitKeyboard;
    m_exit.ExitESC = s.Settings.ExitESC;
    // The saver grabs the keyboard and the mouse; with no exit condition at all nothing
    // would give the session back, so Esc always remains a way out (in memory only).
    if (!m_exit.ExitMouseMove && !m_exit.ExitMouseButton && !m_exit.ExitKeyboard)
        m_exit.ExitESC = true;
    m_exit.WallpaperKey = s.Trailer.WallpaperKey != 0;
    m_exit.F1Url = s.Texts.F1Url;
    m_exit.ExitUrl = s.Texts.ExitUrl;
    return true;
}

}  // namespace lumivane
