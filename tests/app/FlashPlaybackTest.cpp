/*
 * Checks how FlashPlayback places, times and ends a Flash item, using a fake player and a real but
 * unshown window. Make passes in a factory and a set of hooks; the factory hands the new player to
 * the playback and keeps a plain pointer to it, through which a test can stop the movie or send
 * script commands. The hooks write to counters in the fixture. Tests call the timer's handler
 * themselves, so no result depends on waiting for the clock.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include "app/FlashPlayback.h"
#include "swf/SwfHeader.h"
#include "swfgen/SwfWriter.h"

namespace lumivane {
namespace {

QApplication& App()
{
    // QApplication keeps references to argc and argv for its whole life, so they are static. If
    // another test has already made the application, that one is returned, since a process may
    // hold just one.
    static int argc = 1;
    static char name[] = "flash-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app ? *app : *static_cast<QApplication*>(QCoreApplication::instance());
}

// A player that plays until the test says the movie stopped.
struct FakePlayer final : FlashPlayer {
    int Loads = 0;
    bool Playing = false;
    // Starts on, so a test for muting can see that it was switched off.
    bool SoundOn = true;
    Rect Bounds;
    void LoadMovie(std::vector<std::uint8_t>) override { ++Loads; }
    void Play() override { Playing = true; }
    void Stop() override { Playing = false; }
    void Unload() override { Playing = false; }
    bool IsPlaying() const override { return Playing; }
    void SetSoundOn(bool on) override { SoundOn = on; }
    void SetBounds(const Rect& bounds) override { Bounds = bounds; }
};

class FlashPlaybackTest : public testing::Test {
protected:
    FlashPlaybackTest()
    {
        App();
        window.resize(1920, 1080);
    }

    std::unique_ptr<FlashPlayback> Make(bool withPlayer = true)
    {
        FlashPlayerFactory factory = [this, withPlayer]() -> std::unique_ptr<FlashPlayer> {
            if (!withPlayer)
                return nullptr;
            auto made = std::make_unique<FakePlayer>();
            // The playback owns the player; this pointer is good only while that playback lives.
            // It stays null until the factory is called, which shows whether a player was started.
            player = made.get();
            return made;
        };
        // The hooks are matched by position. The third counts requests that really end the saver
        // and ignores those with exit false.
        FlashPlayback::Hooks hooks{[this] { ++nextItemNow; }, [] {}, [this](bool exit) { finished += exit ? 1 : 0; },
                                   [this] { return mute; }, [] { return true; }, [] { return 0; }};
        return std::make_unique<FlashPlayback>(window, factory, hooks);
    }

    // Starts a 320 x 240 movie item in the given size mode.
    std::unique_ptr<FlashPlayback> PlayingMovie(std::int32_t sizeMode)
    {
        // The item and the stream are gone when this returns, so the resize tests run on what the
        // playback has kept for itself.
        auto flash = Make();
        TSaverItem item;
        item.Type = ".SWF";
        item.SizeMode = sizeMode;
        MemoryStream movie = Movie(320, 240);
        flash->PlayFlashItem(item, movie);
        return flash;
    }

    static MemoryStream Movie(int width, int height)
    {
        SwfMovieSpec plan;
        plan.Width = width;
        plan.Height = height;
        plan.Compression = SwfCompression::Zlib;
        MemoryStream stream;
        stream.Bytes() = WriteSwfMovie(plan);
        return stream;
    }

    QWidget window;
    FakePlayer* player = nullptr;
    int nextItemNow = 0;
    int finished = 0;
    bool mute = false;
};

TEST_F(FlashPlaybackTest, MovieOfItsOwnSizeIsCentredAndEndsItsSlideWhenItStops)
{
    auto flash = Make();
    TSaverItem item;
    item.Type = ".SWF";
    item.SizeMode = 2;
    item.DurationSeconds = -1;
    MemoryStream movie = Movie(320, 240);
    flash->PlayFlashItem(item, movie);

    // Centred by the movie's own size: (1920 - 320) / 2 = 800 and (1080 - 240) / 2 = 420. The
    // panel is one pixel larger each way, and the player's bounds are relative to the panel.
    EXPECT_EQ(flash->PanelDisplay().geometry(), QRect(800, 420, 321, 241));
    EXPECT_FALSE(flash->PanelDisplay().isHidden());
    EXPECT_EQ(player->Bounds, (Rect{0, 0, 321, 241}));
    EXPECT_TRUE(flash->FlashPlaying());
    EXPECT_TRUE(flash->FlashTimer().isActive());
    // The item's -1 is replaced by a whole day in seconds, so the slide's end is left to the timer
    // that watches the player.
    EXPECT_EQ(item.DurationSeconds, 86400);

    flash->FlashTimerTimer();
    EXPECT_EQ(nextItemNow, 0);  // still playing
    player->Playing = false;    // the root timeline stopped
    flash->FlashTimerTimer();
    EXPECT_EQ(nextItemNow, 1);

    flash->CloseAndStopFlash();
    EXPECT_FALSE(flash->FlashPlaying());
    EXPECT_FALSE(flash->FlashTimer().isActive());
    EXPECT_TRUE(flash->PanelDisplay().isHidden());
}

// The host resized the saver's window: the playing movie's panel and player take the place
// their size mode gives them on the new size, and the movie plays on.
TEST_F(FlashPlaybackTest, APlayingMovieFollowsTheWindowToItsNewSize)
{
    auto flash = PlayingMovie(2);
    ASSERT_EQ(flash->PanelDisplay().geometry(), QRect(800, 420, 321, 241));

    window.resize(800, 300);
    flash->FollowScreenSize();
    // (800 - 320) / 2 = 240 and (300 - 240) / 2 = 30.
    EXPECT_EQ(flash->PanelDisplay().geometry(), QRect(240, 30, 321, 241));
    EXPECT_EQ(player->Bounds, (Rect{0, 0, 321, 241}));
    // Too small for the movie's own size: fitted, as mode 0 places it.
    window.resize(200, 300);
    flash->FollowScreenSize();
    // Width is the limit: 200 / 320 = 0.625, so the height is 240 * 0.625 = 150 and the top is
    // (300 - 150) / 2 = 75, again with one pixel added to each side.
    EXPECT_EQ(flash->PanelDisplay().geometry(), QRect(0, 75, 201, 151));
    EXPECT_EQ(player->Bounds, (Rect{0, 0, 201, 151}));
    EXPECT_TRUE(player->Playing);
    // Following the window moves the running player and does not load the movie again.
    EXPECT_EQ(player->Loads, 1);

    // A movie that ended leaves the hidden panel alone.
    flash->CloseAndStopFlash();
    window.resize(1920, 1080);
    flash->FollowScreenSize();
    EXPECT_EQ(flash->PanelDisplay().geometry(), QRect(0, 75, 201, 151));
}

// A movie at a random place stays there through a resize, as far as the new size allows.
TEST_F(FlashPlaybackTest, AMovieAtARandomPlaceKeepsItThroughAResize)
{
    auto flash = PlayingMovie(3);
    // The place is random, so it is read back as the reference rather than compared with fixed
    // numbers.
    const QRect placed = flash->PanelDisplay().geometry();
    flash->FollowScreenSize();
    EXPECT_EQ(flash->PanelDisplay().geometry(), placed);
    window.resize(400, 300);
    flash->FollowScreenSize();
    const QRect inside = flash->PanelDisplay().geometry();
    EXPECT_EQ(inside.size(), QSize(321, 241));
    // On 400 x 300 the panel has room for a left edge from 0 to 79 and a top edge from 0 to 59.
    EXPECT_TRUE(QRect(0, 0, 400, 300).contains(inside)) << inside.x() << "," << inside.y();
}

TEST_F(FlashPlaybackTest, NoEndDetectionAtFirstAndMutedSound)
{
    mute = true;
    auto flash = Make();
    TSaverItem item;
    item.Type = ".SWF";
    item.SizeMode = 1;
    // -2 asks for a first showing without end detection. That showing overwrites it with 86400, so
    // the second one below must use the same item to get the timer.
    item.DurationSeconds = -2;
    MemoryStream movie = Movie(100, 50);
    flash->PlayFlashItem(item, movie);
    EXPECT_FALSE(flash->FlashTimer().isActive());
    EXPECT_EQ(item.DurationSeconds, 86400);
    EXPECT_FALSE(player->SoundOn);
    // Mode 1 fills the window exactly, without the extra pixel of the other modes.
    EXPECT_EQ(flash->PanelDisplay().geometry(), QRect(0, 0, 1920, 1080));
    // The next showing of the same item has end detection.
    flash->CloseAndStopFlash();
    flash->PlayFlashItem(item, movie);
    EXPECT_TRUE(flash->FlashTimer().isActive());
    EXPECT_EQ(player->Loads, 2);  // one player, a movie per showing
}

TEST_F(FlashPlaybackTest, OnlyQuitEndsTheSaverAndOnlyFromTheEventLoop)
{
    auto flash = Make();
    flash->Prepare({TSaverItem{}});
    EXPECT_EQ(player, nullptr);  // no Flash item: no player is started
    TSaverItem item;
    // The type is accepted in lower case too.
    item.Type = ".swf";
    flash->Prepare({item});
    ASSERT_NE(player, nullptr);
    for (const char* command : {"Quit", "quit ", "exec", "fullscreen"})
        player->ScriptCommand(command, "true");
    // The name must match exactly; the four commands above differ in case, carry a space or name
    // something else. The saver is not ended inside the player's call but when events are next
    // processed, and the count of 1 shows that none of the four had queued an exit.
    player->ScriptCommand("quit", "");
    EXPECT_EQ(finished, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
}

TEST_F(FlashPlaybackTest, UnreadableMovieOrNoPlayerFailsTheItemWithNothingShown)
{
    TSaverItem item;
    item.Type = ".SWF";
    item.DurationSeconds = -1;
    {
        auto flash = Make();
        MemoryStream damaged = Movie(320, 240);
        // Twelve bytes keep the start of the header but cut off the compressed body that holds the
        // movie's size.
        damaged.Bytes().resize(12);
        EXPECT_THROW(flash->PlayFlashItem(item, damaged), SwfError);
        EXPECT_TRUE(flash->PanelDisplay().isHidden());
        EXPECT_FALSE(flash->FlashPlaying());
    }
    auto flash = Make(false);
    MemoryStream movie = Movie(320, 240);
    EXPECT_ANY_THROW(flash->PlayFlashItem(item, movie));
    EXPECT_FALSE(flash->FlashPlaying());
    // Both failures used this item, so -1 shows that neither changed its duration before giving
    // up.
    EXPECT_EQ(item.DurationSeconds, -1);
}

}  // namespace
}  // namespace lumivane
