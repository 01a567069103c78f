/*
 * Plays generated sound and video files through QtMediaPlayer and checks both what it reports and
 * what reaches the sound server. A test wires the player's callbacks into the fixture's counters
 * with Watch, opens a file from a temporary folder, starts it, then spins until a counter moves or
 * a time limit passes. Peaks read from SoundSink tell sound from silence. Where the sound sink,
 * the audio output or the clip maker is not available, the checks that need it are left out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QVideoWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "SoundSink.h"
#include "platform/QtMediaPlayer.h"

namespace lumivane {
namespace {

using test::SoundSink;
using test::SpinUntil;

// One application object for the players of this program, gone before the program ends.
class MediaApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // An application that already exists is used as it is; m_application then stays null and
        // TearDown destroys nothing.
        if (QApplication::instance())
            return;
        // The final 0 keeps a platform already chosen in the environment, so offscreen applies
        // only when none is set.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication holds on to argc and argv for its whole life, so they are static and
        // outlive this method.
        static int argc = 1;
        static char name[] = "lumivane-tests-platform";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of it and deletes it.
const auto* const g_application = ::testing::AddGlobalTestEnvironment(new MediaApplication);

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
    }
    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    // Wires the reports of player into counters.
    void Watch(QtMediaPlayer& player)
    {
        // The callbacks capture the fixture, so all players watched in one test add to the same
        // counters. The players are locals of the test body and go before the fixture does.
        player.Ended = [this] { ++m_ended; };
        player.Failed = [this] { ++m_failed; };
        player.PictureSize = [this](int width, int height) { m_picture = {width, height}; };
    }

    QTemporaryDir m_folder;
    int m_ended = 0;
    int m_failed = 0;
    // Empty until a size is reported, which keeps "no report" apart from any reported size.
    std::optional<std::pair<int, int>> m_picture;
};

TEST_F(MediaPlayerTest, ASoundIsHeardUntilItsEndAndNotAtVolumeZero)
{
    if (const auto reason = test::SoundSinkUnavailable())
        GTEST_SKIP() << *reason;
    const std::string file = Path("tone.wav");
    test::WriteBytes(file, test::SineWav(1500));
    SoundSink sink;
    QtMediaPlayer player;
    Watch(player);
    ASSERT_TRUE(player.Open(file));
    EXPECT_EQ(player.FileName(), file);
    player.Play();
    EXPECT_TRUE(sink.WaitForSound(10000)) << "nothing reached the sound server";
    EXPECT_TRUE(SpinUntil([this] { return m_ended > 0; }, 20000));
    EXPECT_EQ(m_failed, 0);
    // What the server still held when the player ended has drained after a moment.
    test::Spin(1000);
    EXPECT_LT(sink.PeakDuring(500), SoundSink::kAudible) << "the sound went on after its end";

    // The same sound again at volume 0: it plays to its end, and nothing is heard.
    player.SetVolume(0);
    ASSERT_TRUE(player.Open(file));
    player.Play();
    int peak = 0;
    // m_ended still holds 1 from the first playing, so the second end is the one that makes it 2.
    // The peak is taken on every turn and the highest kept, so even a brief sound would show.
    EXPECT_TRUE(SpinUntil([&] {
        peak = std::max(peak, sink.TakePeak());
        return m_ended > 1;
    }, 20000));
    EXPECT_LT(peak, SoundSink::kAudible);
}

TEST_F(MediaPlayerTest, AClosedPlayerFallsSilentAndReportsNothingMore)
{
    if (const auto reason = test::SoundSinkUnavailable())
        GTEST_SKIP() << *reason;
    const std::string file = Path("long.wav");
    test::WriteBytes(file, test::SineWav(4000));
    SoundSink sink;
    QtMediaPlayer player;
    Watch(player);
    ASSERT_TRUE(player.Open(file));
    player.Play();
    ASSERT_TRUE(sink.WaitForSound(10000));
    player.Close();
    EXPECT_TRUE(player.FileName().empty());
    // Sound already handed to the server may still be heard just after Close, so it gets a moment
    // to drain before the measuring starts.
    test::Spin(300);
    // Listening for 4500 outlasts the 4000 the tone was made with, so an end report that survived
    // Close would arrive before the counters are checked.
    EXPECT_LT(sink.PeakDuring(4500), SoundSink::kAudible);
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(m_failed, 0);
}

// A file closed while it is still being opened is dropped with its player (stopping it would
// wait for a first frame); the next file plays in full, at the volume set before, and the
// dropped file reports nothing.
TEST_F(MediaPlayerTest, AFileClosedWhileLoadingLeavesThePlayerReadyForTheNext)
{
    QVideoWidget video;
    video.resize(320, 240);
    video.show();
    const std::string clip = Path("clip.mp4");
    if (!test::MakeClip(clip, 320, 240, 1.0))
        GTEST_SKIP() << "ffmpeg cannot make the test clips";
    QtMediaPlayer player(&video);
    Watch(player);
    // The test runs no event loop between Open and Close, and the second round repeats the drop on
    // a player that has already dropped one file.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(player.Open(clip));
        player.Play();
        player.Close();
    }
    test::Spin(300);
    EXPECT_EQ(m_ended + m_failed, 0);
    EXPECT_FALSE(m_picture.has_value());
    ASSERT_TRUE(player.Open(clip));
    player.Play();
    // Waiting for either report lets a failure stop the wait at once instead of using up the
    // limit.
    EXPECT_TRUE(SpinUntil([this] { return m_ended > 0 || m_failed > 0; }, 20000));
    EXPECT_EQ(m_failed, 0);
    EXPECT_EQ(m_ended, 1);
    ASSERT_TRUE(m_picture.has_value());
    EXPECT_EQ(*m_picture, std::make_pair(320, 240));

    // Returns instead of skipping, because the video half has already been checked and its result
    // should stand.
    if (test::SoundSinkUnavailable())
        return;
    const std::string tone = Path("tone.wav");
    test::WriteBytes(tone, test::SineWav(1500));
    SoundSink sink;
    QtMediaPlayer sound;
    Watch(sound);
    // The new player shares the counters with the video player, whose end is already counted;
    // without the reset the wait below would finish at once.
    m_ended = 0;
    // Set once, before the first Open, so the silence checked at the end shows that the volume
    // carries over to the second opening.
    sound.SetVolume(0);
    ASSERT_TRUE(sound.Open(tone));
    sound.Play();
    sound.Close();
    ASSERT_TRUE(sound.Open(tone));
    sound.Play();
    int peak = 0;
    EXPECT_TRUE(SpinUntil([&] {
        peak = std::max(peak, sink.TakePeak());
        return m_ended > 0;
    }, 20000));
    EXPECT_LT(peak, SoundSink::kAudible) << "the volume was lost with the dropped player";
}

TEST_F(MediaPlayerTest, FilesThatCannotPlayAreRefusedOrFailWithoutAnEnd)
{
    // Not there, a folder: refused at once.
    QtMediaPlayer player;
    Watch(player);
    EXPECT_FALSE(player.Open(Path("missing.wav")));
    EXPECT_TRUE(player.FileName().empty());
    std::filesystem::create_directory(Path("folder.wav"));
    EXPECT_FALSE(player.Open(Path("folder.wav")));

    if (!QtMediaPlayer::AudioOutputAvailable())
        GTEST_SKIP() << "no audio output: sound files are refused before their content is looked at";
    // Empty, truncated, not a sound at all: they open, then fail, and never end.
    std::vector<std::uint8_t> headerOnly = test::SineWav(1000);
    // Thirty bytes end inside the usual 44-byte WAV header, so no samples are left.
    headerOnly.resize(30);
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    const Case cases[] = {
        {"empty.wav", {}},
        {"header-only.wav", headerOnly},
        {"text.mp3", std::vector<std::uint8_t>(2000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_failed = m_ended = 0;
        test::WriteBytes(Path(c.Name), c.Bytes);
        // A refusal by Open is accepted too; only a file that did open has to report a failure.
        if (player.Open(Path(c.Name))) {
            player.Play();
            EXPECT_TRUE(SpinUntil([this] { return m_failed > 0; }, 15000));
        }
        // Leaves time for a late end report, which would make the next check fail.
        test::Spin(200);
        EXPECT_EQ(m_ended, 0);
    }
}

// Every type of video item plays through the platform's decoders: its size is reported,
// then its end.
TEST_F(MediaPlayerTest, EveryVideoTypeReportsItsSizeAndEnds)
{
    QVideoWidget video;
    video.resize(320, 240);
    video.show();
    QtMediaPlayer player(&video);
    Watch(player);
    // One player takes all the types in turn, so each clip after the first also tests reopening
    // after an end.
    for (const char* type : {"asf", "wmv", "avi", "mpeg", "mpg", "mp4", "m4v", "webm", "mkv"}) {
        SCOPED_TRACE(type);
        const std::string file = Path(std::string("clip.") + type);
        if (!test::MakeClip(file, 320, 240, 1.0))
            GTEST_SKIP() << "ffmpeg cannot make the test clips";
        m_ended = m_failed = 0;
        // Every clip has the same size, so a value kept from the previous one would satisfy the
        // check below without any new report.
        m_picture.reset();
        ASSERT_TRUE(player.Open(file));
        player.Play();
        EXPECT_TRUE(SpinUntil([this] { return m_ended > 0 || m_failed > 0; }, 20000));
        EXPECT_EQ(m_failed, 0);
        EXPECT_EQ(m_ended, 1);
        ASSERT_TRUE(m_picture.has_value());
        EXPECT_EQ(*m_picture, std::make_pair(320, 240));
    }
}

}  // namespace
}  // namespace lumivane
