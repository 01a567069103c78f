#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "SoundSink.h"
#include "app/ModeFlags.h"
#include "app/RunMode.h"
#include "app/SaverWindow.h"
#include "pack/PackageWriter.h"
#include "platform/Monitors.h"
#include "platform/QtMediaPlayer.h"
#include "platform/QtUiDispatcher.h"

namespace lumivane {
namespace {

// A windowed run (what `lumivane-pack run` starts) whose window the author resizes: what is
// on screen takes the new size at once, as if the item had started at it. The application
// object comes from the program's other tests (SaverWindowTest.cpp).
class WindowResizeTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kBackground = 0xFF404040;
    static constexpr std::uint32_t kPicture = 0xFFFF0000;
    static constexpr std::uint32_t kLogo = 0xFFFFFF00;
    static constexpr std::uint32_t kClock = 0xFF0000FF;
    static constexpr std::uint32_t kCalendar = 0xFF00FF00;

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        setenv("LUMIVANE_REGISTRY", Path("user.reg").c_str(), 1);
        setenv("LUMIVANE_TEMP_DIR", Path("tmp/").c_str(), 1);
        ResetRunState();
        InstallUiDispatcher(&m_dispatcher);
    }
    void TearDown() override
    {
        InstallUiDispatcher(nullptr);
        SetMonitorListProvider({});
        SetDesktopPictureProvider({});
        ResetRunState();
    }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    // A plain grey background with a 30 x 20 logo in its bottom-left corner; the items follow.
    static pack::PackageDescription Saver()
    {
        pack::PackageDescription d;
        d.Texts.SaverName = "Resize Test";
        d.Trailer.Seconds = 60;
        d.Trailer.BackgroundColor = 0x404040;
        d.Trailer.BackgroundColor2 = 0x404040;
        d.Trailer.LogoType = ".PNG";
        d.Trailer.LogoPosition = 3;
        d.Trailer.LogoOffsetX = 0;
        d.Trailer.LogoOffsetY = 0;
        d.Logo = pack::BlockSource(pack::MakePicture(30, 20, kLogo), true);
        return d;
    }

    std::string Write(const pack::PackageDescription& d)
    {
        const std::string path = Path("saver.scr");
        pack::WritePackage(d, path);
        return path;
    }

    // Resizes the window and lets the show work until what it shows passes the check.
    template <typename Check>
    static bool ResizeTo(TSSWindow& window, int width, int height, Check shown)
    {
        window.resize(width, height);
        return test::SpinUntil(shown, 10000);
    }

    // What the window shows, as its paint handler paints it.
    static QImage Shown(TSSWindow& window) { return window.grab().toImage(); }

    static std::uint32_t At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

    QTemporaryDir m_folder;
    QtUiDispatcher m_dispatcher;
};

// A still picture with the clock in the bottom-right corner and the calendar in the top-right
// one: right after the resize the picture, the logo, the clock and the calendar are all at
// their places on the new size.
TEST_F(WindowResizeTest, APictureIsComposedAgainWithEveryOverlayAtItsNewPlace)
{
    pack::PackageDescription d = Saver();
    d.Trailer.Stretch = 2;  // its own size, centred
    d.Items.push_back(pack::ItemFromBytes(pack::MakePicture(64, 48, kPicture), ".PNG"));
    d.Named.push_back(pack::NamedBytes("o:clock:face", pack::MakePicture(40, 40, kClock)));
    d.Named.push_back(pack::NamedInteger("o:clock:position", 5));
    d.Named.push_back(pack::NamedBytes("o:cld:bg", pack::MakePicture(50, 40, kCalendar)));
    d.Named.push_back(pack::NamedInteger("o:cld:aspect", 100000000));
    d.Named.push_back(pack::NamedInteger("o:cld:position", 2));
    const std::string saver = Write(d);

    TSSWindow window(SelectRunMode(saver, {"--windowed", "640x480"}), saver);
    ASSERT_FALSE(TerminateRequested());
    window.show();
    ASSERT_TRUE(test::SpinUntil([&] { return At(Shown(window), 320, 240) == kPicture; }, 10000));

    struct Case {
        int Width;
        int Height;
    };
    for (const Case c : {Case{400, 300}, Case{700, 500}}) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        const int w = c.Width;
        const int h = c.Height;
        // Each overlay just inside its corner and, just beyond its size, the background: the
        // old frame stretched over the window until the show takes the size matches neither.
        const struct {
            int X, Y;
            std::uint32_t Color;
        } expected[] = {
            {w / 2, h / 2, kPicture},     {w / 2 - 33, h / 2, kBackground}, {2, h - 2, kLogo},
            {2, h - 22, kBackground},     {w - 38, h - 2, kClock},         {w - 42, h - 2, kBackground},
            {w - 48, 2, kCalendar},       {w - 52, 2, kBackground},
        };
        const auto matches = [&](const QImage& image) {
            return image.size() == QSize(w, h) && std::all_of(std::begin(expected), std::end(expected), [&](const auto& e) {
                       return At(image, e.X, e.Y) == e.Color;
                   });
        };
        EXPECT_TRUE(ResizeTo(window, w, h, [&] { return matches(Shown(window)); }));
        const QImage shown = Shown(window);
        ASSERT_EQ(shown.size(), QSize(w, h));
        for (const auto& e : expected)
            EXPECT_EQ(At(shown, e.X, e.Y), e.Color) << "at " << e.X << "," << e.Y;
    }
    window.close();
}

// A video plays on in its panel, which takes the place its size mode gives it on the new
// size (here its own size plus a pixel, centred); the screen under it shows the background
// with the logo at its new place.
TEST_F(WindowResizeTest, APlayingVideosPanelTakesItsPlaceOnTheNewSize)
{
    const std::string clip = Path("clip.mpg");
    if (!test::MakeClip(clip, 160, 120, 1.0, false))
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    pack::PackageDescription d = Saver();
    d.Trailer.MuteVideo = 1;
    d.Items.push_back(pack::ItemFromFile(clip));
    d.Items.back().Fields.SizeMode = 2;
    const std::string saver = Write(d);

    TSSWindow window(SelectRunMode(saver, {"--windowed", "640x480"}), saver);
    ASSERT_FALSE(TerminateRequested());
    window.show();
    MediaPanelWidget* panel = window.findChild<MediaPanelWidget*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::SpinUntil([panel] { return panel->isVisible(); }, 10000));
    EXPECT_EQ(panel->geometry(), QRect(240, 180, 161, 121));

    EXPECT_TRUE(ResizeTo(window, 400, 300, [&] { return panel->geometry() == QRect(120, 90, 161, 121); }))
        << panel->geometry().x() << "," << panel->geometry().y();
    const QImage shown = Shown(window);
    EXPECT_EQ(At(shown, 2, 298), kLogo);
    EXPECT_EQ(At(shown, 2, 278), kBackground);
    // The only item loops: well past the clip's end it still plays in its new place.
    test::Spin(1500);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(120, 90, 161, 121));
    window.close();
}

}  // namespace
}  // namespace lumivane
