#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "media/DeferredMediaPlayer.h"

namespace lumivane {
namespace {

// The platform player as the deferred one drives it: a log of the calls it gets. Files whose
// name contains "refused" do not open, as when no sound can be heard.
class LoggingPlayer final : public MediaPlayer {
public:
    explicit LoggingPlayer(std::vector<std::string>& log) : m_log(log) { m_log.push_back("made"); }
    bool Open(const std::string& file) override
    {
        m_log.push_back("open " + file.substr(file.rfind('/') + 1));
        if (file.find("refused") != std::string::npos)
            return false;
        m_file = file;
        return true;
    }
    void Play() override { m_log.push_back("play"); }
    void Close() override
    {
        m_file.clear();
        m_log.push_back("close");
    }
    const std::string& FileName() const override { return m_file; }
    void SetVolume(int volume) override { m_log.push_back("volume " + std::to_string(volume)); }
    void End() { ReportEndOfPlay(); }

private:
    std::vector<std::string>& m_log;
    std::string m_file;
};

class DeferredMediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    std::string File(const std::string& name)
    {
        const std::string path = m_folder.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path) << "sound";
        return path;
    }
    DeferredMediaPlayer::Factory Factory()
    {
        return [this] {
            auto player = std::make_unique<LoggingPlayer>(m_log);
            m_platform = player.get();
            return player;
        };
    }

    QTemporaryDir m_folder;
    std::vector<std::string> m_log;
    LoggingPlayer* m_platform = nullptr;
};

using Log = std::vector<std::string>;

// What the show does at its start: the music is opened and played while held, and plays once
// the first picture is up. Its end is reported only while the notification is on.
TEST_F(DeferredMediaPlayerTest, AHeldPlayerPlaysWhatWasAskedOnlyWhenStarted)
{
    DeferredMediaPlayer player(Factory());
    int ends = 0;
    player.EndOfPlay = [&] { ++ends; };
    player.Hold();
    player.SetVolume(300);
    const std::string melody = File("SSSND.WAV");
    ASSERT_TRUE(player.Open(melody));
    player.Play();
    player.SetNotify(true);
    EXPECT_EQ(player.FileName(), melody);
    EXPECT_FALSE(player.Made());
    EXPECT_TRUE(m_log.empty());

    player.Start();
    EXPECT_EQ(m_log, (Log{"made", "volume 300", "open SSSND.WAV", "play"}));
    EXPECT_EQ(player.FileName(), melody);
    m_platform->End();
    EXPECT_EQ(ends, 1);
    player.SetNotify(false);
    m_platform->End();
    EXPECT_EQ(ends, 1);

    // From now on the calls go straight through.
    m_log.clear();
    player.Close();
    ASSERT_TRUE(player.Open(File("next.wav")));
    player.Play();
    EXPECT_EQ(m_log, (Log{"close", "open next.wav", "play"}));
}

// Opened but not played, closed again, or nothing at all: nothing plays at the start, and a
// player is made only to warm it up.
TEST_F(DeferredMediaPlayerTest, WhatWasClosedOrNotPlayedDoesNotPlayAtTheStart)
{
    struct Case {
        const char* what;
        bool open, play, close, warmUp;
        Log expected;
    };
    const Case cases[] = {
        {"opened, not played", true, false, false, false, {"made", "open a.wav"}},
        {"played, then closed", true, true, true, false, {}},
        {"nothing", false, false, false, false, {}},
        {"nothing, warmed up", false, false, false, true, {"made"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        DeferredMediaPlayer player(Factory());
        player.Hold();
        if (c.open) {
            ASSERT_TRUE(player.Open(File("a.wav")));
        }
        if (c.play)
            player.Play();
        if (c.close)
            player.Close();
        player.Start(c.warmUp);
        EXPECT_EQ(m_log, c.expected);
        EXPECT_EQ(player.Made(), !c.expected.empty());
    }
}

// A file that cannot be read is refused at once; one the platform player refuses when it
// starts is reported as a failure, with its name still there for the logic to delete it.
TEST_F(DeferredMediaPlayerTest, FilesThatCannotPlayAreRefusedOrFailAtTheStart)
{
    DeferredMediaPlayer player(Factory());
    player.Hold();
    EXPECT_FALSE(player.Open(m_folder.filePath("missing.wav").toStdString()));
    EXPECT_FALSE(player.Open(m_folder.path().toStdString()));
    EXPECT_TRUE(player.FileName().empty());

    const std::string refused = File("refused.wav");
    ASSERT_TRUE(player.Open(refused));
    player.Play();
    std::string failedName;
    player.Failed = [&] {
        failedName = player.FileName();
        player.Close();
    };
    bool ended = false;
    player.EndOfPlay = [&] { ended = true; };
    player.SetNotify(true);
    player.Start();
    EXPECT_EQ(failedName, refused);
    EXPECT_TRUE(player.FileName().empty());
    EXPECT_FALSE(ended);
    EXPECT_EQ(m_log, (Log{"made", "open refused.wav", "close"}));
}

}  // namespace
}  // namespace lumivane
