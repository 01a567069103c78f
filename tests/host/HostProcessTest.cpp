// The engine as its hosts run it: a real process, on the offscreen platform or on an X
// server of the test's own, ended by signals and by its host window going away.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

#include "SoundSink.h"
#include "common/Geometry.h"
#include "pack/PackageWriter.h"
#include "swfgen/SwfWriter.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include "XServer.h"
#include <X11/Xutil.h>

namespace lumivane {
namespace {

class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_temp = Path("tmp");
        pack::PackageDescription d;
        d.Texts.SaverName = "Host Test";
        d.Texts.Effects = "\x05";
        d.Trailer.Seconds = 2;
        d.Trailer.ExitMouseMove = d.Trailer.ExitMouseButton = d.Trailer.ExitKeyboard = d.Trailer.ExitESC = 1;
        d.Texts.ExitUrl = "https://example.org/after";
        d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(64, 48, 0xFFFF0000), ".PNG"));
        d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(64, 48, 0xFF0000FF), ".BMP", true));
        d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(16, 16, 0xFF00FF00, "JPG"), ".JPG"));
        d.PreviewImage.Data = pack::MakePicture(100, 50, 0xFF00FF00, "BMP");
        // A banner shown would keep the process alive: no run here may show it.
        d.ExitBanner.Data = pack::MakePicture(80, 40, 0xFF808080);
        d.ExitBanner.Compressed = true;
        d.Trailer.ExitBannerType = ".PNG";
        d.Texts.ExitBannerUrl = "https://example.org/banner";
        m_saver = Path("host-test.scr");
        pack::WritePackage(d, m_saver, LUMIVANE_ENGINE_PATH);
    }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    // Starts the saver with the trace on standard error; `display` empty means offscreen.
    void Start(const QStringList& arguments, const std::string& display, const std::string& hostWindow = {},
               const std::string& saver = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMIVANE_TEMP_DIR"), QString::fromStdString(m_temp));
        environment.insert(QStringLiteral("LUMIVANE_REGISTRY"), QString::fromStdString(Path("user.reg")));
        environment.insert(QStringLiteral("LUMIVANE_TRACE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LUMIVANE_NONINTERACTIVE"), QStringLiteral("1"));
        // An exit address opened would show up here as a file.
        environment.insert(QStringLiteral("LUMIVANE_OPEN_COMMAND"), QStringLiteral("/usr/bin/touch"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Path("")));
        environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
        // In a sanitizer build the whole engine loads the sound server's client library and
        // other system libraries through Qt's plugins, and some of them keep allocations to
        // the end of the process that the leak checker cannot always trace to them. These
        // tests are about how the process ends; the engine's own leaks are checked by the
        // tests that run it in their own process.
        environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        if (!hostWindow.empty())
            environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), QString::fromStdString(hostWindow));
        if (display.empty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        }
        m_engine.setProcessEnvironment(environment);
        m_engine.setWorkingDirectory(m_folder.path());
        m_engine.start(QString::fromStdString(saver.empty() ? m_saver : saver), arguments);
        ASSERT_TRUE(m_engine.waitForStarted(kStartMs));
    }

    // Waits for a line of the trace; the whole trace so far is kept in m_trace.
    bool WaitForTrace(const std::string& text)
    {
        return WaitUntil(
            [&] {
                m_engine.waitForReadyRead(50);
                m_trace += m_engine.readAllStandardError().toStdString();
                return m_trace.find(text) != std::string::npos;
            },
            kStartMs);
    }

    // Waits for the end of the process and checks that it ended by itself with status 0.
    void ExpectCleanEnd()
    {
        ASSERT_TRUE(m_engine.waitForFinished(kEndMs)) << m_trace;
        m_trace += m_engine.readAllStandardError().toStdString();
        EXPECT_EQ(m_engine.exitStatus(), QProcess::NormalExit) << m_trace;
        EXPECT_EQ(m_engine.exitCode(), 0) << m_trace;
        EXPECT_NE(m_trace.find("Form Close"), std::string::npos) << m_trace;
        if (std::filesystem::exists(m_temp)) {
            EXPECT_TRUE(std::filesystem::is_empty(m_temp)) << "files left in " << m_temp;
        }
        EXPECT_FALSE(std::filesystem::exists(Path("https:"))) << "the exit address was opened";
    }

    void Signal(int signal) { ::kill(static_cast<pid_t>(m_engine.processId()), signal); }

    QTemporaryDir m_folder;
    std::string m_temp;
    std::string m_saver;
    QProcess m_engine;
    std::string m_trace;
};

