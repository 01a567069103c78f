#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "effect/EffectTestSupport.h"
#include "effect/SaverScene.h"

namespace lumivane::effect {
namespace {

using test::Quadrants;

const Color32 Red = Rgb(255, 0, 0);
const Color32 Green = Rgb(0, 255, 0);
const Color32 Blue = Rgb(0, 0, 255);
const Color32 White = Rgb(255, 255, 255);
const Color32 Yellow = Rgb(255, 255, 0);
constexpr std::uint32_t BackgroundBgr = 0x00302010;  // Rgb(0x10, 0x20, 0x30)
const Color32 Background = Rgb(0x10, 0x20, 0x30);

class SaverSceneTest : public testing::Test {
protected:
    SaverSceneTest() { test::TestApplication(); }
    ~SaverSceneTest() override { InstallClock(nullptr); }

    std::string Write(const Bitmap32& picture, const char* name)
    {
        const std::string path = folder.filePath(name).toStdString();
        EXPECT_TRUE(EncodePng(picture, path));
        return path;
    }

    QTemporaryDir folder;
    VirtualClock clock{0};
};

struct SceneCase {
    const char* Name;
    Size OldSize;
    Size NewSize;
    std::optional<Size> Screen;  // none: the new picture's size
    std::int32_t Mode;
};

class SceneMatchesSaver : public SaverSceneTest, public testing::WithParamInterface<SceneCase> {};

// Whatever the sizes and the mode, the tool's two pictures are the ones the saver's
// composition hands its transition for a package of the same two pictures.
TEST_P(SceneMatchesSaver, BothFramesAreTheSaversOwn)
{
    const SceneCase& c = GetParam();
    InstallClock(&clock);
    const std::string oldPath = Write(Quadrants(c.OldSize.Width, c.OldSize.Height, Red, Green, Blue, White), "old.png");
    const std::string newPath = Write(Quadrants(c.NewSize.Width, c.NewSize.Height, Yellow, Blue, Green, Red), "new.png");
    const Size screen = c.Screen.value_or(c.NewSize);
    constexpr std::uint32_t kSeed = 77;

    const test::ReferenceScene reference =
        test::ComposeInSaver(folder.path().toStdString(), oldPath, newPath, screen, c.Mode, BackgroundBgr, kSeed);
    ASSERT_EQ(reference.NewFrame.GetSize(), screen);

    SceneRequest request;
    request.OldPath = oldPath;
    request.NewPath = newPath;
    request.ScreenSize = c.Screen;
    request.SizeMode = c.Mode;
    request.BackgroundBgr = BackgroundBgr;
    RandomSeed(kSeed);
    std::string error;
    const std::optional<SaverScene> scene = ComposeSaverScene(request, error);
    ASSERT_TRUE(scene) << error;
    EXPECT_TRUE(scene->OldFrame == reference.OldFrame);
    EXPECT_TRUE(scene->NewFrame == reference.NewFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SceneMatchesSaver,
    testing::Values(SceneCase{"SameSize", {40, 30}, {40, 30}, std::nullopt, 0},
                    SceneCase{"OldLargerFit", {80, 30}, {40, 30}, std::nullopt, 0},
                    SceneCase{"OldSmallerActual", {10, 12}, {40, 30}, std::nullopt, 2},
                    SceneCase{"BothOnALargerScreenFill", {31, 17}, {17, 31}, Size{64, 36}, 6},
                    SceneCase{"StretchOnAPortraitScreen", {40, 30}, {30, 40}, Size{24, 48}, 1},
                    SceneCase{"ShrinkOneFitsOneDoesNot", {90, 20}, {12, 9}, Size{48, 27}, 4},
                    SceneCase{"RandomPositionsFollowTheSeed", {10, 10}, {14, 6}, Size{50, 40}, 5},
                    SceneCase{"ModeOutsideTheTableFitsAtRandom", {20, 20}, {30, 10}, Size{50, 40}, 9}),
    [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.Name); });

// The old picture of another size is on the screen as the saver showed it, sized by its
// mode over the background, and not the picture itself pinned to the top left corner.
TEST_F(SaverSceneTest, OldPictureOfAnotherSizeIsFittedOverTheBackground)
{
    InstallClock(&clock);
    SceneRequest request;
    request.OldPath = Write(Quadrants(40, 30, Red, Red, Red, Red), "old.png");
    request.NewPath = Write(Quadrants(20, 20, Blue, Blue, Blue, Blue), "new.png");
    request.SizeMode = 0;
    request.BackgroundBgr = BackgroundBgr;
    std::string error;
    const std::optional<SaverScene> scene = ComposeSaverScene(request, error);
    ASSERT_TRUE(scene) << error;
    // 40 x 30 fitted into 20 x 20: (0, 3, 20, 17).
    ASSERT_EQ(scene->OldFrame.GetSize(), (Size{20, 20}));
    for (int y : {0, 2, 17, 19})
        EXPECT_EQ(scene->OldFrame.Pixel(10, y), Background) << "row " << y;
    for (int y : {5, 10, 14})
        for (int x : {0, 10, 19})
            EXPECT_EQ(scene->OldFrame.Pixel(x, y), Red) << x << "," << y;
    EXPECT_EQ(scene->NewFrame.Pixel(0, 0), Blue);
    EXPECT_EQ(scene->NewFrame.Pixel(19, 19), Blue);
}

// Each picture may have its own mode, as each item of a package may: the small old picture
// at its own size in the middle, the new one stretched over the whole screen.
TEST_F(SaverSceneTest, EachPictureMayHaveItsOwnMode)
{
    InstallClock(&clock);
    SceneRequest request;
    request.OldPath = Write(Quadrants(10, 10, Red, Red, Red, Red), "old.png");
    request.NewPath = Write(Quadrants(20, 20, Blue, Blue, Blue, Blue), "new.png");
    request.ScreenSize = Size{40, 30};
    request.SizeMode = 0;
    request.OldSizeMode = 2;
    request.NewSizeMode = 1;
    request.BackgroundBgr = BackgroundBgr;
    std::string error;
    const std::optional<SaverScene> scene = ComposeSaverScene(request, error);
    ASSERT_TRUE(scene) << error;
    // 10 x 10 centred on 40 x 30: (15, 10, 25, 20).
    EXPECT_EQ(scene->OldFrame.Pixel(20, 15), Red);
    EXPECT_EQ(scene->OldFrame.Pixel(14, 15), Background);
    EXPECT_EQ(scene->OldFrame.Pixel(20, 9), Background);
    for (const Point p : {Point{0, 0}, Point{39, 0}, Point{0, 29}, Point{39, 29}})
        EXPECT_EQ(scene->NewFrame.Pixel(p.X, p.Y), Blue) << p.X << "," << p.Y;

    // Without its own mode a picture takes the common one: the new one fitted, 30 x 30 in the
    // middle.
    request.NewSizeMode.reset();
    const std::optional<SaverScene> fitted = ComposeSaverScene(request, error);
    ASSERT_TRUE(fitted) << error;
    EXPECT_EQ(fitted->NewFrame.Pixel(0, 15), Background);
    EXPECT_EQ(fitted->NewFrame.Pixel(20, 15), Blue);
    EXPECT_TRUE(fitted->OldFrame == scene->OldFrame);
}

TEST_F(SaverSceneTest, UnreadablePicturesAreNamed)
{
    InstallClock(&clock);
    const std::string picture = Write(Quadrants(4, 4, Red, Red, Red, Red), "good.png");
    const std::string text = folder.filePath("notes.png").toStdString();
    {
        QFile file(QString::fromStdString(text));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    const std::string missing = folder.filePath("missing.jpg").toStdString();
    for (const auto& [oldPath, newPath, named] :
         {std::tuple{missing, picture, missing}, std::tuple{picture, text, text}}) {
        SceneRequest request;
        request.OldPath = oldPath;
        request.NewPath = newPath;
        std::string error;
        EXPECT_FALSE(ComposeSaverScene(request, error));
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace lumivane::effect
