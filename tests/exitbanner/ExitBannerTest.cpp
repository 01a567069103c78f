/*
 * Tests the exit banner: which pictures load, which addresses may be opened, where the window
 * sits, what a click does and that it shows once per run. Pictures go through a real package:
 * Saver packs one, reads the trailer back and hands on the position and sizes found there. An
 * opened address ends up in a file, because the fixture puts a small script in place of the open
 * command and Opened reads what it wrote. The once-per-run state outlives a test, so the fixture
 * resets it before and after each one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <zlib.h>

#include "exitbanner/ExitBanner.h"
#include "pack/PackageWriter.h"
#include "package/PackageReader.h"

namespace lumivane {
namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Set before the QApplication is made, since its constructor picks the platform plugin.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "lumivane-tests-exitbanner";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_application; }

private:
    QApplication* m_application = nullptr;
};
// Registered during static initialisation, so the application exists before the first test makes a
// widget. GoogleTest owns and deletes the environment.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// A PNG whose header (with a right checksum) claims another size than its pixels hold.
pack::Bytes PngClaiming(std::uint32_t width, std::uint32_t height)
{
    pack::Bytes png = pack::MakePicture(4, 4, 0xFF0000FF);
    // Width and height are big-endian at offsets 16 and 20, after the signature, chunk length and
    // chunk type. 20000 is 0x4E20, so its bytes become 00 00 4E 20.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The checksum covers the 4 bytes of chunk type and 13 of header data, 17 from offset 12, and
    // is stored right behind them at 29. It must be computed after the sizes are written.
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// Sends both halves of a left click straight to the widget. sendEvent is synchronous, so the
// handlers have run by the time this returns.
void Click(QWidget& widget)
{
    const QPointF centre(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

class ExitBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ResetExitBanner();
        // The opened address goes to a file instead of a browser.
        m_opened = Path("opened.txt");
        const std::string script = Path("open.sh");
        QFile file(QString::fromStdString(script));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes no newline after the address, so Opened can be compared with it exactly.
        file.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + m_opened + "'\n").c_str());
        // Closed before use, so that the script is complete on disk and not still open for writing
        // when it is run.
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv("LUMIVANE_OPEN_COMMAND", script.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("LUMIVANE_OPEN_COMMAND");
        ResetExitBanner();
    }

    std::string Path(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)).toStdString(); }

    // Writes the banner into a package and describes where it lies. The path is the same for each
    // call, so use a source before asking for the next one.
    ExitBannerSource Saver(const pack::Bytes& banner, const std::string& type, const std::string& url = {})
    {
        pack::PackageDescription d;
        d.Texts.SaverName = "Banner Test";
        d.ExitBanner.Data = banner;
        d.ExitBanner.Compressed = true;
        d.Trailer.ExitBannerType = type;
        d.Texts.ExitBannerUrl = url;
        const std::string path = Path("saver.scr");
        pack::WritePackage(d, path);
        PackageReader reader(path);
        // The block position and the sizes below come from the trailer, so it has to be read
        // first.
        reader.ReadTrailer();
        ExitBannerSource source;
        source.PackagePath = path;
        source.BlockPosition = reader.Blocks().ExitBanner;
        source.StoredSize = reader.Trailer().ExitBannerStoredSize;
        source.Size = reader.Trailer().ExitBannerSize;
        source.Type = type;
        source.Url = url;
        return source;
    }

    // What the open command received, waiting a little for the detached process.
    std::string Opened() const
    {
        // 100 tries 20 ms apart give the script about two seconds; after that the result is empty.
        for (int i = 0; i < 100; ++i) {
            QFile file(QString::fromStdString(m_opened));
            if (file.open(QIODevice::ReadOnly))
                return file.readAll().toStdString();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    QTemporaryDir m_folder;
    std::string m_opened;
};

TEST_F(ExitBannerTest, OnlyADecodablePictureOfAcceptableSizeIsLoaded)
{
    struct Case {
        const char* Name;
        pack::Bytes Banner;
        const char* Type;
        bool Loads;
    };
    const Case cases[] = {
        {"png", pack::MakePicture(60, 40, 0xFF336699), ".PNG", true},
        {"jpeg", pack::MakePicture(60, 40, 0xFF336699, "JPG"), ".JPG", true},
        {"text", pack::Bytes{'h', 'e', 'l', 'l', 'o'}, ".PNG", false},
        {"20000 x 20000", PngClaiming(20000, 20000), ".PNG", false},
    };
    for (const Case& c : cases) {
        const QImage picture = LoadExitBannerPicture(Saver(c.Banner, c.Type));
        EXPECT_EQ(!picture.isNull(), c.Loads) << c.Name;
        if (c.Loads) {
            EXPECT_EQ(picture.size(), QSize(60, 40)) << c.Name;
        }
    }
    // A package without banner data gives a null picture, not an error.
    ExitBannerSource none = Saver({}, ".PNG");
    EXPECT_TRUE(LoadExitBannerPicture(none).isNull());
}

TEST(IsBannerAddress, OnlyWebAddressesAreOpened)
{
    EXPECT_TRUE(IsBannerAddress("https://example.org/thanks"));
    EXPECT_TRUE(IsBannerAddress("HTTP://example.org"));
    // Besides other schemes, this covers a plain path, text that a command would take for an
    // option, and a web scheme with no host behind it.
    for (const char* hostile : {"", "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "-e sh",
                                "ftp://example.org", "http://", "smb://server/share"})
        EXPECT_FALSE(IsBannerAddress(hostile)) << hostile;
}

TEST_F(ExitBannerTest, WindowIsCentredWithTheGlyphInItsCorner)
{
    TExitWindow window(QImage(300, 100, QImage::Format_RGB32), "https://example.org/");
    window.PlaceOn(Rect::FromSize(0, 0, 800, 600));
    // (800 - 300) / 2 = 250 across and (600 - 100) / 2 = 250 down.
    EXPECT_EQ(window.pos(), QPoint(250, 250));
    EXPECT_EQ(window.size(), QSize(300, 100));
    EXPECT_EQ(window.CloseGlyph()->geometry(), QRect(300 - 9 - 21, 8, 21, 21));
    EXPECT_EQ(window.CloseGlyph()->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(window.Banner()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Exit Banner"));

    // Larger than the screen: still centred, overhanging on every side.
    TExitWindow large(QImage(1000, 700, QImage::Format_RGB32), "");
    large.PlaceOn(Rect::FromSize(100, 0, 800, 600));
    // 100 + (800 - 1000) / 2 = 0 across and (600 - 700) / 2 = -50 down: the screen's own offset
    // counts too.
    EXPECT_EQ(large.pos(), QPoint(100 - 100, -50));
    // Without an address the picture does not offer itself as a link.
    EXPECT_EQ(large.Banner()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ExitBannerTest, ClickOnThePictureOpensTheAddressAndCloses)
{
    TExitWindow window(QImage(200, 100, QImage::Format_RGB32), "https://example.org/thanks");
    window.show();
    Click(*window.Banner());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Opened(), "https://example.org/thanks");
}

TEST_F(ExitBannerTest, ClickOnTheGlyphOrAHostileAddressOnlyCloses)
{
    TExitWindow window(QImage(200, 100, QImage::Format_RGB32), "https://example.org/thanks");
    window.show();
    Click(*window.CloseGlyph());
    EXPECT_FALSE(window.isVisible());

    TExitWindow hostile(QImage(200, 100, QImage::Format_RGB32), "file:///etc/passwd");
    hostile.show();
    Click(*hostile.Banner());
    EXPECT_FALSE(hostile.isVisible());
    // That nothing happens cannot be polled for, so a wrongly started script gets time to write.
    // The file would betray either of the two clicks.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_opened)));
}

TEST_F(ExitBannerTest, ShownModallyAtMostOncePerRun)
{
    const ExitBannerSource source = Saver(pack::MakePicture(60, 40, 0xFF336699), ".PNG");
    int shown = 0;
    // Closes the banner once it is up, as a user would.
    auto closeWhenShown = [&shown] {
        // Queued before the banner is shown, the timer fires in the event loop that runs while the
        // banner is up. With no modal window it counts nothing.
        QTimer::singleShot(0, [&shown] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++shown;
                modal->close();
            }
        });
    };
    closeWhenShown();
    DisplayExitBanner(source, Rect::FromSize(0, 0, 640, 480));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ExitBannerDisplayed());
    closeWhenShown();
    DisplayExitBanner(source, Rect::FromSize(0, 0, 640, 480));
    // With no banner, no event loop has run the second timer yet. Running it here shows that no
    // modal window is up, and uses it while the captured counter still exists.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace lumivane
