/*
 * Drives complete saver windows, from package file to closing, in settings, show, preview and
 * presentation runs on Qt's offscreen platform. One application object is made before the first
 * test and shared by all. The fixture gives each test its own registry file and work folder and
 * clears the run state on both sides. A test writes a package, constructs a window, which already
 * reads the package and may ask for termination, then shows it and sends keys. Results are read
 * from the window, the registry file, standard error or the trace, and state belonging to the
 * process has to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QCheckBox>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "app/ModeFlags.h"
#include "app/RunMode.h"
#include "app/SaverSession.h"
#include "app/SaverWindow.h"
#include "config/ConfigPanel.h"
#include "config/PlaylistWindow.h"
#include "package/CustomPlaylist.h"
#include "common/Trace.h"
#include "pack/PackageWriter.h"
#include "package/RegistryStore.h"
#include "platform/Monitors.h"

namespace lumivane {
namespace {

using pack::PackageDescription;

// One application object for the whole program, on the offscreen platform.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Has to be set before the application object exists, because Qt chooses its platform
        // plugin while constructing it.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LUMIVANE_NONINTERACTIVE", "1", 1);
        // QApplication keeps references to argc and argv for its whole life, so these must outlive
        // SetUp; hence static.
        static int argc = 1;
        static char name[] = "lumivane-tests-app";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }
    // Deletes the application while the program is still in main, before static objects start to
    // go away.
    void TearDown() override { delete m_application; }

private:
    QApplication* m_application = nullptr;
};
// Registering happens while globals are initialised, before main runs the tests. GoogleTest owns
// the environment and deletes it, so this pointer must not be deleted.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class SaverWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Just a path: the file does not exist until something writes to it, which the show test
        // relies on.
        m_registry = Path("user.reg");
        setenv("LUMIVANE_REGISTRY", m_registry.c_str(), 1);
        setenv("LUMIVANE_TEMP_DIR", Path("tmp").c_str(), 1);
        ResetRunState();
    }
    void TearDown() override { ResetRunState(); }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    std::string WriteSaver(const PackageDescription& description, const std::string& name = "saver.scr")
    {
        const std::string path = Path(name);
        pack::WritePackage(description, path);
        return path;
    }

    // A small package with one red picture and a green preview image. Seconds = 7 and the two
    // effects are values the tests look for again in the store or the next run. It is returned by
    // value, so each test can change its copy freely.
    static PackageDescription Demo()
    {
        PackageDescription d;
        d.Texts.SaverName = "Window Test";
        // These are effect numbers kept as bytes, not readable text: the saver offers effects 5
        // and 6.
        d.Texts.Effects = "\x05\x06";
        d.Trailer.Seconds = 7;
        d.Trailer.ExitKeyboard = 1;
        d.Trailer.ExitESC = 1;
        d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(40, 30, 0xFFFF0000), ".PNG"));
        d.PreviewImage.Data = pack::MakePicture(100, 50, 0xFF00FF00, "BMP");
        return d;
    }

    // Press and release both reach the native window before posted events are processed. A close
    // that is only queued by the press therefore happens after the release, but still before this
    // returns.
    static void PressKey(QWidget& window, int key)
    {
        window.winId();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &release);
        QCoreApplication::processEvents();
    }

    // Reads in binary, so two results can be compared byte for byte. A file that cannot be opened
    // gives an empty string.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    QTemporaryDir m_folder;
    // Kept so that a test can open its own RegistryStore on the file the window uses, to prepare
    // values or to inspect them.
    std::string m_registry;
};

TEST_F(SaverWindowTest, SettingsRunClosedWithEscWritesAllTwentyValues)
{
    const std::string saver = WriteSaver(Demo());
    {
        TSSWindow window(SelectRunMode(saver, {"/c"}), saver);
        ASSERT_FALSE(TerminateRequested());
        EXPECT_FALSE(Modes().SaverMode);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Window Test"));
        window.show();
        PressKey(window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    }
    // Opened after the window is gone, so it sees what the run really left in the file.
    RegistryStore store(m_registry);
    const auto names = store.ValueNames("Software\\Lumivane\\Window Test");
    // The registry was empty before, so all 20 values come from this one closing, though no
    // control was touched.
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(store.ReadInteger("Software\\Lumivane\\Window Test", "Seconds"), 7);
    EXPECT_EQ(store.ReadString("Software\\Lumivane\\Window Test", "Effect"), std::string("\x05\x06"));
}

// The saver's name is Windows-1252 like every package text; the title shows it as typed.
TEST_F(SaverWindowTest, TheTitleIsTheSaverNameAsTyped)
{
    PackageDescription d = Demo();
    // The literal is split after \x93 because a hexadecimal escape swallows each hexadecimal digit
    // that follows, and C, a and f are all such digits. The bytes 93, 94, 85 and 80 are where
    // Windows-1252 departs from Latin-1, so a Latin-1 conversion would fail here.
    d.Texts.SaverName = "\x93" "Caf\xe9\x94 \x85 \x80";
    const std::string saver = WriteSaver(d);
    TSSWindow window(SelectRunMode(saver, {"/c"}), saver);
    const QString typed = QStringLiteral(u"\u201cCaf\u00e9\u201d \u2026 \u20ac");
    EXPECT_EQ(window.windowTitle(), typed);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), typed);
}

TEST_F(SaverWindowTest, ShowRunEndsOnAKeyAndWritesNothing)
{
    const std::string saver = WriteSaver(Demo());
    TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
    ASSERT_FALSE(TerminateRequested());
    EXPECT_TRUE(Modes().SaverMode);
    window.show();
    EXPECT_TRUE(window.isVisible());
    PressKey(window, Qt::Key_A);
    EXPECT_FALSE(window.isVisible());
    // Not even an empty file may appear: a show must leave the registry untouched, which is more
    // than not changing a value.
    EXPECT_FALSE(std::filesystem::exists(m_registry));
}

TEST_F(SaverWindowTest, EveryScreenCoversItsMonitorAboveEverything)
{
    // The third monitor starts at x = -40, left of the main one, so negative coordinates have to
    // reach the window unchanged.
    const std::vector<Rect> monitors = {Rect::FromSize(0, 0, 64, 48), Rect::FromSize(64, 0, 64, 48),
                                        Rect::FromSize(-40, 10, 40, 30)};
    // Captures the list by copy, so the provider does not refer to a local vector of this test.
    SetMonitorListProvider([monitors] { return monitors; });
    const std::string saver = WriteSaver(Demo());
    {
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        ASSERT_FALSE(TerminateRequested());
        window.show();
        // The further forms follow the main window's first paint.
        std::vector<QWidget*> screens;
        // Waits at most 50 rounds of about 20 ms, so a form that never appears fails the size
        // check below instead of hanging the test. The list is rebuilt in each round with the main
        // window first.
        for (int i = 0; i < 50 && screens.size() < monitors.size(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            screens = {&window};
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget != &window && widget->isVisible())
                    screens.push_back(widget);
        }
        ASSERT_EQ(screens.size(), monitors.size());
        // Qt promises no order for its top-level widgets. Sorting the further ones by falling x
        // puts 64 before -40, as in the monitor list, while the main window keeps its place at the
        // front.
        std::sort(screens.begin() + 1, screens.end(), [](QWidget* a, QWidget* b) { return a->x() > b->x(); });
        for (std::size_t i = 0; i < screens.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect g = screens[i]->geometry();
            EXPECT_EQ(Rect::FromSize(g.x(), g.y(), g.width(), g.height()), monitors[i]);
            const Qt::WindowFlags flags = screens[i]->windowFlags();
            EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
            EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        }
    }
    SetMonitorListProvider({});
}

// The first paint of each monitor-sized window is dear, and windows are painted in the
// order they are shown: the main screen's first picture comes first, and the sounds start
// right after it, only when the further monitors' forms wait until then. Each window is
// painted once on the way.
std::vector<std::string> g_startEvents;

TEST_F(SaverWindowTest, TheMainScreenIsPaintedFirstThenTheSoundsStartThenTheFurtherScreens)
{
    // Installed on the application, so it sees each event before its receiver does. It notes which
    // window is painted and returns false, which lets the painting go on as usual.
    class PaintOrder final : public QObject {
    public:
        QWidget* Main = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The widget check comes before the cast, since the receiver can be any QObject.
            // isWindow() leaves out child widgets, whose own paint events would otherwise add
            // entries.
            if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                g_startEvents.push_back(watched == Main ? "main painted" : "further painted");
            return false;
        }
    };
    const std::vector<Rect> monitors = {Rect::FromSize(0, 0, 64, 48), Rect::FromSize(64, 0, 64, 48),
                                        Rect::FromSize(128, 0, 32, 24)};
    SetMonitorListProvider([monitors] { return monitors; });
    const std::string saver = WriteSaver(Demo());
    g_startEvents.clear();
    // The sound trace goes into the same list as the paints, so a single comparison shows their
    // order. The list is global, so this lambda needs no capture.
    SetTraceSink([](std::string_view text) {
        if (text == "Sounds started")
            g_startEvents.emplace_back(text);
    });
    {
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        ASSERT_FALSE(TerminateRequested());
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->isVisible()) << "a window is shown before the main window";
        PaintOrder order;
        order.Main = &window;
        qApp->installEventFilter(&order);
        window.show();
        // Counted before any further event is processed, so this catches forms that are shown
        // straight from show() instead of later.
        int visible = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            visible += widget->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1) << "the further forms are shown with the main window";
        // Three monitors leave two further windows to wait for; the round limit ends the wait if
        // one is never painted.
        for (int i = 0; i < 50 && std::count(g_startEvents.begin(), g_startEvents.end(), "further painted") < 2; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        qApp->removeEventFilter(&order);
        // Comparing the whole list also catches repeated painting, because a second paint of any
        // window would add an entry.
        const std::vector<std::string> expected = {"main painted", "Sounds started", "further painted", "further painted"};
        EXPECT_EQ(g_startEvents, expected);
        visible = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            visible += widget->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 3);
    }
    // The sink belongs to the process and would go on collecting lines from later tests.
    SetTraceSink(nullptr);
    SetMonitorListProvider({});
}

TEST_F(SaverWindowTest, UnreadablePackagesEndEveryReadingRun)
{
    const std::string bare = Path("bare.scr");
    // Long enough to look inside, but nothing in it is a package.
    std::ofstream(bare) << std::string(4096, 'x');
    PackageDescription damaged = Demo();
    // The override makes the trailer claim 2,147,483,647 items while the package holds one, so the
    // count cannot be believed.
    damaged.TrailerOverrides["ItemCount"] = 0x7FFFFFFF;
    const std::string hostile = WriteSaver(damaged, "hostile.scr");
    PackageDescription mismatch = Demo();
    // This package itself is sound; its run must fail because of the stored value written next.
    const std::string typed = WriteSaver(mismatch, "typed.scr");
    // Seconds is read as a number elsewhere, but is stored here as the text "ten".
    RegistryStore(m_registry).WriteString("Software\\Lumivane\\Window Test", "Seconds", "ten");

    for (const std::string& file : {bare, hostile, Path("missing.scr")}) {
        for (const char* mode : {"/s", "/c"}) {
            // The termination request outlives a window. Without this reset the first of the six
            // runs would make the check pass for the other five.
            ResetRunState();
            TSSWindow window(SelectRunMode(file, {mode}), file);
            EXPECT_TRUE(TerminateRequested()) << file << " " << mode;
            // Scripts tell a broken saver from a clean end by the process status.
            EXPECT_NE(window.ExitStatus(), 0) << file << " " << mode;
        }
    }
    // A stored value of the wrong type fails the settings run too; the settings are read
    // before the saver's name becomes the title, so the caption is still the generic one.
    // Beside the message, standard error tells where the value is.
    ResetRunState();
    ::testing::internal::CaptureStderr();
    TSSWindow window(SelectRunMode(typed, {"/c"}), typed);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(TerminateRequested());
    EXPECT_NE(window.ExitStatus(), 0);
    EXPECT_EQ(ApplicationTitle(), "Screen Saver");
    for (const std::string& part : {m_registry, std::string("[HKEY_CURRENT_USER\\Software\\Lumivane\\Window Test]"),
             std::string("\"Seconds\"=\"ten\""), std::string("The screen saver can not run")})
        EXPECT_NE(told.find(part), std::string::npos) << part << " is not in:\n" << told;
}

// Lets a sink without captures reach the collected lines. The vector is made on first use and
// lives until the program ends, so tests clear it before they count.
std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// A BMP announcing width x height at 32 bits a pixel, followed by `pixelBytes` zero bytes.
pack::Bytes BmpBomb(std::int32_t width, std::int32_t height, std::size_t pixelBytes)
{
    // 54 bytes are the 14-byte file header and the 40-byte information header; the pixels follow
    // directly. The vector starts as zeros, so fields that are not set below stay 0.
    pack::Bytes bmp(54 + pixelBytes, 0);
    // Writes four bytes with the lowest first, as BMP requires: put(14, 40) stores 28 00 00 00 in
    // hexadecimal.
    auto put = [&bmp](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Where the pixels start, then the size of the information header, then width and height.
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(width));
    put(22, static_cast<std::uint32_t>(height));
    // One plane and 32 bits a pixel are two-byte fields; their upper bytes are already zero.
    bmp[26] = 1;
    bmp[28] = 32;
    return bmp;
}

// A background picture that no decoder takes fails the reading with the one message, and
// it is found out from its claimed size or its header, not by inflating it whole first
// (a 2 MB stream claiming 2 GiB once kept the screen empty for most of a minute).
TEST_F(SaverWindowTest, AbsurdBackgroundPicturesFailTheReadingBeforeTheyAreInflated)
{
    PackageDescription header = Demo();
    // The header announces 20000 x 10000 pixels of 4 bytes, 800,000,000 bytes in all, while only 8
    // MiB follow. This case has to be caught by the header.
    header.BackgroundImage = {BmpBomb(20000, 10000, 8 << 20), true};
    header.Trailer.BackgroundImageType = ".BMP";
    PackageDescription claimed = Demo();
    claimed.BackgroundImage = {pack::MakePicture(8, 8, 0xFF00FF00), true};
    claimed.Trailer.BackgroundImageType = ".PNG";
    // The picture is a real one of 8 x 8 pixels, but the trailer claims one byte less than 2 GiB
    // for it. This case has to be caught by the claimed size.
    claimed.TrailerOverrides["BackgroundImageSize"] = 0x7FFFFFFF;
    SetTraceSink([](std::string_view text) { TraceLines().emplace_back(text); });
    for (const auto& [name, description] : {std::pair{"header.scr", header}, std::pair{"claimed.scr", claimed}}) {
        SCOPED_TRACE(name);
        ResetRunState();
        // Otherwise the message left by the first package would satisfy the check for the second.
        TraceLines().clear();
        const std::string saver = WriteSaver(description, name);
        ::testing::internal::CaptureStderr();
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(TerminateRequested());
        EXPECT_NE(window.ExitStatus(), 0);
        EXPECT_NE(told.find("The screen saver can not run"), std::string::npos) << told;
        EXPECT_NE(std::find(TraceLines().begin(), TraceLines().end(),
                            "Package not read: The background picture is larger than the picture decoders accept"),
                  TraceLines().end());
    }
    SetTraceSink(nullptr);
}

// A key pressed while a large item is read ends the saver at once: the read stops at its
// next chunk, and the window closes only after the composition has returned (never under
// it). Here the very first item is read inside the window's creation, before the message
// loop runs; the key is waiting when the read begins.
TEST_F(SaverWindowTest, AKeyDuringALongReadEndsTheSaverOnceTheReadHasStopped)
{
    PackageDescription d = Demo();
    d.Items.clear();
    d.Items.push_back(pack::ItemFromBytes(pack::Bytes(8 << 20, 0x22), ".AVI", true));
    const std::string saver = WriteSaver(d);
    // The clip is the first item, so its work file is already there when the constructor returns.
    const std::string workFile = Path("tmp/SSIMG.AVI");

    {
        // Without a key the clip is read whole into its work file.
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        ASSERT_FALSE(TerminateRequested());
        ASSERT_TRUE(std::filesystem::exists(workFile));
        EXPECT_EQ(std::filesystem::file_size(workFile), std::uintmax_t(8) << 20);
        // Removed so that a file found after the second run can only have come from that run.
        std::filesystem::remove(workFile);
    }

    ResetRunState();
    TraceLines().clear();
    SetTraceSink([](std::string_view text) { TraceLines().emplace_back(text); });
    // Counts the trace lines of closing, which tells a window that closed once from one that was
    // closed twice or is merely hidden.
    const auto closed = [] { return std::count(TraceLines().begin(), TraceLines().end(), "Form Close"); };
    // The saver's own window does not exist yet, so the key is queued for an unrelated one. It is
    // still found by the read, which means that any waiting key counts, whoever it is addressed
    // to.
    QWindow elsewhere;
    // The queue takes ownership of a posted event and deletes it, so it must come from new.
    QCoreApplication::postEvent(&elsewhere, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
    // Being interrupted by the user is not a failed reading, so no termination is requested.
    EXPECT_FALSE(TerminateRequested());
    // The read was called off: no work file is left of it. The window is still whole.
    EXPECT_FALSE(std::filesystem::exists(workFile));
    // The constructor has returned without closing the window; the close is still to come and
    // needs the event loop below.
    EXPECT_EQ(closed(), 0);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed(), 1);
    SetTraceSink(nullptr);
}

TEST_F(SaverWindowTest, ASettingsRunThatCannotSaveTellsTheUserAndFails)
{
    const std::string saver = WriteSaver(Demo());
    // The file has to exist before it can be made read-only, and its one value gives the last
    // comparison something to notice a change in.
    RegistryStore(m_registry).WriteInteger("Software\\Lumivane\\Window Test", "Seconds", 99);
    const std::string before = ReadFile(m_registry);
    // Takes the write permission from everybody, so the window can load its settings but not store
    // them.
    ASSERT_EQ(::chmod(m_registry.c_str(), 0444), 0);

    TSSWindow window(SelectRunMode(saver, {"/c"}), saver);
    ASSERT_FALSE(TerminateRequested());
    window.show();
    ::testing::internal::CaptureStderr();
    // The key must arrive while exec() is running, because the failure is reported through its
    // return value. A timer of 0 ms fires as soon as the loop turns, and the window as context
    // cancels it should the window go first.
    QTimer::singleShot(0, &window, [&window] { PressKey(window, Qt::Key_Escape); });
    const int status = QApplication::exec();
    const std::string told = ::testing::internal::GetCapturedStderr();
    // Puts Qt's default back on the shared application, so later tests do not depend on what this
    // run left.
    QGuiApplication::setQuitOnLastWindowClosed(true);

    EXPECT_NE(status, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(told.find("Window Test: The settings could not be saved in " + m_registry), std::string::npos) << told;
    EXPECT_NE(told.find("read-only"), std::string::npos) << told;
    // A failed save must leave the old file whole, not emptied or half written.
    EXPECT_EQ(ReadFile(m_registry), before);
}

TEST_F(SaverWindowTest, TheSmallestPackageRunsFullScreenAndEscStillEndsIt)
{
    PackageDescription empty;
    // Together with ExitESC below, this turns off all four ways for a user to end the show.
    empty.Trailer.ExitMouseMove = empty.Trailer.ExitMouseButton = empty.Trailer.ExitKeyboard = 0;
    empty.Trailer.ExitESC = 0;
    const std::string saver = WriteSaver(empty);
    // With no items, pictures or texts, this is what the package format needs for itself, so the
    // check notices a change in its fixed part.
    EXPECT_EQ(std::filesystem::file_size(saver), 574u);
    TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
    EXPECT_FALSE(TerminateRequested());
    window.show();
    // No exit condition is on: other keys do nothing, but the session is never locked.
    PressKey(window, Qt::Key_A);
    EXPECT_TRUE(window.isVisible());
    PressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SaverWindowTest, PresentationRunsOnlyWhenThePackageAllowsIt)
{
    PackageDescription d = Demo();
    d.Trailer.AllowPresentationMode = 0;
    const std::string refused = WriteSaver(d, "refused.exe");
    {
        TSSWindow window(SelectRunMode(refused, {}), refused);
        // The name alone makes it a presentation; the package's refusal comes afterwards and does
        // not turn it into another mode.
        EXPECT_TRUE(Modes().PresentationMode);
        EXPECT_TRUE(TerminateRequested());
        // A refusal the package asks for, not a failure.
        EXPECT_EQ(window.ExitStatus(), 0);
    }
    ResetRunState();
    // Only this flag and the file name differ from the refused package, so the flag must be what
    // decides.
    d.Trailer.AllowPresentationMode = 1;
    const std::string allowed = WriteSaver(d, "allowed.EXE");
    TSSWindow window(SelectRunMode(allowed, {}), allowed);
    EXPECT_FALSE(TerminateRequested());
}

TEST_F(SaverWindowTest, PreviewShowsItsPictureAndLeavesNoTemporaryFile)
{
    const std::string saver = WriteSaver(Demo());
    TSSWindow window(SelectRunMode(saver, {"/p"}), saver);
    EXPECT_TRUE(Modes().PreviewMode);
    // No host window number follows /p, so the preview has this size by itself.
    EXPECT_EQ(window.size(), QSize(152, 112));
    const auto* picture = window.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    // Asks isHidden() and not isVisible(), since nothing inside a window that has not been shown
    // yet counts as visible.
    EXPECT_FALSE(picture->isHidden());
    // The preview picture is a BMP, so this would be its work file. It has to be gone once the
    // picture is loaded, not just at the end of the run.
    EXPECT_FALSE(std::filesystem::exists(Path("tmp/SSIMG.BMP")));
    // Keys over the preview change nothing.
    window.show();
    PressKey(window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SaverWindowTest, ClosingTheSettingsDialogStoresItsControlsAndTheNextShowFollowsThem)
{
    PackageDescription d = Demo();
    d.Trailer.AllowCustomPlaylist = 1;
    d.Melodies.push_back(pack::ItemFromBytes(pack::Bytes(64, 0), ".MP3"));
    // Two items: with one the show has no use for effects and clears its list.
    d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(40, 30, 0xFF0000FF), ".PNG"));
    const std::string saver = WriteSaver(d);
    {
        TSSWindow window(SelectRunMode(saver, {"/c"}), saver);
        ASSERT_FALSE(TerminateRequested());
        window.CreateDialogWindows();
        CfgBox* panel = window.ConfigPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(window.PlaylistWindow(), nullptr);
        EXPECT_TRUE(panel->rbPlayBuiltIn->isChecked());
        panel->rbMixed->click();
        // Clears the package's own effects 5 and 6 first, so that only the row checked next can be
        // stored.
        panel->btnSelectNone->click();
        // Rows count from 0 and effects from 1, so row 4 is effect 5 and the next run reads back
        // the single byte 5.
        panel->lbEffects->item(4)->setCheckState(Qt::Checked);
        panel->tbEffectSpeed->setValue(10);
        panel->cbFeatHideClock->click();
        panel->rbPlayMyOwn->click();
        // The playlist goes into the store while the dialog is open, and closing the dialog must
        // not overwrite it. The empty middle entry must survive as well.
        RegistryStore store(m_registry);
        WriteCustomPlaylist(store, "Window Test", {"/music/one.mp3", "", "/music/three.mp3"});
        window.show();
        // Return closes the dialog and stores its controls, just as Esc does in the first test.
        PressKey(window, Qt::Key_Return);
        EXPECT_FALSE(window.isVisible());
    }
    ResetRunState();
    TSSWindow show(SelectRunMode(saver, {"/s"}), saver);
    ASSERT_FALSE(TerminateRequested());
    const TSaverSettings& settings = show.Session().Settings;
    // The Mixed button is stored as 2.
    EXPECT_EQ(settings.DisplayOrder, 2);
    EXPECT_EQ(settings.Effect, "\x05");
    EXPECT_EQ(settings.EffectSpeed, 10);
    EXPECT_TRUE(settings.HideClock);
    EXPECT_TRUE(settings.UseCustomPlaylist);
    // No control for this was touched, so the package's own value has to come through the saving
    // unchanged.
    EXPECT_EQ(settings.Seconds, 7);
    EXPECT_EQ(show.Session().CustomPlaylist,
              (std::vector<std::string>{"/music/one.mp3", "", "/music/three.mp3"}));
}

TEST_F(SaverWindowTest, TheBannerAreaShowsThePackagesBannerPicture)
{
    PackageDescription plain = Demo();
    const std::string without = WriteSaver(plain, "plain.scr");
    // The size without a banner, taken from the same package otherwise, is the measure for the
    // growth checked below.
    QSize plainSize;
    {
        TSSWindow window(SelectRunMode(without, {"/c"}), without);
        // The window is never shown here, so isHidden() is the question that tells a deliberately
        // hidden panel from one merely waiting for its window.
        EXPECT_TRUE(window.ConfigPanel()->BannerPlaceHolderPanel->isHidden());
        plainSize = window.size();
    }
    ResetRunState();
    PackageDescription banner = Demo();
    banner.ConfigBanner.Data = pack::MakePicture(552, 62, 0xFF2040A0);
    banner.Texts.ConfigBannerUrl = "http://example.com/banner";
    const std::string with = WriteSaver(banner, "banner.scr");
    TSSWindow window(SelectRunMode(with, {"/c"}), with);
    CfgBox* panel = window.ConfigPanel();
    EXPECT_FALSE(panel->BannerPlaceHolderPanel->isHidden());
    EXPECT_FALSE(panel->imgBanner->pixmap().isNull());
    EXPECT_EQ(panel->imgBanner->cursor().shape(), Qt::PointingHandCursor);
    // The picture is 62 pixels high, so the window must grow by nearly all of that and not squeeze
    // the other controls.
    EXPECT_GT(window.height(), plainSize.height() + 60);
    // The picture's 552 pixels plus 25 for what surrounds it.
    EXPECT_GE(window.width(), 577);
}

TEST_F(SaverWindowTest, AHostilePackageStillOpensTheDialogAndLosesNothingFromTheStore)
{
    PackageDescription d = Demo();
    d.ConfigBanner.Data = pack::Bytes(5000, 0x41);  // not a picture
    d.Texts.WebsiteUrl = "javascript:alert(1)";
    // Three awkward captions: one of 2000 letters, one empty, and one made of ampersands, which Qt
    // would otherwise take as shortcut marks.
    d.Texts.Translations = "Screen Saver\r\nClose=" + std::string(2000, 'x') + "\r\nGeneral=\r\nSpeed=&&&&\r\n";
    const std::string saver = WriteSaver(d);
    // Stays open through the whole test while the window works on the same file, so the last
    // checks also show that its reads follow changes made elsewhere.
    RegistryStore store(m_registry);
    std::vector<std::string> rows;
    // Every seventh row, starting with row 3, is empty: 1429 of the 10,000. The others end in the
    // bytes FF and 01, which are not valid UTF-8 text and have to come back unchanged.
    for (int i = 0; i < 10000; ++i)
        rows.push_back(i % 7 == 3 ? std::string() : "/m/" + std::to_string(i) + std::string("\xff\x01", 2));
    WriteCustomPlaylist(store, "Window Test", rows);
    // Lies outside the rows just written, so the playlist must neither take it in as an entry nor
    // delete it when it is saved.
    store.WriteString(CustomPlaylistKey("Window Test"), "item10001", "/beyond the gap.mp3");

    TSSWindow window(SelectRunMode(saver, {"/c"}), saver);
    ASSERT_FALSE(TerminateRequested());
    window.CreateDialogWindows();
    CfgBox* panel = window.ConfigPanel();
    // The area stays open although its data gives no picture; only the image inside is missing.
    EXPECT_FALSE(panel->BannerPlaceHolderPanel->isHidden());
    EXPECT_TRUE(panel->imgBanner->pixmap().isNull());
    // The caption of 2000 letters must not stretch the window to its own width.
    EXPECT_LT(window.width(), 2000);
    // The long caption is cut to the limit, with one further character after it.
    EXPECT_EQ(panel->btnClose->text().size(), kLongestButtonCaption + 1);
    EXPECT_EQ(panel->GroupBox6->title(), QStringLiteral("&&&&"));
    TPlaylistWindow* editor = window.PlaylistWindow();
    // Loading and saving without an edit in between is the step that could lose or alter rows.
    editor->LoadCustomPlayList();
    editor->SaveCustomPlayList();
    window.show();
    PressKey(window, Qt::Key_Escape);
    std::vector<std::string> kept = rows;
    // Saving from the editor closes the gaps, so 8571 rows remain in their old order. A list that
    // is only read keeps its empty entries, as the show in the settings test does.
    std::erase_if(kept, [](const std::string& row) { return row.empty(); });
    EXPECT_EQ(ReadCustomPlaylist(store, "Window Test"), kept);
    EXPECT_EQ(store.ReadString(CustomPlaylistKey("Window Test"), "item10001"), std::string("/beyond the gap.mp3"));
    // The playlist lives under a key of its own, so its thousands of rows add nothing to the 20
    // settings.
    EXPECT_EQ(store.ValueNames("Software\\Lumivane\\Window Test").size(), 20u);
}

}  // namespace
}  // namespace lumivane
