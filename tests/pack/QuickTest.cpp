#include "pack/Cli.h"
#include "pack/Quick.h"

#include "PackTestSupport.h"
#include "display/Composer.h"
#include "media/GifBuilder.h"
#include "package/PackageReader.h"
#include "platform/ImageDecoder.h"

#include <QDir>

#include <gtest/gtest.h>
#include <sstream>

namespace lumivane::pack {
namespace {

using testing::ExifTiff;
using testing::JpegWithExif;
using testing::ScratchHome;

// A failed ASSERT leaves only this helper and not the test that called it. For GIF the colour is
// not used; the frame is a solid one from the GIF builder.
void WritePicture(const std::string& path, int width, int height, QColor color, const char* format)
{
    if (std::string(format) == "GIF") {
        // Qt reads GIFs but does not write them.
        testing::WriteBytesTo(path, test::MakeGif(width, height, {test::SolidFrame(width, height, 1)}, 0));
        return;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path), format)) << path;
}

// Thirty pictures of the kinds a folder of holiday pictures has, named so that plain text
// order and counting order differ ("pic 2" before "pic 10"), with a note file among them.
std::vector<std::string> MakeMixedFolder(const std::string& folder)
{
    QDir().mkpath(QString::fromStdString(folder));
    const char* formats[] = {"JPG", "PNG", "GIF", "BMP"};
    std::vector<std::string> names;
    // Counting from 1 makes the first file pic_1.png, then pic_2.gif, pic_3.bmp and pic_4.jpg, and
    // so on round the four formats. The width grows with the number, so no two pictures have the
    // same size.
    for (int i = 1; i <= 30; ++i) {
        const char* format = formats[i % 4];
        const std::string name = "pic_" + std::to_string(i) + "." + QString(format).toLower().toStdString();
        WritePicture(folder + "/" + name, 40 + i, 30, QColor::fromHsv((i * 12) % 360, 255, 255), format);
        names.push_back(name);
    }
    testing::WriteText(folder + "/notes.txt", "not a picture");
    return names;
}

TEST(QuickSaver, ThirtyMixedPicturesInCountingOrderWithCaptionsAndAPreview)
{
    ScratchHome scratch;
    // The underscore is deliberate input: the folder name becomes the saver's name, with a space
    // in its place.
    const std::string folder = scratch.File("Summer_2024");
    const std::vector<std::string> names = MakeMixedFolder(folder);
    const std::string engine = testing::MakeFakeEngine(scratch.File("engine"));
    const std::string saver = scratch.File("summer.scr");

    std::ostringstream out, err;
    const int status = RunPackCommand({"quick", folder, "-o", saver, "--engine", engine, "--captions", "--seconds", "5",
                                       "--order", "shuffle", "--effects", "1,Box Out,23"},
                                      out, err);
    ASSERT_EQ(status, 0) << err.str();
    // A file that is no picture is reported but does not make the command fail.
    EXPECT_NE(err.str().find("notes.txt: skipped"), std::string::npos) << err.str();

    const PackageContents contents = ReadPackage(saver);
    ASSERT_EQ(contents.Items.size(), 30u);
    EXPECT_EQ(contents.Texts.SaverName, "Summer 2024");
    EXPECT_EQ(contents.Trailer.Seconds, 5);
    // Shuffle is only recorded as a setting. The items themselves are still stored in counting
    // order, as the loop below checks.
    EXPECT_EQ(contents.Trailer.DisplayOrder, 2);
    ASSERT_EQ(contents.Texts.Effects.size(), 3u);
    EXPECT_EQ(contents.Texts.Effects[0], 1);
    EXPECT_EQ(contents.Texts.Effects[2], 23);
    // Item 0 has to be "pic 1" and item 9 "pic 10"; plain text order would put pic_10 straight
    // after pic_1. The caption is the file name without its extension and with the underscore
    // turned into a space.
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(contents.Items[i].Caption, "pic " + std::to_string(i + 1)) << i;
        EXPECT_EQ(contents.Items[i].LabelFontColor, 0x00FFFFFF);
    }
    EXPECT_EQ(contents.Items[0].Type, ".PNG");  // pic_1
    EXPECT_EQ(contents.Items[1].Type, ".GIF");  // pic_2
    // The saver is the engine with the package after it, and runs.
    EXPECT_EQ(contents.PackageStart, std::int64_t(testing::ReadText(engine).size()));
    EXPECT_EQ(::access(saver.c_str(), X_OK), 0);

    // The preview is a 152 x 112 BMP made from the first picture.
    const std::string all = testing::ReadText(saver);
    // The preview's position counts from the start of the whole file, engine included, so
    // PackageStart is not added here. Item offsets, used in later tests, count from the start of
    // the package.
    const Bytes preview(all.begin() + contents.Blocks.PreviewImage,
                        all.begin() + contents.Blocks.PreviewImage + contents.Trailer.PreviewImageSize);
    // Guards the look at the first byte, and makes sure a missing preview stops the test here.
    ASSERT_GE(preview.size(), 2u);
    EXPECT_EQ(preview[0], 'B');
    Bitmap32 picture;
    ASSERT_TRUE(DecodePicture(preview, picture, ".BMP"));
    EXPECT_EQ(picture.Width(), 152);
    EXPECT_EQ(picture.Height(), 112);
}

