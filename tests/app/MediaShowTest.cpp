#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QTemporaryDir>
#include <filesystem>
#include <set>

#include "SoundSink.h"
#include "app/ModeFlags.h"
#include "app/RunMode.h"
#include "app/SaverWindow.h"
#include "pack/PackageWriter.h"
#include "platform/MediaBackendWarmUp.h"
#include "platform/Monitors.h"
#include "platform/QtMediaPlayer.h"
#include "platform/QtUiDispatcher.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using test::SoundSink;

// Full-screen runs with music, enter sounds and video items, through the real players and
// the sound server the test script starts. The application object comes from the program's
// other tests (SaverWindowTest.cpp).
class MediaShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_temp = Path("tmp/");
        setenv("LUMIVANE_REGISTRY", Path("user.reg").c_str(), 1);
        setenv("LUMIVANE_TEMP_DIR", m_temp.c_str(), 1);
        ResetRunState();
        SetMonitorListProvider([] { return std::vector<Rect>{Rect::FromSize(0, 0, 1920, 1080)}; });
        // Transitions run on their worker thread and hand over to this one, as in the program.
        InstallUiDispatcher(&m_dispatcher);
    }
    void TearDown() override
    {
        InstallUiDispatcher(nullptr);
        SetMonitorListProvider({});
        ResetRunState();
    }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    static pack::PackageDescription Saver()
    {
        pack::PackageDescription d;
        d.Texts.SaverName = "Media Test";
        d.Trailer.Seconds = 30;
        d.Trailer.ExitKeyboard = 1;
        d.Trailer.ExitESC = 1;
        return d;
    }
    static pack::ItemSource Picture(std::uint32_t color)
    {
        return pack::ItemFromBytes(pack::MakePicture(40, 30, color), ".PNG");
    }

    std::string Write(const pack::PackageDescription& d)
    {
        const std::string path = Path("saver.scr");
        pack::WritePackage(d, path);
        return path;
    }

    std::set<std::string> TempFiles() const
    {
        std::set<std::string> names;
        if (fs::exists(m_temp))
            for (const auto& entry : fs::directory_iterator(m_temp))
                names.insert(entry.path().filename().string());
        return names;
    }

    static void PressKey(QWidget& window, int key)
    {
        window.winId();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &press);
        QCoreApplication::processEvents();
    }

    static MediaPanelWidget* Panel(QWidget& window) { return window.findChild<MediaPanelWidget*>(); }

    QTemporaryDir m_folder;
    std::string m_temp;
    QtUiDispatcher m_dispatcher;
};

TEST_F(MediaShowTest, MusicAndEnterSoundsAreHeardUntilTheSaverEndsAndLeaveNoFile)
{
    if (const auto reason = test::SoundSinkUnavailable())
        GTEST_SKIP() << *reason;
    pack::PackageDescription d = Saver();
    for (const double frequency : {440.0, 550.0, 660.0})
        d.Melodies.push_back(pack::ItemFromBytes(test::SineWav(800, frequency), ".WAV", true));
    d.EnterSounds.push_back(pack::SoundFromBytes(test::SineWav(300, 880), ".WAV"));
    d.Items.push_back(Picture(0xFFFF0000));
    d.Items.back().Fields.EnterSoundIndex = 0;
    const std::string saver = Write(d);

    SoundSink sink;
    {
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        ASSERT_FALSE(TerminateRequested());
        window.show();
        EXPECT_TRUE(sink.WaitForSound(10000)) << "no music reached the sound server";
        EXPECT_EQ(TempFiles(), (std::set<std::string>{"SSSND.WAV", "SSSnd.WAV"}));
        // The three melodies and then the first again: the music goes on past each end.
        test::Spin(3000);
        EXPECT_GT(sink.PeakDuring(1000), SoundSink::kAudible);
        PressKey(window, Qt::Key_A);
        EXPECT_FALSE(window.isVisible());
        test::Spin(300);
        EXPECT_LT(sink.PeakDuring(1500), SoundSink::kAudible) << "sound went on after the saver ended";
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(MediaShowTest, MuteSilencesTheMusicAndTheEnterSounds)
{
    if (const auto reason = test::SoundSinkUnavailable())
        GTEST_SKIP() << *reason;
    pack::PackageDescription d = Saver();
    d.Trailer.Mute = 1;
    d.Melodies.push_back(pack::ItemFromBytes(test::SineWav(2000), ".WAV"));
    d.EnterSounds.push_back(pack::SoundFromBytes(test::SineWav(2000, 880), ".WAV"));
    d.Items.push_back(Picture(0xFFFF0000));
    d.Items.back().Fields.EnterSoundIndex = 0;
    const std::string saver = Write(d);

    SoundSink sink;
    TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
    window.show();
    EXPECT_LT(sink.PeakDuring(2500), SoundSink::kAudible);
    EXPECT_TRUE(TempFiles().empty());
    PressKey(window, Qt::Key_A);
}

// The video panel and its player are made only for a show that has videos: made after the
// first picture is on the screen, before the first video is due; a show of pictures never
// loads the media libraries for them.
TEST_F(MediaShowTest, TheVideoPanelIsMadeAfterTheFirstPictureOnlyWhenTheShowHasVideos)
{
    const std::string clip = Path("clip.avi");
    if (!test::MakeClip(clip, 160, 120, 1.0, false))
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "a video third" : "pictures only");
        ResetRunState();
        pack::PackageDescription d = Saver();
        d.Trailer.IntroItem = 1;
        d.Items.push_back(Picture(0xFFFF0000));
        d.Items.push_back(Picture(0xFF00FF00));
        if (video)
            d.Items.push_back(pack::ItemFromFile(clip));
        const std::string saver = Write(d);

        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        EXPECT_EQ(Panel(window), nullptr) << "made before the first picture";
        window.show();
        test::Spin(1000);
        if (video) {
            ASSERT_NE(Panel(window), nullptr);
            EXPECT_FALSE(Panel(window)->isVisible());
        } else {
            EXPECT_EQ(Panel(window), nullptr);
        }
        PressKey(window, Qt::Key_Escape);
    }
}

