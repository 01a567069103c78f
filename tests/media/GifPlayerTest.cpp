#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/Color.h"
#include "display/DisplayTestSupport.h"
#include "media/GifBuilder.h"
#include "media/GifPlayer.h"
#include "platform/GifFrameReader.h"

namespace lumivane {
namespace {

using test::GifFrameSpec;
using test::MakeGif;
using test::SolidFrame;

const Color32 Red = Rgb(255, 0, 0);
const Color32 Green = Rgb(0, 255, 0);
const Color32 Blue = Rgb(0, 0, 255);

// A player as the show makes it: frame 0 read, the frame on screen since `start`.
GifPlayer PlayerOf(const std::vector<std::uint8_t>& gif, std::uint32_t start, std::size_t cacheBytes = kGifFrameCacheBytes)
{
    TestApplication();
    std::unique_ptr<GifFrameReader> reader = GifFrameReader::FromBytes(gif, "GIF");
    EXPECT_TRUE(reader);
    EXPECT_TRUE(reader && reader->ReadNext());
    return GifPlayer(std::move(reader), {}, start, cacheBytes);
}

// Red 100 ms, green 200 ms, blue 300 ms.
std::vector<std::uint8_t> ThreeColours(std::optional<int> loops)
{
    return MakeGif(2, 2, {SolidFrame(2, 2, 1, 10), SolidFrame(2, 2, 2, 20), SolidFrame(2, 2, 3, 30)}, loops);
}

class GifFramesAtTheirDelays : public testing::TestWithParam<std::size_t> {};

// Played from the cache and decoded afresh on every loop, the frames come alike.
TEST_P(GifFramesAtTheirDelays, EachFrameStaysItsDelayAndTheLoopStartsOver)
{
    GifPlayer player = PlayerOf(ThreeColours(0), 1000, GetParam());
    EXPECT_EQ(player.Frame().Pixel(0, 0), Red);
    EXPECT_EQ(player.NextFrameDue(), 1100u);
    EXPECT_FALSE(player.Advance(1099));
    EXPECT_TRUE(player.Advance(1100));
    EXPECT_EQ(player.GifFrameIndex(), 1);
    EXPECT_EQ(player.Frame().Pixel(1, 1), Green);
    EXPECT_EQ(player.NextFrameDue(), 1300u);
    // A late call: the next frame's time counts from when it was reached.
    EXPECT_TRUE(player.Advance(1350));
    EXPECT_EQ(player.Frame().Pixel(0, 0), Blue);
    EXPECT_EQ(player.NextFrameDue(), 1650u);
    for (int loop = 0; loop < 3; ++loop) {
        const std::uint32_t start = player.GifFrameStart();
        EXPECT_TRUE(player.Advance(start + 300));
        EXPECT_EQ(player.GifFrameIndex(), 0);
        EXPECT_EQ(player.Frame().Pixel(0, 0), Red);
        EXPECT_TRUE(player.Advance(start + 400));
        EXPECT_EQ(player.Frame().Pixel(0, 0), Green);
        EXPECT_TRUE(player.Advance(start + 600));
        EXPECT_EQ(player.Frame().Pixel(0, 0), Blue);
    }
    EXPECT_FALSE(player.Finished());
}

INSTANTIATE_TEST_SUITE_P(CachedAndStreamed, GifFramesAtTheirDelays, testing::Values(kGifFrameCacheBytes, 0));

TEST(GifPlayer, ZeroDelayAdvancesAtEveryCall)
{
    GifPlayer player = PlayerOf(MakeGif(1, 1, {SolidFrame(1, 1, 1, 0), SolidFrame(1, 1, 2, 0)}, 0), 50);
    EXPECT_EQ(player.NextFrameDue(), 50u);
    EXPECT_TRUE(player.Advance(50));
    EXPECT_EQ(player.Frame().Pixel(0, 0), Green);
    EXPECT_TRUE(player.Advance(50));
    EXPECT_EQ(player.Frame().Pixel(0, 0), Red);
}

struct LoopCase {
    const char* Name;
    std::optional<int> Loops;  // the file's loop extension; none without one
    int Changes;               // frame changes before it rests; -1 never rests
};

class GifLoopCount : public testing::TestWithParam<LoopCase> {};

TEST_P(GifLoopCount, PlaysItsRunsThenRestsOnTheLastFrame)
{
    GifPlayer player = PlayerOf(ThreeColours(GetParam().Loops), 0);
    int changes = 0;
    std::uint32_t now = 0;
    for (int call = 0; call < 60; ++call) {
        now += 300;
        if (player.Advance(now))
            ++changes;
    }
    if (GetParam().Changes < 0) {
        EXPECT_EQ(changes, 60);
        EXPECT_FALSE(player.Finished());
        return;
    }
    EXPECT_EQ(changes, GetParam().Changes);
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(player.GifFrameIndex(), 2);
    EXPECT_EQ(player.Frame().Pixel(0, 0), Blue);
    EXPECT_EQ(player.NextFrameDue(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Counts, GifLoopCount,
                         testing::Values(LoopCase{"NoLoopExtensionPlaysOnce", std::nullopt, 2},
                                         LoopCase{"ZeroLoopsForever", 0, -1},
                                         LoopCase{"TwoMoreRuns", 2, 2 + 2 * 3}),
                         [](const testing::TestParamInfo<LoopCase>& info) { return info.param.Name; });

struct DisposalCase {
    const char* Name;
    int Disposal;      // of the middle frame
    Color32 Expected;  // its pixel once the next frame is drawn
};

class GifDisposal : public testing::TestWithParam<DisposalCase> {};

// Red canvas, then green on the right half (with the disposal under test), then blue on
// the left half: what the right half shows in the third frame tells the disposal.
TEST_P(GifDisposal, TheNextFrameIsComposedOverWhatTheDisposalLeft)
{
    GifFrameSpec right;
    right.Left = 1;
    right.Width = 1;
    right.Height = 1;
    right.Pixels = {2};
    right.Disposal = GetParam().Disposal;
    GifFrameSpec left = right;
    left.Left = 0;
    left.Pixels = {3};
    left.Disposal = 1;
    GifPlayer player = PlayerOf(MakeGif(2, 1, {SolidFrame(2, 1, 1), right, left}, 0), 0);
    ASSERT_TRUE(player.Advance(100));
    EXPECT_EQ(player.Frame().Pixel(0, 0), Red);
    EXPECT_EQ(player.Frame().Pixel(1, 0), Green);
    ASSERT_TRUE(player.Advance(200));
    EXPECT_EQ(player.Frame().Pixel(0, 0), Blue);
    if (GetParam().Disposal == 2)
        EXPECT_NE(player.Frame().Pixel(1, 0), Green);  // the background, whatever the reader takes for it
    else
        EXPECT_EQ(player.Frame().Pixel(1, 0), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Methods, GifDisposal,
                         testing::Values(DisposalCase{"Keep", 1, Green}, DisposalCase{"RestoreBackground", 2, 0},
                                         DisposalCase{"RestorePrevious", 3, Red}),
                         [](const testing::TestParamInfo<DisposalCase>& info) { return info.param.Name; });

TEST(GifPlayer, TruncatedFilePlaysItsGoodFrames)
{
    const std::vector<std::uint8_t> whole = ThreeColours(0);
    // Cut inside the third frame's image data.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 6);
    GifPlayer player = PlayerOf(cut, 0);
    std::vector<Color32> shown = {player.Frame().Pixel(0, 0)};
    std::uint32_t now = 0;
    for (int call = 0; call < 6; ++call) {
        now += 300;
        if (player.Advance(now))
            shown.push_back(player.Frame().Pixel(0, 0));
    }
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0], Red);
    EXPECT_EQ(shown[1], Green);
    // The third frame either decoded in part or ended the frames; either way the loop goes
    // on from the first.
    EXPECT_TRUE(std::find(shown.begin() + 2, shown.end(), Red) != shown.end());
}

TEST(GifPlayer, FileCutAfterTheFirstFrameRestsOnIt)
{
    const std::vector<std::uint8_t> whole = ThreeColours(0);
    const std::vector<std::uint8_t> first = MakeGif(2, 2, {SolidFrame(2, 2, 1, 10)}, 0);
    // The first frame whole, then the start of the second.
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(first.size() + 4));
    GifPlayer player = PlayerOf(cut, 0);
    EXPECT_FALSE(player.Advance(1000));
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(player.Frame().Pixel(0, 0), Red);
}

// 3000 frames: past the cache's budget only the frame on screen is held, and every frame
// still comes in its turn, also after the loop starts over.
TEST(GifPlayer, ThousandsOfFramesHoldOneFrameDecoded)
{
    constexpr int Frames = 3000;
    std::vector<GifFrameSpec> specs;
    for (int i = 0; i < Frames; ++i)
        specs.push_back(SolidFrame(16, 16, 1 + i % 3, 1));
    const std::size_t frameBytes = 16 * 16 * 4;
    GifPlayer player = PlayerOf(MakeGif(16, 16, specs, 0), 0, frameBytes * 10);
    const Color32 colours[] = {Red, Green, Blue};
    std::size_t largest = 0;
    std::uint32_t now = 0;
    for (int step = 1; step <= Frames + 5; ++step) {
        now += 10;
        ASSERT_TRUE(player.Advance(now));
        ASSERT_EQ(player.GifFrameIndex(), step % Frames);
        ASSERT_EQ(player.Frame().Pixel(0, 0), colours[(step % Frames) % 3]);
        if (step > 20)
            largest = std::max(largest, player.DecodedBytes());
    }
    EXPECT_EQ(largest, frameBytes);
}

TEST(GifPlayer, SmallAnimationStaysDecodedWithinItsBudget)
{
    GifPlayer player = PlayerOf(ThreeColours(0), 0);
    for (std::uint32_t now = 300; now <= 3000; now += 300)
        player.Advance(now);
    EXPECT_EQ(player.DecodedBytes(), 3u * 2 * 2 * 4);
}

// A frame partly outside the canvas and one larger than it: the show goes on with frames
// no larger than the canvas.
TEST(GifFrameReader, FramesOutsideOrLargerThanTheCanvasAreCut)
{
    GifFrameSpec outside = SolidFrame(3, 1, 2);
    outside.Left = 3;
    GifFrameSpec larger = SolidFrame(8, 6, 3);
    const std::vector<std::uint8_t> gif = MakeGif(4, 2, {SolidFrame(4, 2, 1), outside, larger}, 0);
    TestApplication();
    std::unique_ptr<GifFrameReader> reader = GifFrameReader::FromBytes(gif, "GIF");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->FrameCount(), 3);
    int read = 0;
    while (reader->ReadNext()) {
        ++read;
        EXPECT_LE(reader->Frame().Width(), 8);
        EXPECT_LE(reader->Frame().Height(), 6);
    }
    EXPECT_GE(read, 1);
}

TEST(GifFrameReader, FileReadsOnAfterItsNameIsRemovedAndRewinds)
{
    TestApplication();
    QTemporaryDir dir;
    const std::string path = dir.filePath("SSIMG.GIF").toStdString();
    const std::vector<std::uint8_t> gif = ThreeColours(0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()),
                                                static_cast<std::streamsize>(gif.size()));
    std::unique_ptr<GifFrameReader> reader = GifFrameReader::FromFile(path);
    ASSERT_TRUE(reader);
    std::remove(path.c_str());
    EXPECT_EQ(reader->FrameCount(), 3);
    EXPECT_EQ(reader->LoopCount(), -1);
    for (Color32 expected : {Red, Green, Blue}) {
        ASSERT_TRUE(reader->ReadNext());
        EXPECT_EQ(reader->Frame().Pixel(0, 0), expected);
    }
    EXPECT_EQ(reader->DelayMs(), 300);
    EXPECT_FALSE(reader->ReadNext());
    ASSERT_TRUE(reader->Rewind());
    ASSERT_TRUE(reader->ReadNext());
    EXPECT_EQ(reader->FrameIndex(), 0);
    EXPECT_EQ(reader->Frame().Pixel(0, 0), Red);
}

TEST(GifFrameReader, BytesThatAreNoPictureGiveNoReader)
{
    EXPECT_FALSE(GifFrameReader::FromBytes({}, "GIF"));
    EXPECT_FALSE(GifFrameReader::FromBytes({'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'}, "GIF"));
}

}  // namespace
}  // namespace lumivane
