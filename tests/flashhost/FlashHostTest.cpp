// The Flash host as the engine drives it: generated movies played by the real lumivane-flash
// on a virtual display of the test's own. Skipped when the host or Xvfb is not there.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>
#include <string>

#include "SoundSink.h"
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
        // LUMIVANE_FLASH_DEBUG=1 shows the host's page messages while a test runs.
        if (!qEnvironmentVariableIntValue("LUMIVANE_FLASH_DEBUG"))
            m_process.setStandardErrorFile(QProcess::nullDevice());
        else
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
        // The sound sink's recorder is read through the event loop.
        static int argc = 1;
        static char name[] = "flashhost-test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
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
        return WriteSwfMovie(Plan(ending, frames, fill, compression));
    }
    static SwfMovieSpec Plan(SwfEnding ending, std::uint16_t frames, std::uint32_t fill,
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
        return plan;
    }

    // The host answers is-playing with the given state.
    void ExpectPlaying(const char* state)
    {
        host->Send({"is-playing"});
        const auto playing = host->WaitFor({"playing"});
        ASSERT_TRUE(playing) << "the host did not answer";
        EXPECT_EQ((*playing)[1], state);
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

TEST_F(FlashHost, MovieSoundIsHeardOnlyWhileNotMuted)
{
    if (const auto reason = test::SoundSinkUnavailable())
        GTEST_SKIP() << *reason;
    test::SoundSink sink;
    SwfMovieSpec plan = Plan(SwfEnding::Loop, 24, 0x00FFFF);
    plan.ToneHz = 440;
    // The host started muted: the tone on the movie's first frame is not heard either.
    host->Load(WriteSwfMovie(plan));
    ASSERT_TRUE(host->WaitFor({"frame"}));
    EXPECT_LT(sink.PeakDuring(2500), test::SoundSink::kAudible);
    host->Send({"mute", "0"});
    EXPECT_TRUE(sink.WaitForSound(20000)) << "the movie's tone never reached the sound server";
    host->Send({"mute", "1"});
    test::Spin(500);  // what was already on its way to the speakers
    EXPECT_LT(sink.PeakDuring(2000), test::SoundSink::kAudible);
    ExpectPlaying("1");
}

TEST_F(FlashHost, FloodOfScriptCommandsIsCappedAndQuitStillPasses)
{
    // 60 commands a second for three seconds, then "quit".
    SwfMovieSpec plan = Plan(SwfEnding::Quit, 180, 0xFF00FF);
    plan.FrameRate = 60;
    plan.CommandEveryFrame = "flood";
    host->Load(WriteSwfMovie(plan));
    ASSERT_TRUE(host->WaitFor({"frame"}));
    QElapsedTimer clock;
    clock.start();
    int floods = 0;
    bool quit = false;
    while (!quit) {
        const auto event = host->WaitFor({"command", "error"});
        ASSERT_TRUE(event) << "no \"quit\" after " << floods << " commands";
        ASSERT_EQ((*event)[0], "command");
        quit = (*event)[1] == "quit";
        floods += quit ? 0 : 1;
    }
    // At most 20 in any second the host counted, and the host counted within this time.
    EXPECT_LE(floods, 20 * (clock.elapsed() / 1000 + 2));
    EXPECT_GT(floods, 0);
    // The movie rests on its last frame.
    const auto stopped = host->WaitFor({"stopped", "error"});
    ASSERT_TRUE(stopped);
    EXPECT_EQ((*stopped)[0], "stopped");
    ExpectPlaying("0");
}

TEST_F(FlashHost, MovieOpensNoAddressAndPlaysOn)
{
    // A web server on the loopback address that counts who comes.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int visits = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* visitor = server.nextPendingConnection()) {
            ++visits;
            visitor->close();
        }
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.serverPort());
    SwfMovieSpec plan = Plan(SwfEnding::Stop, 36, 0x808000);
    plan.OpenOnFirstFrame = {{base + "/page", ""},           {base + "/window", "_blank"},
                             {base + "/movie.swf", "_level1"}, {"file:///etc/hostname", ""},
                             {"file:///etc/hostname", "_level2"}, {"javascript:alert(1)", ""}};
    host->Load(WriteSwfMovie(plan));
    // The movie went on to its end in the same page: the host reports its stop.
    const auto stopped = host->WaitFor({"stopped", "error"});
    ASSERT_TRUE(stopped);
    EXPECT_EQ((*stopped)[0], "stopped");
    test::Spin(1000);  // time for a late request to arrive
    EXPECT_EQ(visits, 0);
    // The page is still the player's: a new movie plays.
    host->Load(Movie(SwfEnding::Stop, 4, 0x0000FF));
    EXPECT_TRUE(host->WaitFor({"frame"}));
}

}  // namespace
}  // namespace lumivane
