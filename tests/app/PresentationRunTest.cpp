/*
 * Runs whole saver windows as presentations, plus one show with an exit banner, and checks tool
 * bar, actions, keys and closing. The fixture points the registry and work-file variables into a
 * temporary folder, pins a single monitor and clears the run state. This must come first, because
 * a window reads its package while it is constructed. Each window test then writes a package, lets
 * SelectRunMode choose from file name and arguments, shows the window and drives it by events or
 * actions. The last test needs no window and checks the restart command alone.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

#include "app/ModeFlags.h"
#include "app/Presentation.h"
#include "app/RunMode.h"
#include "app/SaverWindow.h"
#include "exitbanner/ExitBanner.h"
#include "pack/PackageWriter.h"
#include "platform/Monitors.h"

// The application object comes from SaverWindowTest.cpp's environment.

namespace lumivane {
namespace {

class PresentationRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        setenv("LUMIVANE_REGISTRY", Path("user.reg").c_str(), 1);
        setenv("LUMIVANE_TEMP_DIR", Path("tmp").c_str(), 1);
        // One monitor at 0,0 of known size gives the tool bar test fixed numbers to compute from,
        // whatever screen the machine has.
        SetMonitorListProvider([] { return std::vector<Rect>{Rect::FromSize(0, 0, 640, 480)}; });
        ResetRunState();
    }
    void TearDown() override
    {
        // The provider and the run state belong to the process, so both would otherwise carry over
        // into the next test.
        SetMonitorListProvider({});
        ResetRunState();
    }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    // The caller's file name matters: show.exe later selects a presentation, while banner.scr
    // needs /s to become a show. ExitKeyboard lets a plain key such as A end that show.
    std::string WriteSaver(const std::string& name, bool banner = false)
    {
        pack::PackageDescription d;
        d.Texts.SaverName = "Presentation Test";
        d.Trailer.AllowPresentationMode = 1;
        d.Trailer.ExitKeyboard = 1;
        d.Trailer.ExitESC = 1;
        d.Trailer.Seconds = 30;
        for (std::uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
            d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(40, 30, colour), ".PNG"));
        if (banner) {
            d.ExitBanner.Data = pack::MakePicture(120, 60, 0xFF336699);
            d.ExitBanner.Compressed = true;
            d.Trailer.ExitBannerType = ".PNG";
        }
        const std::string path = Path(name);
        pack::WritePackage(d, path);
        return path;
    }

    // winId() forces the native window into being, since windowHandle() can be null before that.
    // The event goes to the QWindow, so it takes Qt's own route down to the widgets, and whatever
    // it posts is handled before the return.
    static void Send(QWidget& window, QEvent& event)
    {
        window.winId();
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        QCoreApplication::processEvents();
    }
    // The press may already have closed the window when the release is sent; the window is a local
    // of the test, so the object is still there to receive it.
    static void PressKey(QWidget& window, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        Send(window, press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        Send(window, release);
    }

    // Deletes the folder and the packages in it when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir m_folder;
};

TEST_F(PresentationRunTest, ToolbarSitsAboveTheBottomAndAppearsWhenTheMouseMoves)
{
    const std::string saver = WriteSaver("show.exe");
    TSSWindow window(SelectRunMode(saver, {}), saver);
    ASSERT_FALSE(TerminateRequested());
    ASSERT_TRUE(Modes().PresentationMode);
    window.show();
    auto* panel = window.findChild<QFrame*>(QStringLiteral("PresPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    // Centred across in whole pixels, (640 - 193) / 2 = 223, with 20 pixels left free below, 480 -
    // 41 - 20 = 419.
    EXPECT_EQ(panel->geometry(), QRect((640 - 193) / 2, 480 - 41 - 20, 193, 41));

    // The show is already playing when it opens, so Play is the one action with nothing to do.
    const std::pair<const char*, bool> actions[] = {
        {"ActPlay", false}, {"ActPause", true}, {"ActBack", true}, {"ActNext", true}, {"ActClose", true}};
    for (const auto& [name, enabled] : actions) {
        auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->isEnabled(), enabled) << name;
    }

    const QPointF far(300, 200);
    QMouseEvent move(QEvent::MouseMove, far, window.mapToGlobal(far) + QPointF(50, 50), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    Send(window, move);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(window.isVisible());  // a presentation never ends on the mouse

    // P pauses: Play becomes the enabled one.
    PressKey(window, Qt::Key_P);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Modes().PresentationPlaying);
    EXPECT_TRUE(window.findChild<QAction*>(QStringLiteral("ActPlay"))->isEnabled());
    EXPECT_TRUE(window.isVisible());

    // The show is still paused here, so Esc has to work without playback running.
    PressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PresentationRunTest, CloseActionEndsThePresentation)
{
    const std::string saver = WriteSaver("show.EXE");
    TSSWindow window(SelectRunMode(saver, {}), saver);
    window.show();
    window.findChild<QAction*>(QStringLiteral("ActClose"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PresentationRunTest, EndingAShowWithABannerShowsItOnce)
{
    const std::string saver = WriteSaver("banner.scr", true);
    int shown = 0;
    // The key press below may not return while a modal banner is open. This timer still fires
    // inside the banner's event loop, counts the banner and closes it; without it the test would
    // wait for a user.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++shown;
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Exit Banner"));
            modal->close();
        }
    });
    closer.start();
    {
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        window.show();
        PressKey(window, Qt::Key_A);
        EXPECT_FALSE(window.isVisible());
    }
    // Counted after the window's destructor has run too, so a second banner from either closing or
    // destruction would show up as 2.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ExitBannerDisplayed());
}

TEST(RestartCommand, PresentationsStartByTheirNameSaversFullScreen)
{
    // A presentation is restarted by its path alone and the extra x is dropped, because its name
    // already selects the mode. A saver needs /s after its path. An empty command line gives an
    // empty command.
    EXPECT_EQ(RestartCommand({"./show.exe", "x"}, true), std::vector<std::string>{"./show.exe"});
    EXPECT_EQ(RestartCommand({"/opt/s.scr", "/s"}, false), (std::vector<std::string>{"/opt/s.scr", "/s"}));
    EXPECT_TRUE(RestartCommand({}, true).empty());
}

}  // namespace
}  // namespace lumivane
