#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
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
#include "app/SaverWindow.h"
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
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LUMIVANE_NONINTERACTIVE", "1", 1);
        static int argc = 1;
        static char name[] = "lumivane-tests-app";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_application; }

private:
    QApplication* m_application = nullptr;
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class SaverWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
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

    static PackageDescription Demo()
    {
        PackageDescription d;
        d.Texts.SaverName = "Window Test";
        d.Texts.Effects = "\x05\x06";
        d.Trailer.Seconds = 7;
        d.Trailer.ExitKeyboard = 1;
        d.Trailer.ExitESC = 1;
        d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(40, 30, 0xFFFF0000), ".PNG"));
        d.PreviewImage.Data = pack::MakePicture(100, 50, 0xFF00FF00, "BMP");
        return d;
    }

    static void PressKey(QWidget& window, int key)
    {
        window.winId();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &release);
        QCoreApplication::processEvents();
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    QTemporaryDir m_folder;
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
    RegistryStore store(m_registry);
    const auto names = store.ValueNames("Software\\Lumivane\\Window Test");
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(store.ReadInteger("Software\\Lumivane\\Window Test", "Seconds"), 7);
    EXPECT_EQ(store.ReadString("Software\\Lumivane\\Window Test", "Effect"), std::string("\x05\x06"));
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
    EXPECT_FALSE(std::filesystem::exists(m_registry));
}

TEST_F(SaverWindowTest, EveryScreenCoversItsMonitorAboveEverything)
{
    const std::vector<Rect> monitors = {Rect::FromSize(0, 0, 64, 48), Rect::FromSize(64, 0, 64, 48),
                                        Rect::FromSize(-40, 10, 40, 30)};
    SetMonitorListProvider([monitors] { return monitors; });
    const std::string saver = WriteSaver(Demo());
    {
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        ASSERT_FALSE(TerminateRequested());
        window.show();
        std::vector<QWidget*> screens = {&window};
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != &window && widget->isVisible())
                screens.push_back(widget);
        ASSERT_EQ(screens.size(), monitors.size());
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

TEST_F(SaverWindowTest, UnreadablePackagesEndEveryReadingRun)
{
    const std::string bare = Path("bare.scr");
    std::ofstream(bare) << std::string(4096, 'x');
    PackageDescription damaged = Demo();
    damaged.TrailerOverrides["ItemCount"] = 0x7FFFFFFF;
    const std::string hostile = WriteSaver(damaged, "hostile.scr");
    PackageDescription mismatch = Demo();
    const std::string typed = WriteSaver(mismatch, "typed.scr");
    RegistryStore(m_registry).WriteString("Software\\Lumivane\\Window Test", "Seconds", "ten");

    for (const std::string& file : {bare, hostile, Path("missing.scr")}) {
        for (const char* mode : {"/s", "/c"}) {
            ResetRunState();
            TSSWindow window(SelectRunMode(file, {mode}), file);
            EXPECT_TRUE(TerminateRequested()) << file << " " << mode;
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
    EXPECT_EQ(ApplicationTitle(), "Screen Saver");
    for (const std::string& part : {m_registry, std::string("[HKEY_CURRENT_USER\\Software\\Lumivane\\Window Test]"),
             std::string("\"Seconds\"=\"ten\""), std::string("The screen saver can not run")})
        EXPECT_NE(told.find(part), std::string::npos) << part << " is not in:\n" << told;
}

TEST_F(SaverWindowTest, ASettingsRunThatCannotSaveTellsTheUserAndFails)
{
    const std::string saver = WriteSaver(Demo());
    RegistryStore(m_registry).WriteInteger("Software\\Lumivane\\Window Test", "Seconds", 99);
    const std::string before = ReadFile(m_registry);
    ASSERT_EQ(::chmod(m_registry.c_str(), 0444), 0);

    TSSWindow window(SelectRunMode(saver, {"/c"}), saver);
    ASSERT_FALSE(TerminateRequested());
    window.show();
    ::testing::internal::CaptureStderr();
    QTimer::singleShot(0, &window, [&window] { PressKey(window, Qt::Key_Escape); });
    const int status = QApplication::exec();
    const std::string told = ::testing::internal::GetCapturedStderr();
    QGuiApplication::setQuitOnLastWindowClosed(true);

    EXPECT_NE(status, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(told.find("Window Test: The settings could not be saved in " + m_registry), std::string::npos) << told;
    EXPECT_NE(told.find("read-only"), std::string::npos) << told;
    EXPECT_EQ(ReadFile(m_registry), before);
}

TEST_F(SaverWindowTest, TheSmallestPackageRunsFullScreenAndEscStillEndsIt)
{
    PackageDescription empty;
    empty.Trailer.ExitMouseMove = empty.Trailer.ExitMouseButton = empty.Trailer.ExitKeyboard = 0;
    empty.Trailer.ExitESC = 0;
    const std::string saver = WriteSaver(empty);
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
        EXPECT_TRUE(Modes().PresentationMode);
        EXPECT_TRUE(TerminateRequested());
    }
    ResetRunState();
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
    EXPECT_EQ(window.size(), QSize(152, 112));
    const auto* picture = window.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->isHidden());
    EXPECT_FALSE(std::filesystem::exists(Path("tmp/SSIMG.BMP")));
    // Keys over the preview change nothing.
    window.show();
    PressKey(window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace lumivane
