/*
 * Runs the effect tool with argument lists on small generated pictures in a temporary folder and
 * checks the files it leaves, its exit status and its messages. The fixture writes the input
 * pictures, RunTool is called once per test, and the results are read back from the same folder.
 * The first suite compares the outputs of one run with each other, the second compares them with
 * frames rebuilt through ComposeInSaver and RunTransitionNow, and the third checks how bad
 * arguments are reported.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "effect/EffectTestSupport.h"
#include "platform/QtImage.h"
#include "trans/TransitionEngine.h"

namespace lumivane::effect {
namespace {

using test::Quadrants;

const Color32 Red = Rgb(255, 0, 0);
const Color32 Green = Rgb(0, 255, 0);
const Color32 Blue = Rgb(0, 0, 255);
const Color32 White = Rgb(255, 255, 255);
const Color32 Yellow = Rgb(255, 255, 0);
const Color32 Black = Rgb(0, 0, 0);

class EffectToolTest : public testing::Test {
protected:
    EffectToolTest() { test::TestApplication(); }

    std::string Path(const QString& name) const { return dir.filePath(name).toStdString(); }
    QString Write(const Bitmap32& picture, const QString& name) const
    {
        EXPECT_TRUE(EncodePng(picture, Path(name)));
        return dir.filePath(name);
    }
    // The numbered files of a folder, in order; fails when the numbers have a gap.
    std::vector<std::string> Series(const QString& folder, const QString& prefix) const
    {
        // A missing folder gives an empty list, which the caller has to reject. Sorting by name
        // equals sorting by number only because of the zero padding: frame-0009.png comes before
        // frame-0010.png.
        const QStringList names = QDir(dir.filePath(folder)).entryList({prefix + "*.png"}, QDir::Files, QDir::Name);
        std::vector<std::string> paths;
        for (int i = 0; i < names.size(); ++i) {
            // Position i must hold number i: with frame-0002.png missing, position 2 holds
            // frame-0003.png and the check fails from there on.
            EXPECT_EQ(names[i], QStringLiteral("%1%2.png").arg(prefix).arg(i, 4, 10, QLatin1Char('0')));
            paths.push_back(dir.filePath(folder + "/" + names[i]).toStdString());
        }
        return paths;
    }

    // Made anew for each test and deleted with its contents, so cases can reuse names such as
    // old.png.
    QTemporaryDir dir;
};

test::DecodedGif ReadGif(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path), "gif");
    return test::ReadGif(reader);
}

struct SeriesCase {
    // Becomes the suffix of the test's name, so it must be unique in its suite and hold only
    // letters, digits or underscores.
    const char* Name;
    const char* Effect;
    int DurationMs;
    int Fps;
    std::size_t Frames;  // at least: one per frame time of the duration, and the final one
};

class AnimatedOutput : public EffectToolTest, public testing::WithParamInterface<SeriesCase> {};

// One run writes the GIF, the frame series and the final picture: the series is complete
// (numbered from 0 without a gap, ending with the final picture), the GIF has its frames
// one for one at the screen's size, and its delays add up to the run's time at the rate
// asked for, the final picture held for a second. The pictures have few colours, so the GIF
// keeps them exactly.
TEST_P(AnimatedOutput, GifAndSeriesAgree)
{
    const SeriesCase& c = GetParam();
    const QString oldPath = Write(Quadrants(40, 24, Red, Green, Blue, White), "old.png");
    const QString newPath = Write(Quadrants(20, 12, Yellow, Black, Black, Yellow), "new.png");
    const test::ToolRun run = test::RunTool(
        {"--effect", c.Effect, "--duration", QString::number(c.DurationMs), "--old", oldPath, "--new", newPath,
         "--size", "40x24", "--mode", "actual", "--seed", "5", "--fps", QString::number(c.Fps), "--gif",
         dir.filePath("show.gif"), "--frames", dir.filePath("series"), "--out", dir.filePath("out")});
    ASSERT_EQ(run.Status, 0) << run.Err;

    const std::vector<std::string> series = Series("series", "frame-");
    // Must end the test when too few files were written, as series.back() below needs at least
    // one.
    ASSERT_GE(series.size(), c.Frames);
    EXPECT_TRUE(test::LoadPicture(series.back()) == test::LoadPicture(Path("out/final.png")));

    const test::DecodedGif gif = ReadGif(Path("show.gif"));
    EXPECT_EQ(gif.ScreenSize, (Size{40, 24}));
    ASSERT_EQ(gif.Frames.size(), series.size());
    for (std::size_t i = 0; i < series.size(); ++i)
        EXPECT_TRUE(gif.Frames[i] == test::LoadPicture(series[i])) << "frame " << i;
    // GIF delays are whole hundredths of a second, so a rate that does not divide 100 has to mix
    // two delays. At 30 frames a second 100 / 30 gives 3, and a delay may be 30 or 40 ms.
    const int frameCs = 100 / c.Fps;
    for (std::size_t i = 0; i + 1 < gif.DelaysMs.size(); ++i) {
        EXPECT_GE(gif.DelaysMs[i], frameCs * 10) << "frame " << i;
        EXPECT_LE(gif.DelaysMs[i], (frameCs + 1) * 10) << "frame " << i;
    }
    const int running = std::accumulate(gif.DelaysMs.begin(), gif.DelaysMs.end() - 1, 0);
    // Catches drift that the bounds per frame let through: ten frames at 30 a second should run 9
    // * 1000 / 30 = 300 ms, while nine delays of 30 ms add up to 270. With a single frame both
    // sides are 0.
    EXPECT_NEAR(running, (gif.DelaysMs.size() - 1) * 1000.0 / c.Fps, 10.0);
    EXPECT_EQ(gif.DelaysMs.back(), 1000);
}

// The expected count is duration times rate, plus the final frame: 400 ms at 25 a second gives 10
// + 1 = 11, and 300 ms at 30 gives 9 + 1 = 10.
INSTANTIATE_TEST_SUITE_P(Effects, AnimatedOutput,
                         testing::Values(SeriesCase{"SlideFromLeft", "5", 400, 25, 11},
                                         SeriesCase{"CrossfadeAtThirty", "Crossfade", 300, 30, 10},
                                         SeriesCase{"BoxOutAtFifty", "box out", 200, 50, 11},
                                         // A cut is one frame, whatever the duration.
                                         SeriesCase{"Cut", "0", 1000, 25, 1}),
                         [](const testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.Name); });

struct SaverCase {
    const char* Name;
    Size OldSize;
    Size NewSize;
    const char* ScreenSize;  // empty: the new picture's size
    const char* Mode;
    // The same mode as Mode, in the form the saver's side takes. The two must agree or the frames
    // differ: the cases pair fit with 0, actual with 2, shrink-random with 5 and fill with 6.
    std::int32_t ModeNumber;
    int Effect;
};

class FramesMatchTheSaver : public EffectToolTest, public testing::WithParamInterface<SaverCase> {};

// Pictures of different sizes give the frames the saver gives: its own composition of a
// package of the two pictures, then the transition between what it composed, each frame
// taken at the times the saver's pacing shows them.
TEST_P(FramesMatchTheSaver, AtEveryFrameTime)
{
    const SaverCase& c = GetParam();
    const QString oldPath = Write(Quadrants(c.OldSize.Width, c.OldSize.Height, Red, Green, Blue, White), "old.png");
    const QString newPath = Write(Quadrants(c.NewSize.Width, c.NewSize.Height, Yellow, Blue, Green, Red), "new.png");
    // Divides both 1000 and 1000000, so the period is exactly 50 ms or 50000 us. A rate such as 30
    // would round 1000 / kFps to 33 and put the file count below out of step with the sample
    // times.
    constexpr int kFps = 20;
    // Goes to the tool, the composition and the transition alike; random placement can only match
    // when they share it.
    constexpr std::uint32_t kSeed = 11;
    QStringList arguments = {"--effect", QString::number(c.Effect), "--duration", "500", "--old", oldPath,
                             "--new", newPath, "--mode", c.Mode, "--background", "#102030", "--seed",
                             QString::number(kSeed), "--fps", QString::number(kFps), "--frames",
                             dir.filePath("tool/f-%03d.png")};
    Size screen = c.NewSize;
    // An empty string leaves out --size, and the saver's side then composes at the new picture's
    // size. Otherwise both sides get the same text, "48x32" being split into 48 and 32.
    if (*c.ScreenSize) {
        arguments << "--size" << c.ScreenSize;
        const QStringList sides = QString(c.ScreenSize).split('x');
        screen = {sides[0].toInt(), sides[1].toInt()};
    }
    const test::ToolRun run = test::RunTool(arguments);
    ASSERT_EQ(run.Status, 0) << run.Err;

    // The saver's side.
    VirtualClock clock(0);
    InstallClock(&clock);
    // The saver's side takes the background with blue in the higher byte, so 0x00302010 is the
    // tool's #102030.
    const test::ReferenceScene scene = test::ComposeInSaver(dir.path().toStdString(), oldPath.toStdString(),
                                                            newPath.toStdString(), screen, c.ModeNumber, 0x00302010,
                                                            kSeed);
    std::vector<std::pair<std::uint32_t, Bitmap32>> presented;
    TransitionRunOptions options;
    options.Seed = kSeed;
    options.FramePeriodUs = 1000000 / kFps;
    // Read after the composition, so that the recorded times count from the start of the
    // transition.
    const std::uint32_t start = MsClock();
    ASSERT_TRUE(RunTransitionNow([&](const Bitmap32& frame) { presented.emplace_back(MsClock() - start, frame); },
                                 scene.NewFrame, c.Effect, 500, {}, scene.OldFrame, {}, options));
    InstallClock(nullptr);
    ASSERT_FALSE(presented.empty());

    // Frame k is what the screen shows at k / fps seconds.
    const QStringList files = QDir(dir.filePath("tool")).entryList({"f-*.png"}, QDir::Files, QDir::Name);
    const std::uint32_t end = presented.back().first;
    // One file at 0 and one for each started 50 ms: an end at 500 ms gives (500 + 49) / 50 + 1 =
    // 11 files, an end at 510 ms gives 12.
    ASSERT_EQ(files.size(), static_cast<int>((end + 1000 / kFps - 1) / (1000 / kFps) + 1));
    for (int k = 0; k < files.size(); ++k) {
        const std::uint32_t at = static_cast<std::uint32_t>(k) * 1000 / kFps;
        // The old picture stands for sample times before the first presented frame. The loop keeps
        // the last frame not later than the sample: with frames at 0, 40 and 60 ms, the sample at
        // 50 ms takes the one from 40. The last file takes the final frame whatever its time.
        const Bitmap32* shown = &scene.OldFrame;
        for (const auto& [time, frame] : presented)
            if (time <= at || k == files.size() - 1)
                shown = &frame;
        const Bitmap32 written = test::LoadPicture(dir.filePath("tool/" + files[k]).toStdString());
        EXPECT_TRUE(written == *shown) << "frame " << k << " at " << at << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FramesMatchTheSaver,
    testing::Values(SaverCase{"OldWiderFitted", {60, 20}, {30, 20}, "", "fit", 0, 1},
                    SaverCase{"OldSmallerActualSize", {8, 6}, {30, 20}, "", "actual", 2, 23},
                    SaverCase{"BothOnAScreenOfItsOwn", {17, 29}, {29, 17}, "48x32", "fill", 6, 103},
                    SaverCase{"RandomPlaces", {12, 10}, {10, 12}, "40x30", "shrink-random", 5, 115}),
    [](const testing::TestParamInfo<SaverCase>& info) { return std::string(info.param.Name); });

struct BadInput {
    const char* Name;
    QStringList Arguments;  // OLD, NEW and OUT stand for a picture, another and an output
    // In the cases below, 2 goes with refused arguments and 1 with files that cannot be read or
    // written.
    int Status;
    const char* Named;  // what the message must name
};

class BadInputIsNamed : public EffectToolTest, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputIsNamed, WithItsExitStatus)
{
    const BadInput& c = GetParam();
    const QString oldPath = Write(Quadrants(8, 6, Red, Green, Blue, White), "old.png");
    const QString newPath = Write(Quadrants(6, 8, Yellow, Black, Black, Yellow), "new.png");
    // Serves two cases: as an input whose name says PNG but whose bytes do not decode, and as a
    // plain file standing where the path DIR/notes.png/a.gif would need a folder.
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // Gives an empty array when the file cannot be opened, so an old picture that was deleted
    // fails the final comparison just as an overwritten one does.
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray oldBytes = contents(oldPath);

    QStringList arguments;
    // Loops over copies because replace() changes the string in place. Matching is case-sensitive,
    // so the options --old and --new stay as they are while DIR/a.gif becomes a path in the test's
    // folder.
    for (QString argument : c.Arguments)
        arguments << argument.replace("OLD", oldPath).replace("NEW", newPath).replace("DIR", dir.path());
    const test::ToolRun run = test::RunTool(arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    // Gets the same paths as the arguments, so the message has to show the full path; only OLD and
    // DIR are filled in here.
    QString named = c.Named;
    named.replace("OLD", oldPath).replace("DIR", dir.path());
    EXPECT_NE(run.Err.find(named.toStdString()), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Out.empty()) << run.Out;
    // The input picture is never written over.
    EXPECT_EQ(contents(oldPath), oldBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputIsNamed,
    testing::Values(
        BadInput{"MissingPicture", {"--effect", "1", "--old", "DIR/gone.jpg", "--new", "NEW", "--gif", "DIR/a.gif"},
                 1, "DIR/gone.jpg"},
        BadInput{"NotAPicture", {"--effect", "1", "--old", "OLD", "--new", "DIR/notes.png", "--out", "DIR/o"}, 1,
                 "DIR/notes.png"},
        BadInput{"UnknownEffect", {"--effect", "Swirl", "--old", "OLD", "--new", "NEW", "--gif", "DIR/a.gif"}, 2,
                 "Swirl"},
        BadInput{"BadSize", {"--effect", "1", "--old", "OLD", "--new", "NEW", "--size", "640x", "--gif", "DIR/a.gif"},
                 2, "640x"},
        BadInput{"ZeroSize", {"--effect", "1", "--old", "OLD", "--new", "NEW", "--size", "0x480", "--out", "DIR/o"},
                 2, "0x480"},
        BadInput{"UnknownMode", {"--effect", "1", "--old", "OLD", "--new", "NEW", "--mode", "zoom", "--out", "DIR/o"},
                 2, "zoom"},
        BadInput{"UnknownNewMode",
                 {"--effect", "1", "--old", "OLD", "--new", "NEW", "--new-mode", "big", "--out", "DIR/o"}, 2,
                 "--new-mode wants fit"},
        BadInput{"TooFastForAGif",
                 {"--effect", "1", "--old", "OLD", "--new", "NEW", "--fps", "60", "--gif", "DIR/a.gif"},
                 2, "--fps"},
        BadInput{"NothingToWrite", {"--effect", "1", "--old", "OLD", "--new", "NEW"}, 2, "--gif"},
        BadInput{"GifOverTheOldPicture", {"--effect", "1", "--old", "OLD", "--new", "NEW", "--gif", "OLD"}, 2, "OLD"},
        BadInput{"GifWhereNoFolderCanBe",
                 {"--effect", "1", "--old", "OLD", "--new", "NEW", "--gif", "DIR/notes.png/a.gif"}, 1,
                 "DIR/notes.png/a.gif"},
        BadInput{"FramePatternWithTwoNumbers",
                 {"--effect", "1", "--old", "OLD", "--new", "NEW", "--frames", "DIR/%d-%d.png"}, 2,
                 "DIR/%d-%d.png"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumivane::effect