TEST_F(HostProcessTest, EachTerminationSignalEndsAFullScreenRunInOrder)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        m_trace.clear();
        Start({QStringLiteral("/s")}, {});
        ASSERT_TRUE(WaitForTrace("Time taken to end LoadImage")) << m_trace;
        Signal(signal);
        ExpectCleanEnd();
        EXPECT_NE(m_trace.find("Signal " + std::to_string(signal) + " received"), std::string::npos) << m_trace;
    }
}

// The players are stopped and their work files deleted too: a video playing from the
// temporary folder with music beside it.
TEST_F(HostProcessTest, SigtermWhileAVideoAndMusicPlayLeavesNoTemporaryFile)
{
    const std::string clip = Path("clip.mpg");
    if (!test::MakeClip(clip, 160, 120, 5.0))
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    pack::PackageDescription d;
    d.Texts.SaverName = "Media Signal Test";
    d.Trailer.Seconds = 30;
    d.Items.push_back(pack::ItemFromFile(clip));
    d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(64, 48, 0xFFFF0000), ".PNG"));
    d.Melodies.push_back(pack::ItemFromBytes(test::SineWav(20000), ".WAV", true));
    const std::string saver = Path("media.scr");
    pack::WritePackage(d, saver, LUMIVANE_ENGINE_PATH);

    Start({QStringLiteral("/s")}, {}, {}, saver);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_temp + "/SSIMG.MPG"); }, kStartMs)) << m_trace;
    Signal(SIGTERM);
    ExpectCleanEnd();
}

TEST_F(HostProcessTest, ASecondSignalEndsTheProcessAtOnce)
{
    Start({QStringLiteral("/s")}, {});
    ASSERT_TRUE(WaitForTrace("Time taken to end LoadImage")) << m_trace;
    // Both arrive together when the process goes on: the first starts the orderly end, the
    // second cuts it short.
    Signal(SIGSTOP);
    Signal(SIGINT);
    Signal(SIGTERM);
    Signal(SIGCONT);
    ASSERT_TRUE(m_engine.waitForFinished(kEndMs));
    EXPECT_EQ(m_engine.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(m_engine.exitCode() == 128 + SIGINT || m_engine.exitCode() == 128 + SIGTERM) << m_engine.exitCode();
}

TEST_F(HostProcessTest, ASettingsRunEndsOnSigtermAndKeepsTheSettings)
{
    Start({QStringLiteral("/c")}, {});
    // From the window's creation on, a signal waits in its pipe until the event loop reads it.
    ASSERT_TRUE(WaitForTrace("Form Create")) << m_trace;
    Signal(SIGTERM);
    ExpectCleanEnd();
    EXPECT_TRUE(std::filesystem::exists(Path("user.reg")));
}

TEST_F(HostProcessTest, ConventionsOfTheCommandLine)
{
    struct Case {
        QStringList Arguments;
        int ExitCode;
        const char* Output;  // in standard output for status 0, else in standard error
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "--window-id WINDOW"},
        {{QStringLiteral("--version")}, 0, "(Lumivane engine)"},
        {{QStringLiteral("--bogus")}, 2, "unknown option --bogus"},
        {{QStringLiteral("--window-id")}, 2, "--window-id needs a window id"},
        {{QStringLiteral("-window-id"), QStringLiteral("0xZZ")}, 2, "not a window id: 0xZZ"},
        {{QStringLiteral("--root"), QStringLiteral("/s")}, 2, "cannot be combined with /s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        QProcess process;
        // No display at all: these are answered before one is needed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(m_saver), c.Arguments);
        ASSERT_TRUE(process.waitForFinished(kEndMs));
        EXPECT_EQ(process.exitCode(), c.ExitCode);
        const QByteArray out = c.ExitCode == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
        EXPECT_TRUE(out.contains(c.Output)) << out.toStdString();
        if (c.ExitCode != 0) {
            EXPECT_TRUE(out.contains("Usage: host-test.scr")) << out.toStdString();
        }
    }
}

// ---- On an X server ---------------------------------------------------------------------

class HostWindowTest : public HostProcessTest {
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<XServer>();
        // The engine's windows come and go under the test's requests; an error about one
        // that has just gone is an answer here, not a reason to end the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_server || !s_server->Connection())
            GTEST_SKIP() << "no Xvfb to run the host's window on";
        HostProcessTest::SetUp();
        m_x = s_server->Connection();
    }

    Window MakeHostWindow(int width, int height)
    {
        const Window window = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 10, 10, static_cast<unsigned>(width),
                                                  static_cast<unsigned>(height), 0, 0, 0x303030);
        XMapWindow(m_x, window);
        XSync(m_x, False);
        return window;
    }

    // The engine's window inside the host; 0 while there is none.
    Window ChildOf(Window host)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window child = 0;
        if (XQueryTree(m_x, host, &root, &parent, &children, &count) && count > 0)
            child = children[0];
        if (children)
            XFree(children);
        return child;
    }

    Size SizeOf(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_x, window, &attributes))
            return {};
        return {attributes.width, attributes.height};
    }

    // The colour (0xRRGGBB) the window shows at (x, y), counted from its centre when
    // `fromCentre`; nothing while the window is not viewable.
    std::optional<unsigned long> PixelOf(Window window, int x, int y, bool fromCentre = false)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_x, window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        if (fromCentre) {
            x += attributes.width / 2;
            y += attributes.height / 2;
        }
        XImage* image = XGetImage(m_x, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    // Whether the window shows a pixel of the colour (0xRRGGBB) at its centre.
    bool ShowsAtCentre(Window window, unsigned long rgb) { return PixelOf(window, 0, 0, true) == rgb; }

    // Waits until the engine's window fills the host.
    Window WaitForEmbedding(Window host)
    {
        Window child = 0;
        WaitUntil(
            [&] {
                XSync(m_x, False);
                child = ChildOf(host);
                return child != 0 && SizeOf(child) == SizeOf(host);
            },
            kStartMs);
        return child;
    }

    static std::unique_ptr<XServer> s_server;
    Display* m_x = nullptr;
};

