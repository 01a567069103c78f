// The engine's windowed run (what `lumivane-pack run` starts) as an author meets it: an
// ordinary window of the asked size on an X server of the test's own, the show in it, input
// that ends a screen saver ignored, and Esc, q or the window's close button ending it in order.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/Geometry.h"
#include "pack/PackageWriter.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include "XServer.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace lumivane {
namespace {

constexpr const char* kSaverName = "Windowed Test";

class WindowedRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<XServer>();
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_server || !s_server->Connection())
            GTEST_SKIP() << "no Xvfb to show the window on";
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            GTEST_SKIP() << "no xdotool to type into the window";
        ASSERT_TRUE(m_folder.isValid());
        m_x = s_server->Connection();
        m_temp = Path("tmp");
    }

    // A saver of two pictures, red first, each shown for `seconds`; with an exit banner when
    // asked.
    void MakeSaver(int seconds, bool banner = false)
    {
        pack::PackageDescription d;
        d.Texts.SaverName = kSaverName;
        d.Texts.Effects = "\x05";
        d.Trailer.Seconds = seconds;
        // Every input would end this saver full screen.
        d.Trailer.ExitMouseMove = d.Trailer.ExitMouseButton = d.Trailer.ExitKeyboard = d.Trailer.ExitESC = 1;
        d.Texts.ExitUrl = "https://example.org/after";
        d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(64, 48, 0xFFFF0000), ".PNG"));
        d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(64, 48, 0xFF0000FF), ".BMP", true));
        if (banner) {
            d.ExitBanner.Data = pack::MakePicture(80, 40, 0xFF808080);
            d.ExitBanner.Compressed = true;
            d.Trailer.ExitBannerType = ".PNG";
        }
        m_saver = Path("windowed.scr");
        pack::WritePackage(d, m_saver, LUMIVANE_ENGINE_PATH);
    }

    void TearDown() override
    {
        if (m_engine.state() != QProcess::NotRunning) {
            m_engine.kill();
            m_engine.waitForFinished(kEndMs);
        }
    }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    void Start(const QString& size)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMIVANE_TEMP_DIR"), QString::fromStdString(m_temp));
        environment.insert(QStringLiteral("LUMIVANE_REGISTRY"), QString::fromStdString(Path("user.reg")));
        environment.insert(QStringLiteral("LUMIVANE_TRACE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LUMIVANE_NONINTERACTIVE"), QStringLiteral("1"));
        // An exit address opened would show up here as a file.
        environment.insert(QStringLiteral("LUMIVANE_OPEN_COMMAND"), QStringLiteral("/usr/bin/touch"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Path("")));
        environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(s_server->Name()));
        environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
        m_engine.setProcessEnvironment(environment);
        m_engine.setWorkingDirectory(m_folder.path());
        m_engine.start(QString::fromStdString(m_saver), {QStringLiteral("--windowed"), size});
        ASSERT_TRUE(m_engine.waitForStarted(kStartMs));
    }

    std::size_t CountInTrace(const std::string& text)
    {
        m_engine.waitForReadyRead(50);
        m_trace += m_engine.readAllStandardError().toStdString();
        std::size_t count = 0;
        for (auto at = m_trace.find(text); at != std::string::npos; at = m_trace.find(text, at + 1))
            ++count;
        return count;
    }

    // The saver's shown top-level window (the toolkit keeps a 1x1 one of the same name).
    Window ShowWindow()
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XSync(m_x, False);
        if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(m_x, children[i], &name) && name && std::string(name) == kSaverName
                && XGetWindowAttributes(m_x, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.width > 1)
                found = children[i];
            if (name)
                XFree(name);
        }
        if (children)
            XFree(children);
        return found;
    }

    Size SizeOf(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_x, window, &attributes))
            return {};
        return {attributes.width, attributes.height};
    }

    bool ShowsAtCentre(Window window, unsigned long rgb)
    {
        const Size size = SizeOf(window);
        XImage* image = XGetImage(m_x, window, size.Width / 2, size.Height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel == rgb;
    }

    void Type(Window window, const char* key)
    {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(s_server->Name()));
        xdotool.setProcessEnvironment(environment);
        xdotool.start(m_xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
                                  QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
                                  QString::fromLatin1(key)});
        ASSERT_TRUE(xdotool.waitForFinished(kEndMs));
    }

    // What a window manager sends when the window's close button is pressed.
    void PressCloseButton(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_x, window, False, NoEventMask, &event);
        XSync(m_x, False);
    }

    static std::unique_ptr<XServer> s_server;
    QString m_xdotool;
    QTemporaryDir m_folder;
    std::string m_temp;
    std::string m_saver;
    QProcess m_engine;
    std::string m_trace;
    Display* m_x = nullptr;
};

