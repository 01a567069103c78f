/*
 * Runs the Flash player as a child process and talks to it over its standard streams. The
 * constructor starts the program and waits for it; afterwards each command goes out as one line on
 * its input, and a movie's raw bytes follow their load line. What the child prints is gathered in
 * a buffer, cut at newlines and turned into callbacks or changes of the playing flag. Output and
 * process end arrive as Qt signals, so the playing flag follows the child only while Qt processes
 * events.
 */
#include "platform/FlashHostProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include "common/Trace.h"
#include "swf/HostProtocol.h"

namespace lumivane {

QString FlashHostProcess::FindHostProgram()
{
    const QString configured = qEnvironmentVariable("LUMIVANE_FLASH_HOST");
    // A configured path that is not executable gives an empty string; the search does not go on to
    // the other places.
    if (!configured.isEmpty())
        return QFileInfo(configured).isExecutable() ? configured : QString();
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {folder + "/lumivane-flash", folder + "/../bin/lumivane-flash"}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QStandardPaths::findExecutable("lumivane-flash");
}

FlashHostProcess::FlashHostProcess(const QString& program, QWidget& panel, bool soundOn)
{
    if (program.isEmpty())
        return;
    // Calling winId() makes the panel a native window if it is not one yet, so the child gets an
    // id it can use as parent.
    QStringList arguments{"--parent", QString::number(panel.winId()), "--size", QString::number(panel.width()),
                          QString::number(panel.height())};
    if (!soundOn)
        arguments << "--mute";
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // The browser engine talks a lot on standard error: shown only when tracing.
    if (qEnvironmentVariableIntValue("LUMIVANE_TRACE") || qEnvironmentVariableIntValue("LUMIVANE_FLASH_DEBUG"))
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        m_process.setStandardErrorFile(QProcess::nullDevice());
    // The host dies with the engine, however the engine ends.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The handlers are connected before start(), so a failure to start reaches them too.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { ReadEvents(); });
    QObject::connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        Trace("Flash host ended with status " + std::to_string(code));
        m_playing = false;
    });
    QObject::connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) { m_playing = false; });
    m_process.start();
    m_started = m_process.waitForStarted(5000);
    if (!m_started)
        Trace("Flash host did not start: " + m_process.errorString().toStdString());
}

FlashHostProcess::~FlashHostProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its input ends the host; one that does not end at once is killed.
    m_process.closeWriteChannel();
    // The two waits bound how long destruction can block: 1.5 seconds for a willing exit, then one
    // more after the kill.
    if (!m_process.waitForFinished(1500)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void FlashHostProcess::Send(const std::vector<std::string>& fields)
{
    // Commands for a child that is not running are dropped, not queued.
    if (m_process.state() != QProcess::Running)
        return;
    std::string line = HostLine(fields);
    line += '\n';
    m_process.write(line.data(), static_cast<qint64>(line.size()));
}

void FlashHostProcess::LoadMovie(const std::vector<std::uint8_t>& movie)
{
    m_playing = false;
    // The size goes first because the movie's bytes are sent raw, with no newline after them: a
    // 5-byte movie is the load line followed by exactly five bytes.
    Send({"load", std::to_string(movie.size())});
    if (m_process.state() == QProcess::Running)
        m_process.write(reinterpret_cast<const char*>(movie.data()), static_cast<qint64>(movie.size()));
}

void FlashHostProcess::Play()
{
    // Set from the process state, without waiting for an answer; a later stopped or error event,
    // or the end of the process, clears it.
    m_playing = Running();
    Send({"play"});
}

void FlashHostProcess::Stop()
{
    m_playing = false;
    Send({"stop"});
}

void FlashHostProcess::Unload()
{
    m_playing = false;
    Send({"unload"});
}

// The message states muting, so the value is inverted: sound on sends 0.
void FlashHostProcess::SetSoundOn(bool on) { Send({"mute", on ? "0" : "1"}); }

void FlashHostProcess::SetSize(int width, int height)
{
    Send({"size", std::to_string(width), std::to_string(height)});
}

void FlashHostProcess::ReadEvents()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // One read may hold several lines or part of one. After "a\nb" arrives, "a" is handled and "b"
    // waits in the buffer for its newline.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        HandleEvent(HostFields(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))));
    }
    // A host that talks without end is cut off: the engine never buffers without bound.
    if (static_cast<std::size_t>(m_pending.size()) > kMaxHostLine) {
        Trace("Flash host sent an overlong line; it is stopped");
        m_pending.clear();
        m_playing = false;
        m_process.kill();
    }
}

void FlashHostProcess::HandleEvent(const std::vector<std::string>& fields)
{
    // The first field names the event and must exist; kinds not listed here are ignored.
    const std::string& kind = fields[0];
    if (kind == "command" && fields.size() >= 2) {
        if (ScriptCommand)
            ScriptCommand(fields[1], fields.size() >= 3 ? fields[2] : std::string());
    } else if (kind == "stopped") {
        m_playing = false;
    } else if (kind == "error") {
        Trace("Flash host: " + (fields.size() >= 2 ? fields[1] : std::string()));
        m_playing = false;
    } else if (kind == "frame") {
        Trace("Flash movie shows its first frame");
        if (FirstFrame)
            FirstFrame();
    }
}

}  // namespace lumivane
