#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "common/Random.h"
#include "media/SaverSounds.h"
#include "media/VideoItems.h"
#include "pack/PackageWriter.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// A player that plays nothing: it remembers what it was given, and the test ends or fails
// what "plays" by hand. Opening reads the file, so a test can tell which sound was given.
class FakePlayer final : public MediaPlayer {
public:
    bool Open(const std::string& file) override
    {
        Close();
        std::ifstream in(file, std::ios::binary);
        if (!in || fs::is_directory(file))
            return false;
        m_file = file;
        Contents = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    void Play() override
    {
        if (!m_file.empty()) {
            Playing = true;
            Played.push_back(Contents);
        }
    }
    void Close() override
    {
        m_file.clear();
        Playing = false;
        ++Closes;
    }
    const std::string& FileName() const override { return m_file; }
    void SetVolume(int volume) override { Volume = volume; }

    // The sound plays to its end.
    void End()
    {
        Playing = false;
        ReportEndOfPlay();
    }

    std::string Contents;
    std::vector<std::string> Played;
    bool Playing = false;
    int Closes = 0;
    int Volume = 1000;

private:
    std::string m_file;
};

pack::Bytes Text(const std::string& text) { return pack::Bytes(text.begin(), text.end()); }

class SaverSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_temp = Path("tmp/");
        setenv("LUMIVANE_TEMP_DIR", m_temp.c_str(), 1);
        RandomSeed(7);
    }
    void TearDown() override { unsetenv("LUMIVANE_TEMP_DIR"); }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    // A package whose melodies hold "melody 0", "melody 1", ... (the second one compressed)
    // and whose enter sounds hold "sound 0", "sound 1".
    void WritePackage(int melodies, pack::PackageDescription d = {})
    {
        for (int i = 0; i < melodies; ++i)
            d.Melodies.push_back(pack::ItemFromBytes(Text("melody " + std::to_string(i)), ".WAV", i == 1));
        for (int i = 0; i < 2; ++i)
            d.EnterSounds.push_back(pack::SoundFromBytes(Text("sound " + std::to_string(i)), i ? ".OGG" : ".WAV"));
        const std::string path = Path("saver.scr");
        pack::WritePackage(d, path);
        m_package = std::make_unique<PackageReader>(path);
        m_package->ReadTrailer();
        m_melodies = m_package->ReadMelodyTable();
        m_enterSounds = m_package->ReadEnterSoundTable();
    }

    void Start(const MusicSettings& settings, bool playOneRandom = false)
    {
        PreparePlaylist(m_melodies, m_custom, settings.UseCustomPlaylist, playOneRandom);
        m_sounds.SetSettings(settings);
        m_sounds.SetPackage(m_package.get(), &m_melodies, &m_custom, &m_enterSounds);
        m_sounds.StartMusic();
    }

    // Ends every melody that starts, up to `ends` times; the melodies heard, by number.
    std::vector<int> Listen(int ends)
    {
        for (int i = 0; i < ends && m_music.Playing; ++i)
            m_music.End();
        std::vector<int> heard;
        for (const std::string& played : m_music.Played)
            heard.push_back(played.back() - '0');
        return heard;
    }

    std::set<std::string> TempFiles() const
    {
        std::set<std::string> names;
        if (fs::exists(m_temp))
            for (const auto& entry : fs::directory_iterator(m_temp))
                names.insert(entry.path().filename().string());
        return names;
    }

    QTemporaryDir m_folder;
    std::string m_temp;
    std::unique_ptr<PackageReader> m_package;
    std::vector<TSaverItem> m_melodies;
    std::vector<std::string> m_custom;
    std::vector<TEnterSoundRecord> m_enterSounds;
    FakePlayer m_music;
    FakePlayer m_enter;
    SaverSounds m_sounds{m_music, m_enter};
};