std::unique_ptr<XServer> HostWindowTest::s_server;

TEST_F(HostWindowTest, TheShowFillsTheHostWindowFollowsItsSizeAndEndsWithIt)
{
    const Window host = MakeHostWindow(320, 240);
    Start({QStringLiteral("--window-id"), QString::number(host)}, s_server->Name());
    const Window child = WaitForEmbedding(host);
    ASSERT_NE(child, 0u) << m_trace;
    // The first item, red, stretched to the host's height in its middle.
    EXPECT_TRUE(WaitUntil([&] { return ShowsAtCentre(child, 0xFF0000); }, kStartMs));

    XResizeWindow(m_x, host, 200, 300);
    XSync(m_x, False);
    EXPECT_TRUE(WaitUntil([&] { return SizeOf(child) == (Size{200, 300}); }, kStartMs));
    // The show is composed again at the new size, not stretched: every item is wider than
    // tall or square, so fitted into 200 x 300 it leaves the top rows to the background,
    // while a 320 x 240 frame stretched over the window would fill them.
    const auto itemColour = [](std::optional<unsigned long> pixel) {
        return pixel == 0xFF0000u || pixel == 0x0000FFu || pixel == 0x00FF00u;
    };
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto top = PixelOf(child, 100, 4);
            return top && !itemColour(top) && itemColour(PixelOf(child, 0, 0, true));
        },
        kStartMs))
        << m_trace;

    // The host owns the input: the saver grabs nothing, and keys do not end it.
    EXPECT_EQ(XGrabKeyboard(m_x, host, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XUngrabKeyboard(m_x, CurrentTime);

    XDestroyWindow(m_x, host);
    XSync(m_x, False);
    ExpectCleanEnd();
    EXPECT_NE(m_trace.find("Host window gone"), std::string::npos);
}

TEST_F(HostWindowTest, XsecurelocksWayWithTheWindowInTheEnvironmentEndsOnSigterm)
{
    const Window host = MakeHostWindow(160, 120);
    // XScreenSaver passes --root with the window in the environment; xsecurelock nothing.
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("--root")}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        m_trace.clear();
        Start(arguments, s_server->Name(), Hex(host));
        ASSERT_NE(WaitForEmbedding(host), 0u) << m_trace;
        Signal(SIGTERM);
        ExpectCleanEnd();
        XSync(m_x, False);
        EXPECT_EQ(ChildOf(host), 0u);
    }
    XDestroyWindow(m_x, host);
}