TEST(QuickSaver, PicturesGoInTheOrderTakenWhenEveryOneCarriesItsDate)
{
    ScratchHome scratch;
    const std::string folder = scratch.File("photos");
    QDir().mkpath(QString::fromStdString(folder));
    // Names in the reverse order of the dates; c.jpg is stored on its side (orientation 6).
    testing::WriteBytesTo(folder + "/a.jpg", JpegWithExif(16, 8, Qt::red, ExifTiff(false, 1, "2022:05:03 10:00:00")));
    // This block is big-endian and the other two are little-endian, so the date order comes out
    // right only if both byte orders are understood.
    testing::WriteBytesTo(folder + "/b.jpg", JpegWithExif(16, 8, Qt::green, ExifTiff(true, 1, "2022:05:02 10:00:00")));
    testing::WriteBytesTo(folder + "/c.jpg", JpegWithExif(16, 8, Qt::blue, ExifTiff(false, 6, "2022:05:01 10:00:00")));

    QuickOptions options;
    options.Folder = folder;
    options.Output = scratch.File("out.scr");
    std::ostringstream err;
    // This only describes the saver: the output path is set, but no engine is needed.
    PackageDescription d = DescribeQuickSaver(options, err);
    ASSERT_EQ(d.Items.size(), 3u);
    // c, b, a by date; the rotated picture kept its EXIF block, so the engine shows it upright.
    Bitmap32 first;
    // The files are read when the saver is written.
    ASSERT_TRUE(DecodePicture(testing::ReadBytesFrom(d.Items[0].DataFile), first, ".JPG"));
    // c.jpg is stored as 16 x 8, and orientation 6 means a quarter turn, so the decoder must give
    // 8 x 16. A square picture could not show this, and neither of the other files would decode to
    // this size.
    EXPECT_EQ(first.Width(), 8);
    EXPECT_EQ(first.Height(), 16);
    EXPECT_EQ(d.Items[2].DataFile, folder + "/a.jpg");
    EXPECT_TRUE(err.str().empty()) << err.str();

    // One picture without a date: the names decide, and the tool says why.
    WritePicture(folder + "/d.png", 8, 8, Qt::white, "PNG");
    std::ostringstream err2;
    d = DescribeQuickSaver(options, err2);
    ASSERT_EQ(d.Items.size(), 4u);
    // A single undated file switches the whole folder to name order, so a.jpg moves from last to
    // first. Dated and undated files are not sorted by different rules in one list.
    EXPECT_EQ(d.Items[0].DataFile, folder + "/a.jpg");
    EXPECT_NE(err2.str().find("1 of 4 files carry no date taken"), std::string::npos) << err2.str();
}