TEST_F(SaverSoundsTest, SequentialOrderPlaysOnceOrWrapsWithLoop)
{
    WritePackage(3);
    Start({.Loop = false});
    EXPECT_EQ(Listen(10), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(m_music.Playing);
    EXPECT_TRUE(TempFiles().empty());

    FakePlayer music;
    SaverSounds looping(music, m_enter);
    looping.SetSettings({.Loop = true});
    looping.SetPackage(m_package.get(), &m_melodies, &m_custom, &m_enterSounds);
    looping.StartMusic();
    for (int i = 0; i < 6; ++i)
        music.End();
    ASSERT_EQ(music.Played.size(), 7u);
    for (std::size_t i = 0; i < music.Played.size(); ++i)
        EXPECT_EQ(music.Played[i], "melody " + std::to_string(i % 3));
    // Only the melody that plays has its file.
    EXPECT_EQ(TempFiles(), (std::set<std::string>{"SSSND.WAV"}));
    looping.Finish();
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(SaverSoundsTest, ShuffleWithoutLoopPlaysEachMelodyOnceWithLoopDrawsNewRounds)
{
    WritePackage(3);
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        RandomSeed(seed);
        FakePlayer music;
        SaverSounds sounds(music, m_enter);
        sounds.SetSettings({.Loop = false, .ShuffleMelody = true});
        sounds.SetPackage(m_package.get(), &m_melodies, &m_custom, &m_enterSounds);
        sounds.StartMusic();
        for (int i = 0; i < 10 && music.Playing; ++i)
            music.End();
        ASSERT_EQ(music.Played.size(), 3u);
        EXPECT_EQ(std::set<std::string>(music.Played.begin(), music.Played.end()),
                  (std::set<std::string>{"melody 0", "melody 1", "melody 2"}));
        EXPECT_TRUE(sounds.Playlist().MelodyListExhausted);
        EXPECT_EQ(sounds.CurrentMelody(), -1);
    }
    // With Loop every round of three is a permutation of its own.
    FakePlayer music;
    SaverSounds sounds(music, m_enter);
    sounds.SetSettings({.Loop = true, .ShuffleMelody = true});
    sounds.SetPackage(m_package.get(), &m_melodies, &m_custom, &m_enterSounds);
    sounds.StartMusic();
    for (int i = 0; i < 8; ++i)
        music.End();
    ASSERT_EQ(music.Played.size(), 9u);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(std::set<std::string>(music.Played.begin() + round * 3, music.Played.begin() + round * 3 + 3).size(), 3u);
}

TEST_F(SaverSoundsTest, OneRandomMelodyPlaysOnceOrRepeatsWithLoop)
{
    WritePackage(3);
    RandomSeed(11);
    const int expected = Random(3);
    RandomSeed(11);
    Start({.Loop = true}, true);
    ASSERT_EQ(m_melodies.size(), 1u);
    for (int i = 0; i < 3; ++i)
        m_music.End();
    EXPECT_EQ(m_music.Played, std::vector<std::string>(4, "melody " + std::to_string(expected)));

    // A playlist of one stays as it is; without Loop it plays once.
    WritePackage(1);
    FakePlayer music;
    SaverSounds once(music, m_enter);
    PreparePlaylist(m_melodies, m_custom, false, true);
    once.SetSettings({.Loop = false});
    once.SetPackage(m_package.get(), &m_melodies, &m_custom, &m_enterSounds);
    once.StartMusic();
    music.End();
    EXPECT_EQ(music.Played, std::vector<std::string>{"melody 0"});
    EXPECT_FALSE(music.Playing);
}

TEST_F(SaverSoundsTest, TheUsersOwnPlaylistReplacesTheMelodiesAndItsFilesAreNeverDeleted)
{
    WritePackage(3);
    for (const char* name : {"a.mp3", "b.mp3"}) {
        std::ofstream(Path(name)) << "own " << name;
        m_custom.push_back(Path(name));
    }
    Start({.Loop = true, .UseCustomPlaylist = true});
    m_music.End();
    m_music.End();
    EXPECT_EQ(m_music.Played, (std::vector<std::string>{"own a.mp3", "own b.mp3", "own a.mp3"}));
    m_sounds.Finish();
    m_sounds.DeleteCurrentMelodyFile();
    EXPECT_TRUE(fs::exists(Path("a.mp3")));
    EXPECT_TRUE(fs::exists(Path("b.mp3")));
    EXPECT_TRUE(TempFiles().empty());
}

// An entry that cannot play (missing, a folder, an empty row) starts nothing, reports no
// end, and the playlist stops there; an empty list is silence.
TEST_F(SaverSoundsTest, AnEntryThatCannotPlayStopsTheUsersPlaylist)
{
    WritePackage(0);
    std::ofstream(Path("a.mp3")) << "own a";
    fs::create_directory(Path("folder.mp3"));
    for (const std::string& bad : {Path("missing.mp3"), Path("folder.mp3"), std::string()}) {
        SCOPED_TRACE(bad);
        FakePlayer music;
        SaverSounds sounds(music, m_enter);
        std::vector<std::string> list{Path("a.mp3"), bad, Path("a.mp3")};
        sounds.SetSettings({.Loop = true, .UseCustomPlaylist = true});
        sounds.SetPackage(m_package.get(), &m_melodies, &list, &m_enterSounds);
        sounds.StartMusic();
        music.End();
        EXPECT_EQ(music.Played, std::vector<std::string>{"own a"});
        EXPECT_FALSE(music.Playing);
    }
    FakePlayer music;
    SaverSounds silent(music, m_enter);
    std::vector<std::string> empty;
    silent.SetSettings({.UseCustomPlaylist = true});
    silent.SetPackage(m_package.get(), &m_melodies, &empty, &m_enterSounds);
    silent.StartMusic();
    EXPECT_TRUE(music.Played.empty());
}

// Built-in melodies that cannot be had: nothing plays, no file is left, the show goes on.
TEST_F(SaverSoundsTest, BrokenMelodyBlocksPlayNothingAndLeaveNoFile)
{
    struct Case {
        const char* Name;
        pack::ItemSource Melody;
    };
    pack::ItemSource empty = pack::ItemFromBytes({}, ".WAV");
    pack::ItemSource corrupt = pack::ItemFromBytes(Text("melody x"), ".WAV", true);
    corrupt.Overrides["CompressedSize"] = 3;  // a zlib stream cut after its header
    pack::ItemSource beyond = pack::ItemFromBytes(Text("melody x"), ".WAV");
    beyond.Overrides["Offset"] = 1 << 30;
    pack::ItemSource badType = pack::ItemFromBytes(Text("melody x"), "/../x");
    for (const Case& c : {Case{"0 bytes", empty}, Case{"corrupt", corrupt}, Case{"beyond the file", beyond},
                          Case{"a type that names no file", badType}}) {
        SCOPED_TRACE(c.Name);
        pack::PackageDescription d;
        d.Melodies.push_back(c.Melody);
        WritePackage(0, d);
        FakePlayer music;
        SaverSounds sounds(music, m_enter);
        sounds.SetSettings({.Loop = true});
        sounds.SetPackage(m_package.get(), &m_melodies, &m_custom, &m_enterSounds);
        sounds.StartMusic();
        EXPECT_TRUE(music.Played.empty());
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(SaverSoundsTest, ANewEnterSoundCutsOffThePreviousOneAndTheMusicGoesOn)
{
    WritePackage(2);
    Start({.Loop = true});
    m_sounds.LoadEnterSound(0);
    EXPECT_TRUE(m_enter.Playing);
    EXPECT_EQ(TempFiles(), (std::set<std::string>{"SSSND.WAV", "SSSnd.WAV"}));
    const int closes = m_enter.Closes;
    m_sounds.LoadEnterSound(1);
    EXPECT_GT(m_enter.Closes, closes);
    EXPECT_EQ(m_enter.Played, (std::vector<std::string>{"sound 0", "sound 1"}));
    EXPECT_EQ(TempFiles(), (std::set<std::string>{"SSSND.WAV", "SSSnd.OGG"}));
    EXPECT_TRUE(m_music.Playing);
    EXPECT_EQ(m_music.Played.size(), 1u);
    // An index outside the table only stops the sound that played.
    m_sounds.LoadEnterSound(5);
    EXPECT_FALSE(m_enter.Playing);
    EXPECT_EQ(TempFiles(), (std::set<std::string>{"SSSND.WAV"}));
    m_sounds.Finish();
    EXPECT_FALSE(m_music.Playing);
    EXPECT_TRUE(TempFiles().empty());
}

// ---- Video items --------------------------------------------------------------------------

TEST(PlaceMediaPanelTest, EveryModePlacesTheClipAsItsPanel)
{
    struct Case {
        int Mode;
        Rect Clip;
        Rect Expected;
    };
    const Case cases[] = {
        {2, {0, 0, 320, 240}, Rect::FromSize(800, 420, 321, 241)},
        {4, {0, 0, 320, 240}, Rect::FromSize(800, 420, 321, 241)},
        {1, {0, 0, 320, 240}, {0, 0, 1920, 1080}},
        // Fitted (the clip's size plus one): 1439 x 1080 at (240, 0), a pixel more each way.
        {0, {0, 0, 320, 240}, Rect::FromSize(240, 0, 1440, 1081)},
        // Too big for mode 2: fitted like mode 0.
        {2, {0, 0, 3840, 2160}, Rect::FromSize(0, 0, 1921, 1081)},
        // Covering: 1920 x 1441 at (0, -180), a pixel more each way.
        {6, {0, 0, 320, 240}, Rect::FromSize(0, -180, 1921, 1442)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        EXPECT_EQ(PlaceMediaPanel(c.Mode, c.Clip, 1920, 1080), c.Expected);
    }
    // Mode 3: its own size plus one, anywhere inside the screen.
    RandomSeed(3);
    for (int i = 0; i < 20; ++i) {
        const Rect r = PlaceMediaPanel(3, {0, 0, 320, 240}, 1920, 1080);
        EXPECT_EQ(r.Width(), 321);
        EXPECT_EQ(r.Height(), 241);
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        EXPECT_LE(r.Right, 1920);
        EXPECT_LE(r.Bottom, 1080);
    }
}

// After a resize: a panel of a fixed place takes its place on the new screen; one at a
// random place stays where it is as far as the new screen allows.
TEST(PlaceMediaPanelTest, AfterAResizeARandomPlaceIsKeptInsideTheNewScreen)
{
    struct Case {
        int Mode;
        Size Screen;
        Rect Current;
        Rect Expected;
    };
    const Rect clip{0, 0, 320, 240};
    const Case cases[] = {
        {2, {800, 600}, Rect::FromSize(800, 420, 321, 241), Rect::FromSize(240, 180, 321, 241)},
        {0, {800, 600}, Rect::FromSize(240, 0, 1440, 1081), Rect{0, 0, 800, 601}},
        {3, {1920, 1080}, Rect::FromSize(1500, 800, 321, 241), Rect::FromSize(1500, 800, 321, 241)},
        {3, {800, 600}, Rect::FromSize(1500, 800, 321, 241), Rect::FromSize(479, 359, 321, 241)},
        {5, {800, 600}, Rect::FromSize(20, 30, 321, 241), Rect::FromSize(20, 30, 321, 241)},
        // Smaller than the clip: fitted, as near its old place as it fits.
        {3, {160, 90}, Rect::FromSize(1500, 800, 321, 241), Rect::FromSize(40, 0, 120, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Mode) + " on " + std::to_string(c.Screen.Width) + "x" +
                     std::to_string(c.Screen.Height));
        EXPECT_EQ(PlaceMediaPanelAgain(c.Mode, clip, c.Screen.Width, c.Screen.Height, c.Current), c.Expected);
    }
}

class FakePanel final : public MediaPanel {
public:
    void SetBounds(const Rect& bounds) override { Bounds = bounds; }
    void SetVisible(bool visible) override { Visible = visible; }
    Rect Bounds;
    bool Visible = false;
};

class VideoItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_videos.ItemCount = [this] { return m_items; };
        m_videos.PrimaryScreenSize = [] { return Size{1920, 1080}; };
        m_videos.ShowNextItemNow = [this] { ++m_nextItems; };
        m_videos.VideoFailed = [this] { ++m_failures; };
    }
    std::string WorkFile()
    {
        const std::string file = m_folder.filePath("SSIMG.MPG").toStdString();
        std::ofstream(file) << "clip";
        return file;
    }

    QTemporaryDir m_folder;
    FakePlayer m_player;
    FakePanel m_panel;
    VideoItems m_videos{m_player, m_panel};
    int m_items = 3;
    int m_nextItems = 0;
    int m_failures = 0;
};

TEST_F(VideoItemsTest, AClipPlaysInItsPanelToItsEndAndTheNextItemFollows)
{
    const std::string file = WorkFile();
    m_videos.MuteVideo = true;
    ASSERT_TRUE(m_videos.PlayVideoItem(1, file, 2));
    EXPECT_TRUE(m_videos.VideoPlaying());
    EXPECT_TRUE(m_player.Playing);
    EXPECT_EQ(m_player.Volume, 0);
    EXPECT_FALSE(m_panel.Visible);  // until the clip's size is known
    m_player.PictureSize({320, 240});
    EXPECT_TRUE(m_panel.Visible);
    EXPECT_EQ(m_panel.Bounds, Rect::FromSize(800, 420, 321, 241));

    m_player.End();
    EXPECT_FALSE(m_videos.VideoPlaying());
    EXPECT_FALSE(m_panel.Visible);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(m_nextItems, 1);
    EXPECT_TRUE(m_player.FileName().empty());
}

TEST_F(VideoItemsTest, TheOnlyItemLoops)
{
    m_items = 1;
    const std::string file = WorkFile();
    ASSERT_TRUE(m_videos.PlayVideoItem(0, file, 2));
    EXPECT_EQ(m_player.Volume, 1000);
    for (int i = 0; i < 3; ++i)
        m_player.End();
    EXPECT_EQ(m_player.Played.size(), 4u);
    EXPECT_TRUE(m_videos.VideoPlaying());
    EXPECT_TRUE(m_player.Notify());
    EXPECT_EQ(m_nextItems, 0);
    m_videos.Finish();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(m_videos.VideoPlaying());
}

// The screen takes another size while a clip plays (a host resized the saver's window): the
// panel takes its place on the new size and the clip plays on.
TEST_F(VideoItemsTest, APlayingClipsPanelFollowsTheScreensSize)
{
    Size screen{1920, 1080};
    m_videos.PrimaryScreenSize = [&screen] { return screen; };
    ASSERT_TRUE(m_videos.PlayVideoItem(1, WorkFile(), 2));
    // Before the clip's size is known there is nothing to move; it is then placed on the
    // screen as it is by then.
    screen = {800, 600};
    m_videos.FollowScreenSize();
    EXPECT_FALSE(m_panel.Visible);
    m_player.PictureSize({320, 240});
    EXPECT_EQ(m_panel.Bounds, Rect::FromSize(240, 180, 321, 241));

    screen = {400, 300};
    m_videos.FollowScreenSize();
    EXPECT_EQ(m_panel.Bounds, Rect::FromSize(40, 30, 321, 241));
    EXPECT_TRUE(m_panel.Visible);
    EXPECT_TRUE(m_player.Playing);
    EXPECT_TRUE(m_videos.VideoPlaying());

    // Once the clip has ended the hidden panel stays as it was.
    m_player.End();
    screen = {1920, 1080};
    m_videos.FollowScreenSize();
    EXPECT_EQ(m_panel.Bounds, Rect::FromSize(40, 30, 321, 241));
}

// A clip that cannot play, or whose picture is beyond what is decoded, is given up: its
// file goes, the panel stays hidden and the show is told.
TEST_F(VideoItemsTest, ClipsThatCannotPlayAreGivenUp)
{
    std::string file = WorkFile();
    ASSERT_TRUE(m_videos.PlayVideoItem(0, file, 2));
    m_player.PictureSize({16000, 16000});
    EXPECT_FALSE(m_videos.VideoPlaying());
    EXPECT_FALSE(m_panel.Visible);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(m_failures, 1);

    file = WorkFile();
    ASSERT_TRUE(m_videos.PlayVideoItem(0, file, 2));
    m_player.Failed();
    EXPECT_FALSE(m_videos.VideoPlaying());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(m_failures, 2);
    EXPECT_EQ(m_nextItems, 0);

    fs::create_directory(m_folder.filePath("folder.mpg").toStdString());
    EXPECT_FALSE(m_videos.PlayVideoItem(0, m_folder.filePath("folder.mpg").toStdString(), 2));
    EXPECT_FALSE(m_videos.VideoPlaying());
}

}  // namespace
}  // namespace lumivane