TEST_F(HostWindowTest, APreviewFillsItsHostInHexAndEndsWhenTheHostCloses)
{
    const Window host = MakeHostWindow(300, 200);
    Start({QStringLiteral("/p"), QString::fromStdString(Hex(host))}, s_server->Name());
    const Window child = WaitForEmbedding(host);
    ASSERT_NE(child, 0u) << m_trace;
    // The preview picture is green, stretched over the whole host.
    EXPECT_TRUE(WaitUntil([&] { return ShowsAtCentre(child, 0x00FF00); }, kStartMs));
    XResizeWindow(m_x, host, 400, 100);
    XSync(m_x, False);
    EXPECT_TRUE(WaitUntil([&] { return SizeOf(child) == (Size{400, 100}); }, kStartMs));
    XDestroyWindow(m_x, host);
    XSync(m_x, False);
    ExpectCleanEnd();
}

TEST_F(HostWindowTest, AWindowThatDoesNotExistFailsWithAMessage)
{
    Start({QStringLiteral("-window-id"), QStringLiteral("0x7ffffff")}, s_server->Name());
    ASSERT_TRUE(m_engine.waitForFinished(kEndMs));
    EXPECT_EQ(m_engine.exitCode(), 1);
    EXPECT_TRUE(m_engine.readAllStandardError().contains("cannot show the saver in the window 0x7ffffff"));
}

// A process that still runs (a zombie has ended).
bool Running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

// The child of `parent` that runs `name`; 0 when there is none.
pid_t ChildNamed(pid_t parent, const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || line.substr(open + 1, close - open - 1) != name)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            return static_cast<pid_t>(std::stoi(line.substr(0, open)));
    }
    return 0;
}

// The Flash host plays in the saver's panel and never outlives the saver, whether the saver
// ends in order or is killed.
TEST_F(HostWindowTest, TheFlashHostEndsWithTheSaverHoweverTheSaverEnds)
{
    const std::string host = std::filesystem::path(LUMIVANE_ENGINE_PATH).parent_path() / "lumivane-flash";
    if (::access(host.c_str(), X_OK) != 0)
        GTEST_SKIP() << "lumivane-flash is not built";
    qputenv("LUMIVANE_FLASH_HOST", QByteArray::fromStdString(host));
    SwfMovieSpec movie;
    movie.Width = 160;
    movie.Height = 120;
    movie.FrameCount = 48;  // loops until the saver ends
    pack::PackageDescription d;
    d.Texts.SaverName = "Flash End Test";
    d.Trailer.Seconds = 600;
    d.Items.push_back(pack::ItemFromBytes(WriteSwfMovie(movie), ".SWF"));
    d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(64, 48, 0xFFFF0000), ".PNG"));
    const std::string saver = Path("flash.scr");
    pack::WritePackage(d, saver, LUMIVANE_ENGINE_PATH);

    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        m_trace.clear();
        Start({QStringLiteral("/s")}, s_server->Name(), {}, saver);
        // A browser engine that starts on a busy machine takes its time.
        ASSERT_TRUE(WaitUntil([&] { return WaitForTrace("to its first frame"); }, 4 * kStartMs)) << m_trace;
        const pid_t flash = ChildNamed(static_cast<pid_t>(m_engine.processId()), "lumivane-flash");
        ASSERT_NE(flash, 0) << "no lumivane-flash under the saver";
        Signal(signal);
        if (signal == SIGTERM) {
            ExpectCleanEnd();
        } else {
            ASSERT_TRUE(m_engine.waitForFinished(kEndMs));
        }
        EXPECT_TRUE(WaitUntil([&] { return !Running(flash); }, kEndMs)) << "lumivane-flash outlived the saver";
    }
    qunsetenv("LUMIVANE_FLASH_HOST");
}

}  // namespace
}  // namespace lumivane