std::unique_ptr<XServer> WindowedRunTest::s_server;

TEST_F(WindowedRunTest, TheShowPlaysInAWindowOfItsSizeUntilEscQOrTheCloseButton)
{
    enum class End { Escape, Q, CloseButton };
    struct Case {
        QString Asked;
        Size Window;
        End By;
        int Seconds;  // a picture's time
    };
    // The server's screen is 640x480: a larger window shrinks to fit, keeping its shape. The
    // close button comes while the first picture stays, with no transition running, so the
    // window closes by itself rather than at the end of a transition.
    const Case cases[] = {
        {QStringLiteral("320x240"), {320, 240}, End::Escape, 1},
        {QStringLiteral("400x200"), {400, 200}, End::Q, 1},
        {QStringLiteral("1280x960"), {640, 480}, End::CloseButton, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Asked.toStdString());
        m_trace.clear();
        MakeSaver(c.Seconds);
        Start(c.Asked);
        Window window = 0;
        ASSERT_TRUE(WaitUntil([&] { return (window = ShowWindow()) != 0; }, kStartMs)) << m_trace;
        EXPECT_EQ(SizeOf(window), c.Window);
        // The first item, red, fitted in the middle of the window.
        EXPECT_TRUE(WaitUntil([&] { return ShowsAtCentre(window, 0xFF0000); }, kStartMs)) << m_trace;

        // A click and a key that would end a screen saver: the show goes on to its next item.
        // Or, while the first picture stays, the window is resized: the show's screen takes
        // the new size and the picture is composed again at it.
        if (c.By == End::CloseButton) {
            XResizeWindow(m_x, window, 300, 400);
            XSync(m_x, False);
            EXPECT_TRUE(WaitUntil([&] { return CountInTrace("Screen size 300 x 400") == 1; }, kStartMs)) << m_trace;
            EXPECT_TRUE(WaitUntil([&] { return ShowsAtCentre(window, 0xFF0000); }, kStartMs)) << m_trace;
        } else {
            const std::size_t shown = CountInTrace("Time taken to end LoadImage");
            Type(window, "a");
            ASSERT_TRUE(WaitUntil([&] { return CountInTrace("Time taken to end LoadImage") > shown; }, kStartMs))
                << m_trace;
            EXPECT_EQ(CountInTrace("FinishScreenSaver done"), 0u) << m_trace;
        }

        switch (c.By) {
        case End::Escape:
            Type(window, "Escape");
            break;
        case End::Q:
            Type(window, "q");
            break;
        case End::CloseButton:
            PressCloseButton(window);
            break;
        }
        ASSERT_TRUE(m_engine.waitForFinished(kEndMs)) << m_trace;
        m_trace += m_engine.readAllStandardError().toStdString();
        EXPECT_EQ(m_engine.exitStatus(), QProcess::NormalExit) << m_trace;
        EXPECT_EQ(m_engine.exitCode(), 0) << m_trace;
        // The orderly end: the media stopped before the window closed.
        const auto finished = m_trace.find("FinishScreenSaver done"), closed = m_trace.find("Form Close");
        ASSERT_NE(closed, std::string::npos) << m_trace;
        EXPECT_LT(finished, closed) << m_trace;
        if (std::filesystem::exists(m_temp)) {
            EXPECT_TRUE(std::filesystem::is_empty(m_temp)) << "files left in " << m_temp;
        }
        EXPECT_FALSE(std::filesystem::exists(Path("https:"))) << "the exit address was opened";
    }
}

// The banner waits for its viewer; a signal does not: it closes the banner and the run ends
// as a signal ends it anywhere else.
TEST_F(WindowedRunTest, ASignalWhileTheExitBannerShowsEndsTheRun)
{
    MakeSaver(60, true);
    Start(QStringLiteral("320x240"));
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ShowWindow()) != 0; }, kStartMs)) << m_trace;
    ASSERT_TRUE(WaitUntil([&] { return ShowsAtCentre(window, 0xFF0000); }, kStartMs)) << m_trace;
    Type(window, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return CountInTrace("Displaying exit banner") == 1; }, kStartMs)) << m_trace;
    ::kill(static_cast<pid_t>(m_engine.processId()), SIGTERM);
    ASSERT_TRUE(m_engine.waitForFinished(kEndMs)) << m_trace;
    m_trace += m_engine.readAllStandardError().toStdString();
    EXPECT_EQ(m_engine.exitStatus(), QProcess::NormalExit) << m_trace;
    EXPECT_EQ(m_engine.exitCode(), 0) << m_trace;
    EXPECT_NE(m_trace.find("Form Close"), std::string::npos) << m_trace;
    EXPECT_FALSE(std::filesystem::exists(Path("https:"))) << "the exit address was opened";
}

}  // namespace
}  // namespace lumivane
