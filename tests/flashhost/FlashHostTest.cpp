// The Flash host as the engine drives it: generated movies played by the real lumivane-flash
// on a virtual display of the test's own. Skipped when the host or Xvfb is not there.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <optional>
#include <string>

#include "swf/HostProtocol.h"
#include "swfgen/SwfWriter.h"

namespace lumivane {
namespace {

// Generous: starting a browser engine and compiling the player takes seconds on a busy
// machine. Nothing below waits this long unless something is broken.
constexpr int kPatienceMs = 90000;

class VirtualDisplay {
public:
    VirtualDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        m_server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(20000))
            number += m_server.readAllStandardOutput();
        if (!number.trimmed().isEmpty())
            Name = ":" + QString::fromLatin1(number.trimmed());
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString Name;

private:
    QProcess m_server;
};

class Host {
public:
    Host(const QString& program, const QString& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, {"--size", "200", "150", "--mute"});
        m_process.waitForStarted(10000);
    }
    ~Host()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    void Load(const std::vector<std::uint8_t>& movie)
    {
        Send({"load", std::to_string(movie.size())});
        m_process.write(reinterpret_cast<const char*>(movie.data()), static_cast<qint64>(movie.size()));
    }
    void Send(const std::vector<std::string>& fields)
    {
        const std::string line = HostLine(fields) + "\n";
        m_process.write(line.data(), static_cast<qint64>(line.size()));
    }
    // The next event whose verb is one of `verbs`, skipping the others; none on timeout.
    std::optional<std::vector<std::string>> WaitFor(std::initializer_list<const char*> verbs, int ms = kPatienceMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            qsizetype end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                const std::vector<std::string> fields = HostFields(m_buffer.left(end).toStdString());
                m_buffer.remove(0, end + 1);
                for (const char* verb : verbs)
                    if (fields[0] == verb)
                        return fields;
            }
            if (m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(200);
            m_buffer += m_process.readAllStandardOutput();
        }
        return std::nullopt;
    }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_buffer;
};

QImage Screenshot(const QString& display)
{
    QProcess import;
    import.start("import", {"-display", display, "-window", "root", "png:-"});
    import.waitForFinished(20000);
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

class FlashHost : public testing::Test {
protected:
    void SetUp() override
    {
        const QString program = QStringLiteral(LUMIVANE_FLASH_HOST_PATH);
        if (!QFileInfo(program).isExecutable())
            GTEST_SKIP() << "lumivane-flash is not built (Qt WebEngine or Ruffle missing)";
        if (QStandardPaths::findExecutable("import").isEmpty())
            GTEST_SKIP() << "ImageMagick's import is not installed";
        display = std::make_unique<VirtualDisplay>();
        if (display->Name.isEmpty())
            GTEST_SKIP() << "Xvfb could not start";
        host = std::make_unique<Host>(program, display->Name);
        ASSERT_TRUE(host->WaitFor({"ready"})) << "the host never became ready";
    }

    static std::vector<std::uint8_t> Movie(SwfEnding ending, std::uint16_t frames, std::uint32_t fill,
                                           SwfCompression compression = SwfCompression::None)
    {
        SwfMovieSpec plan;
        plan.Width = 200;
        plan.Height = 150;
        plan.Background = 0x000000;
        plan.Fill = fill;
        plan.FrameRate = 24;
        plan.FrameCount = frames;
        plan.Ending = ending;
        plan.Compression = compression;
        return WriteSwfMovie(plan);
    }

    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<Host> host;
};

TEST_F(FlashHost, PlaysMoviesReportsTheirStopAndTheirQuitAndEndsWithItsInput)
{
    // A looping movie of one colour shows that colour and never reports a stop.
    host->Load(Movie(SwfEnding::Loop, 12, 0xFF0000, SwfCompression::Lzma));
    ASSERT_TRUE(host->WaitFor({"frame"}));
    QElapsedTimer clock;
    clock.start();
    QRgb centre = 0;
    while (clock.elapsed() < kPatienceMs) {
        const QImage shot = Screenshot(display->Name);
        if (!shot.isNull() && (centre = shot.pixel(100, 75)) == qRgb(255, 0, 0))
            break;
    }
    EXPECT_EQ(centre, qRgb(255, 0, 0));
    host->Send({"is-playing"});
    const auto playing = host->WaitFor({"playing", "stopped"});
    ASSERT_TRUE(playing);
    EXPECT_EQ((*playing)[0], "playing");
    EXPECT_EQ((*playing)[1], "1");

    // A movie that stops after a few frames reports it.
    host->Load(Movie(SwfEnding::Stop, 6, 0x00FF00, SwfCompression::Zlib));
    const auto stopped = host->WaitFor({"stopped", "error"});
    ASSERT_TRUE(stopped);
    EXPECT_EQ((*stopped)[0], "stopped");

    // A movie that sends "quit" passes it on.
    host->Load(Movie(SwfEnding::Quit, 4, 0x0000FF));
    const auto command = host->WaitFor({"command", "error"});
    ASSERT_TRUE(command);
    EXPECT_EQ(*command, (std::vector<std::string>{"command", "quit", ""}));

    // Not a movie: an error, and the host stays up.
    host->Load({'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    EXPECT_TRUE(host->WaitFor({"error"}));

    // The engine ending closes the pipe: the host ends.
    host->Process().closeWriteChannel();
    EXPECT_TRUE(host->Process().waitForFinished(30000));
}

}  // namespace
}  // namespace lumivane