// The media libraries are loaded ahead, while the first picture is painted, only for a show
// that will make a media player: a show of pictures, or one whose sounds are all muted,
// never loads them.
TEST_F(MediaShowTest, MediaLibrariesAreLoadedAheadOnlyForAShowThatPlaysSomething)
{
    struct Case {
        const char* name;
        bool music, enterSound, video, mute;
        bool loaded;
    };
    const Case cases[] = {
        {"pictures only", false, false, false, false, false},
        {"muted music and enter sound", true, true, false, true, false},
        {"music", true, false, false, false, true},
        {"an enter sound only", false, true, false, false, true},
        {"a video in a muted show", false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRunState();
        pack::PackageDescription d = Saver();
        d.Trailer.IntroItem = 1;
        d.Trailer.Mute = c.mute ? 1 : 0;
        d.Items.push_back(Picture(0xFFFF0000));
        if (c.music)
            d.Melodies.push_back(pack::ItemFromBytes(test::SineWav(500), ".WAV"));
        if (c.enterSound) {
            d.EnterSounds.push_back(pack::SoundFromBytes(test::SineWav(300, 880), ".WAV"));
            d.Items.back().Fields.EnterSoundIndex = 0;
        }
        if (c.video)
            d.Items.push_back(pack::ItemFromBytes(pack::Bytes(5000, 0x42), ".AVI"));
        const std::string saver = Write(d);

        const int before = MediaBackendWarmUp::StartCount();
        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        ASSERT_FALSE(TerminateRequested());
        EXPECT_EQ(MediaBackendWarmUp::StartCount() - before, c.loaded ? 1 : 0);
        window.show();
        test::Spin(200);
        PressKey(window, Qt::Key_Escape);
        EXPECT_EQ(MediaBackendWarmUp::StartCount() - before, c.loaded ? 1 : 0);
    }
}

// The only item is a video: it plays in its panel (mode 2, 320 x 240 on 1920 x 1080: 321 x
// 241 at (800, 420)) and loops; a key ends it and nothing plays on.
TEST_F(MediaShowTest, ASingleVideoItemLoopsInItsPanelUntilAKeyEndsTheSaver)
{
    const std::string clip = Path("clip.mpg");
    if (!test::MakeClip(clip, 320, 240, 1.0))
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    pack::PackageDescription d = Saver();
    d.Items.push_back(pack::ItemFromFile(clip));
    d.Items.back().Fields.SizeMode = 2;
    const std::string saver = Write(d);
    const bool sound = !test::SoundSinkUnavailable();

    std::optional<SoundSink> sink;
    if (sound)
        sink.emplace();
    TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
    window.show();
    MediaPanelWidget* panel = Panel(window);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::SpinUntil([panel] { return panel->isVisible(); }, 10000));
    EXPECT_EQ(panel->geometry(), QRect(800, 420, 321, 241));
    EXPECT_EQ(TempFiles(), std::set<std::string>{"SSIMG.MPG"});
    // Well past the clip's end it still plays, with its sound (MuteVideo is off).
    test::Spin(2500);
    EXPECT_TRUE(panel->isVisible());
    if (sound) {
        EXPECT_TRUE(sink->WaitForSound(5000)) << "the video's sound was not heard";
    }

    PressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(TempFiles().empty());
    if (sound) {
        test::Spin(300);
        EXPECT_LT(sink->PeakDuring(1500), SoundSink::kAudible);
    }
}

// Among other items a video plays to its end and the next item follows; a video that cannot
// be decoded is skipped the same way. Neither leaves its work file.
TEST_F(MediaShowTest, VideosAmongPicturesPlayToTheirEndOrAreSkipped)
{
    const std::string clip = Path("clip.avi");
    if (!test::MakeClip(clip, 160, 120, 1.0, false))
        GTEST_SKIP() << "ffmpeg cannot make the test clip";
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken" : "playable");
        ResetRunState();
        pack::PackageDescription d = Saver();
        d.Trailer.Seconds = 1;
        d.Trailer.IntroItem = 1;
        d.Trailer.MuteVideo = 1;
        if (broken)
            d.Items.push_back(pack::ItemFromBytes(pack::Bytes(5000, 0x42), ".AVI"));
        else
            d.Items.push_back(pack::ItemFromFile(clip));
        d.Items.push_back(Picture(0xFF00FF00));
        const std::string saver = Write(d);

        TSSWindow window(SelectRunMode(saver, {"/s"}), saver);
        window.show();
        MediaPanelWidget* panel = Panel(window);
        ASSERT_NE(panel, nullptr);
        if (!broken) {
            EXPECT_TRUE(test::SpinUntil([panel] { return panel->isVisible(); }, 10000));
        }
        // The picture comes after the clip's end (or at once after a broken one).
        EXPECT_TRUE(test::SpinUntil([&] { return TempFiles().empty() && !panel->isVisible(); }, 15000));
        test::Spin(300);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(TempFiles().empty());
        // During a transition the window closes once the transition has stopped.
        PressKey(window, Qt::Key_Escape);
        EXPECT_TRUE(test::SpinUntil([&] { return !window.isVisible(); }, 5000));
    }
}

}  // namespace
}  // namespace lumivane