// Status 2 stands for wrong arguments and comes with the usage text; status 1 stands for files or
// folders that cannot be used.
TEST(QuickSaver, ArgumentsAndFilesThatCannotMakeASaver)
{
    ScratchHome scratch;
    const std::string folder = scratch.File("f");
    QDir().mkpath(QString::fromStdString(folder));
    const std::string engine = testing::MakeFakeEngine(scratch.File("engine"));
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
        std::string Message;
    };
    // The folder is empty, which is itself one of the cases. Arguments that must be refused use a
    // bare x.scr, since they should fail before anything is written. Cases that get as far as
    // looking at files name an output inside the scratch folder, so that the check at the end can
    // find a leftover there.
    const Case cases[] = {
        {{"quick", folder}, 2, "-o SAVER.scr is required"},
        {{"quick", "-o", "x.scr"}, 2, "which folder?"},
        {{"quick", folder, "-o", "x.scr", "--seconds", "0"}, 2, "--seconds wants"},
        {{"quick", folder, "-o", "x.scr", "--order", "backwards"}, 2, "--order wants"},
        {{"quick", folder, "-o", "x.scr", "--effects", "Crossfade,Nope"}, 2, "no effect \"Nope\""},
        {{"quick", folder, "-o", "x.scr", "--music"}, 2, "--music wants"},
        {{"quick", folder, "-o", scratch.File("x.scr"), "--engine", engine}, 1, "no pictures or videos"},
        {{"quick", scratch.File("missing"), "-o", scratch.File("x.scr"), "--engine", engine}, 1, "missing: not a folder"},
        {{"quick", folder, "-o", scratch.File("x.scr"), "--engine", scratch.File("none")}, 1, "none: no engine"},
        {{"quick", folder, "-o", engine, "--engine", engine}, 1, "would overwrite the engine"},
        // Every missing file, not only the first.
        {{"quick", folder, "-o", scratch.File("x.scr"), "--engine", engine, "--music", scratch.File("m.mp3"),
          scratch.File("n.ogg")},
         1, "m.mp3: no such file\nlumivane-pack: " + scratch.File("n.ogg") + ": no such file"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        // Both checks let the loop go on, and the expected message in the output tells which case
        // went wrong.
        EXPECT_EQ(RunPackCommand(c.Arguments, out, err), c.Status) << c.Message;
        EXPECT_NE(err.str().find(c.Message), std::string::npos) << err.str();
        if (c.Status == 2) {
            EXPECT_NE(err.str().find("usage:"), std::string::npos) << err.str();
        }
    }
    // Checked once after all cases: none of the failures may leave a saver behind.
    EXPECT_FALSE(testing::Exists(scratch.File("x.scr")));
}

// Formats the engine does not read are converted as the saver is written: PPM (no
// transparency) to JPEG, XPM with transparency to PNG.
TEST(QuickSaver, OtherFormatsAreConvertedWhenTheSaverIsWritten)
{
    ScratchHome scratch;
    const std::string folder = scratch.File("f");
    QDir().mkpath(QString::fromStdString(folder));
    // PPM cannot hold transparency, so this picture is the one for JPEG.
    WritePicture(folder + "/a.ppm", 40, 30, Qt::red, "PPM");
    // Every pixel is transparent, so turning this one into a JPEG would lose what it holds.
    QImage clear(20, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(QString::fromStdString(folder + "/b.xpm"), "XPM"));
    const std::string engine = testing::MakeFakeEngine(scratch.File("engine"));
    std::ostringstream out, err;
    ASSERT_EQ(RunPackCommand({"quick", folder, "-o", scratch.File("s.scr"), "--engine", engine}, out, err), 0)
        << err.str();
    const PackageContents contents = ReadPackage(scratch.File("s.scr"));
    ASSERT_EQ(contents.Items.size(), 2u);
    const std::string all = testing::ReadText(scratch.File("s.scr"));
    const char* types[] = {".JPG", ".PNG"};
    // The widths differ, so a mix-up of the two items would show even if both types were right.
    const int widths[] = {40, 20};
    for (std::size_t i = 0; i < 2; ++i) {
        const TSaverItem& item = contents.Items[i];
        EXPECT_EQ(item.Type, types[i]);
        // Item offsets count from the start of the package, so the length of the engine in front
        // has to be added to reach the bytes in the file.
        const auto at = all.begin() + contents.PackageStart + item.Offset;
        Bitmap32 picture;
        // Decoding with the recorded type checks that the data really was converted and not merely
        // given a new type name.
        ASSERT_TRUE(DecodePicture(Bytes(at, at + item.Size), picture, item.Type)) << item.Type;
        EXPECT_EQ(picture.Width(), widths[i]);
    }
}

