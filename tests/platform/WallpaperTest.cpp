/*
 * Checks the steps that turn a picture into the desktop background: detecting the desktop family,
 * building the program calls for it, writing the picture as a BMP file and finding the user's data
 * folder. The call lists are compared as plain data, without running a program. Only the last two
 * tests go through SetDesktopWallpaper, steering it with PATH and XDG_CURRENT_DESKTOP. These
 * variables belong to the whole process, so both tests put them back or clear them before checking
 * the result.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Wallpaper.h"

namespace lumivane {
namespace {

// Makes picture files in memory, so the tests need no image files on disk. The buffer writes
// straight into bytes, which is then copied out.
std::vector<std::uint8_t> Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

// A file that cannot be opened gives an empty result, which differs from any non-empty content a
// test expects.
std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Names that are not known are passed over: "ubuntu:GNOME" is decided by its second entry. If no
// name is known, the X11 flag decides, so "openbox" with X11 gives PlainX while "sway" without it
// gives Unsupported.
TEST(DetectDesktop, TheFirstKnownNameOfTheListDecides)
{
    struct Case {
        const char* Current;
        bool X11;
        DesktopFamily Family;
    };
    const Case cases[] = {
        {"GNOME", false, DesktopFamily::Gnome},        {"ubuntu:GNOME", true, DesktopFamily::Gnome},
        {"Budgie:GNOME", true, DesktopFamily::Gnome},  {"X-Cinnamon", true, DesktopFamily::Cinnamon},
        {"MATE", true, DesktopFamily::Mate},           {"XFCE", true, DesktopFamily::Xfce},
        {"KDE", false, DesktopFamily::Plasma},         {"", true, DesktopFamily::PlainX},
        {"openbox", true, DesktopFamily::PlainX},      {"sway", false, DesktopFamily::Unsupported},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectDesktop(c.Current, c.X11), c.Family) << c.Current;
}

TEST(WallpaperCalls, GnomeFamilySetsThePictureItsPlacementAndTheDarkVariant)
{
    const std::string path = "/home/u/.local/share/lumivane/Screen Saver Wallpaper.bmp";
    const std::string uri = "file:///home/u/.local/share/lumivane/Screen%20Saver%20Wallpaper.bmp";
    const auto gnome = WallpaperCalls(DesktopFamily::Gnome, path, false);
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(gnome.size(), 3u);
    EXPECT_EQ(gnome[0], (ProgramCall{"gsettings", {"set", "org.gnome.desktop.background", "picture-options", "centered"}}));
    EXPECT_EQ(gnome[1], (ProgramCall{"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri}}));
    EXPECT_EQ(gnome[2].Arguments[2], "picture-uri-dark");
    EXPECT_FALSE(gnome[2].Required);  // older GNOME has no such key

    // Cinnamon takes the same percent-encoded URI as GNOME, while MATE's picture-filename takes
    // the plain path with its spaces. The flag selects "stretched" when true and "centered" when
    // false.
    const auto cinnamon = WallpaperCalls(DesktopFamily::Cinnamon, path, true);
    EXPECT_EQ(cinnamon[0].Arguments, (std::vector<std::string>{"set", "org.cinnamon.desktop.background", "picture-options", "stretched"}));
    EXPECT_EQ(cinnamon[1].Arguments[3], uri);
    const auto mate = WallpaperCalls(DesktopFamily::Mate, path, false);
    EXPECT_EQ(mate[1].Arguments, (std::vector<std::string>{"set", "org.mate.background", "picture-filename", path}));
}

TEST(WallpaperCalls, XfceSetsEveryBackdropItLists)
{
    const std::string listing = "/backdrop/screen0/monitorVirtual-1/workspace0/last-image\n"
                                "/backdrop/screen0/monitorVirtual-1/workspace0/image-style\n"
                                "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                "/desktop-icons/style\n";
    // The two last-image lines account for four calls, a style and a picture for each backdrop,
    // and the desktop-icons line adds none. HDMI-1 lists no image-style, which is why the style
    // call carries -n and -t: they let xfconf-query create a property that does not exist yet.
    const auto calls = XfceWallpaperCalls(listing, "/p/w.bmp", true);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].Arguments, (std::vector<std::string>{"-c", "xfce4-desktop", "-p",
                                                             "/backdrop/screen0/monitorVirtual-1/workspace0/image-style",
                                                             "-n", "-t", "int", "-s", "3"}));
    EXPECT_EQ(calls[3].Arguments[3], "/backdrop/screen0/monitorHDMI-1/workspace0/last-image");
    EXPECT_EQ(calls[3].Arguments.back(), "/p/w.bmp");
    // Nothing listed yet: the first monitor's backdrop.
    EXPECT_EQ(XfceWallpaperCalls("", "/p/w.bmp", false)[0].Arguments.back(), "1");
}

TEST(WallpaperCalls, PlasmaScriptQuotesThePath)
{
    const std::string script = PlasmaWallpaperScript("/tmp/a\"b\\c/w.bmp", false);
    // The quote becomes %22 and the backslash %5C, so neither can end or alter the quoted string
    // inside the script.
    EXPECT_NE(script.find("\"file:///tmp/a%22b%5Cc/w.bmp\""), std::string::npos) << script;
    EXPECT_NE(script.find("\"FillMode\", 6"), std::string::npos);
    EXPECT_NE(PlasmaWallpaperScript("/w.bmp", true).find("\"FillMode\", 0"), std::string::npos);
    const auto calls = WallpaperCalls(DesktopFamily::Plasma, "/w.bmp", true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Program, "dbus-send");
    // dbus-send expects each argument with its type in front, so the whole script travels as a
    // single "string:" argument.
    EXPECT_EQ(calls[0].Arguments.back(), "string:" + PlasmaWallpaperScript("/w.bmp", true));
}

class WallpaperFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }
    QTemporaryDir m_folder;
};

TEST_F(WallpaperFileTest, BmpIsCopiedUnchangedOtherPicturesAreConverted)
{
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const auto bmp = Encode(picture, "BMP");
    // The type is given in upper case with its dot. For a BMP the bytes must arrive identical,
    // which the next line compares in full.
    ASSERT_TRUE(WriteBitmapFile(bmp, ".BMP", Path("a.bmp")));
    EXPECT_EQ(ReadAll(Path("a.bmp")), bmp);

    ASSERT_TRUE(WriteBitmapFile(Encode(picture, "PNG"), ".PNG", Path("b.bmp")));
    const QImage converted(QString::fromStdString(Path("b.bmp")), "BMP");
    EXPECT_EQ(converted.size(), QSize(30, 20));
    // PNG and BMP both keep these colours exactly, so the pixel can be compared without a
    // tolerance.
    EXPECT_EQ(converted.pixelColor(5, 5), QColor(10, 200, 30));
    // A BMP file starts with the letters BM and a PNG does not, so this shows that the content was
    // converted and not merely stored under a .bmp name.
    EXPECT_EQ(ReadAll(Path("b.bmp"))[0], 'B');
}

TEST_F(WallpaperFileTest, AnUndecodablePictureLeavesTheEarlierFileAsItWas)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto bmp = Encode(picture, "BMP");
    ASSERT_TRUE(WriteBitmapFile(bmp, ".BMP", Path("w.bmp")));
    // Nine characters of plain text under a .JPG type cannot be decoded, so the call must fail
    // before it touches the good file at the same path.
    EXPECT_FALSE(WriteBitmapFile({'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'}, ".JPG", Path("w.bmp")));
    EXPECT_EQ(ReadAll(Path("w.bmp")), bmp);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files).size(), 1);  // no leftover
}

TEST_F(WallpaperFileTest, AFolderThatCannotBeWrittenIsReportedAndNothingIsWritten)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A folder that is a file cannot be written even by root; a read-only one only by others.
    QFile notAFolder(QString::fromStdString(Path("file")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    EXPECT_FALSE(WriteBitmapFile(Encode(picture, "PNG"), ".PNG", Path("file") + "/w.bmp"));
    if (geteuid() != 0) {
        const std::string locked = Path("locked");
        // Mode 0500 lets the owner list and enter the folder but not create anything in it.
        ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
        EXPECT_FALSE(WriteBitmapFile(Encode(picture, "PNG"), ".PNG", locked + "/w.bmp"));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(locked + "/w.bmp")));
    }
}

TEST_F(WallpaperFileTest, DataFolderFollowsXdgDataHome)
{
    setenv("XDG_DATA_HOME", m_folder.path().toLocal8Bit().constData(), 1);
    // The result ends with a slash, so a file name can be appended directly. The call also creates
    // the folder, as the next check shows.
    EXPECT_EQ(UserDataFolder(), Path("lumivane") + "/");
    EXPECT_TRUE(QDir(QString::fromStdString(Path("lumivane"))).exists());
    // A data home that cannot hold the folder: no folder, and the caller is told.
    setenv("XDG_DATA_HOME", "/proc/no-such-place", 1);
    // An empty string is how the failure is reported.
    EXPECT_EQ(UserDataFolder(), "");
    // The variable would otherwise stay set for the tests that run later in this process.
    unsetenv("XDG_DATA_HOME");
}

// The desktop's own program runs with its argument list: a stand-in gsettings early in
// PATH records what it was given.
TEST_F(WallpaperFileTest, GnomeDesktopIsToldThroughGsettings)
{
    const std::string bin = Path("bin");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin)));
    const std::string log = Path("gsettings.log");
    QFile script(QString::fromStdString(bin + "/gsettings"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument is logged in its own brackets and each call ends its line. A path split at its
    // spaces would therefore show up as several bracketed pieces.
    script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" + log + "'; done\necho >> '" + log + "'\n").c_str());
    // Closing writes out the buffered text and ends the write access; Linux can refuse to execute
    // a file that is still open for writing.
    script.close();
    // Without the execute permission the search through PATH would not run this file.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);

    // The path holds a quote, a semicolon and spaces, all of which a shell would act on. The log
    // below must show it as one argument, with only the spaces changed, to %20.
    const bool set = SetDesktopWallpaper("/home/u/it's; rm -rf ~.bmp", true);

    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_TRUE(set);
    const auto bytes = ReadAll(log);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, "[set][org.gnome.desktop.background][picture-options][stretched]\n"
                    "[set][org.gnome.desktop.background][picture-uri][file:///home/u/it's;%20rm%20-rf%20~.bmp]\n"
                    "[set][org.gnome.desktop.background][picture-uri-dark][file:///home/u/it's;%20rm%20-rf%20~.bmp]\n");
}

TEST_F(WallpaperFileTest, ADesktopWithoutItsProgramReportsFailure)
{
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // This folder is never created, so the search for gsettings finds nothing and the MATE calls
    // cannot be run.
    setenv("PATH", Path("empty").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "MATE", 1);
    const bool set = SetDesktopWallpaper("/w.bmp", false);
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_FALSE(set);
}

}  // namespace
}  // namespace lumivane