// Every video type the engine plays goes in as a video item, stored as it is, whatever the
// letter case of its extension; a video the engine cannot play is named and skipped.
TEST(QuickSaver, VideosOfEveryTypeTheEnginePlaysAreItems)
{
    ScratchHome scratch;
    const std::string folder = scratch.File("clips");
    QDir().mkpath(QString::fromStdString(folder));
    // The name sorts before the videos, so the picture is item 0 and video i is item i + 1.
    WritePicture(folder + "/a_0.png", 8, 8, Qt::red, "PNG");
    // The extensions vary in letter case, while the stored types are expected in capitals:
    // a_3.WebM becomes .WEBM.
    const char* files[] = {"a_1.mp4", "a_2.M4V", "a_3.WebM", "a_4.MKV", "a_5.Mp4", "a_6.avi"};
    const char* types[] = {".MP4", ".M4V", ".WEBM", ".MKV", ".MP4", ".AVI"};
    for (std::size_t i = 0; i < std::size(files); ++i)
        testing::WriteText(folder + "/" + files[i], "video " + std::to_string(i));
    // This one must not count as a video or fail the command, so the totals below stay at one
    // picture and six videos.
    testing::WriteText(folder + "/a_7.mov", "video");
    const std::string engine = testing::MakeFakeEngine(scratch.File("engine"));
    std::ostringstream out, err;
    ASSERT_EQ(RunPackCommand({"quick", folder, "-o", scratch.File("s.scr"), "--engine", engine}, out, err), 0)
        << err.str();
    EXPECT_NE(out.str().find("1 pictures, 6 videos"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("a_7.mov: skipped: the engine plays MP4"), std::string::npos) << err.str();
    // None of the playable files may be mentioned among the messages, neither as skipped nor with
    // a warning.
    for (const char* file : files)
        EXPECT_EQ(err.str().find(file), std::string::npos) << err.str();

    const PackageContents contents = ReadPackage(scratch.File("s.scr"));
    // Six videos and one picture make seven items. The test stops on another count because the
    // loop below indexes up to the last one.
    ASSERT_EQ(contents.Items.size(), std::size(files) + 1);
    EXPECT_EQ(contents.Items[0].Type, ".PNG");
    const std::string all = testing::ReadText(scratch.File("s.scr"));
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const TSaverItem& item = contents.Items[i + 1];
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(item.Type, types[i]);
        EXPECT_TRUE(IsVideoType(item.Type));
        // No compressed size is recorded, and the bytes at the offset must equal the text written
        // to the file. The contents are not real video, so this also shows that they pass through
        // without being decoded.
        EXPECT_EQ(item.CompressedSize, 0);
        EXPECT_EQ(all.substr(std::size_t(contents.PackageStart + item.Offset), std::size_t(item.Size)),
                  "video " + std::to_string(i));
    }
}

TEST(QuickSaver, NamesInCountingOrderAndCaptions)
{
    // Runs of digits compare by value, so 2 comes before 10 although the character '1' sorts
    // before '2'.
    EXPECT_TRUE(NaturalLess("img2.jpg", "img10.jpg"));
    EXPECT_FALSE(NaturalLess("img10.jpg", "img2.jpg"));
    // Letter case does not count here; by character code the capital B would come first.
    EXPECT_TRUE(NaturalLess("a.jpg", "B.jpg"));
    // Leading zeros do not count either: 007 is 7, which is less than 8.
    EXPECT_TRUE(NaturalLess("img007.jpg", "img8.jpg"));
    EXPECT_TRUE(NaturalLess("x", "x1"));
    // A name is not less than itself, which sorting with this function as the comparison requires.
    EXPECT_FALSE(NaturalLess("same", "same"));
    // Only the last extension is dropped, so ".final" stays, and two underscores in a row become a
    // single space.
    EXPECT_EQ(CaptionFromFileName("/p/Sunset__over_the_sea.final.jpg"), "Sunset over the sea.final");
    // The captions are Windows-1252: the euro sign is there, a check mark is not.
    EXPECT_EQ(CaptionFromFileName("/p/Caf\xc3\xa9_\xe2\x82\xac_\xe2\x9c\x93.png"), "Caf\xe9 \x80 ?");
}

}  // namespace
}  // namespace lumivane::pack
