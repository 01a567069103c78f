#pragma once

// Test support: what reaches the sound server, and small media files made on the spot.
//
// SoundSink records the monitor of the default sink of the PulseAudio server the tests run
// against (scripts/sound-server.sh starts one with a null sink) through parec, while the
// Qt event loop keeps running for the players under test.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::test {

// Why sound cannot be checked here, or nothing when it can.
inline std::optional<std::string> SoundSinkUnavailable()
{
    if (QStandardPaths::findExecutable("parec").isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty())
        return "parec or pactl is not installed (pulseaudio-utils)";
    QProcess info;
    info.start("pactl", {"info"});
    if (!info.waitForFinished(5000) || info.exitStatus() != QProcess::NormalExit || info.exitCode() != 0)
        return "no PulseAudio server is reachable (scripts/sound-server.sh starts one)";
    return std::nullopt;
}

// Runs the event loop for ms milliseconds (or until done() is true).
template <typename Done>
bool SpinUntil(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

inline void Spin(int ms)
{
    SpinUntil([] { return false; }, ms);
}

class SoundSink {
public:
    SoundSink()
    {
        m_recorder.start("parec", {"-d", "@DEFAULT_MONITOR@", "--raw", "--format=s16le", "--channels=1",
                                   "--rate=8000", "--latency-msec=20"});
        m_recorder.waitForStarted(5000);
    }
    ~SoundSink()
    {
        m_recorder.kill();
        m_recorder.waitForFinished(5000);
    }

    // The loudest sample recorded since the last call (0 .. 32768).
    int TakePeak()
    {
        const QByteArray bytes = m_recorder.readAllStandardOutput();
        int peak = 0;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                          (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

    // Keeps the event loop running until something audible reaches the sink.
    bool WaitForSound(int timeoutMs)
    {
        return SpinUntil([this] { return TakePeak() > kAudible; }, timeoutMs);
    }
    // Keeps the event loop running for ms and returns the loudest sample heard meanwhile.
    int PeakDuring(int ms)
    {
        TakePeak();
        int peak = 0;
        SpinUntil([&] {
            peak = std::max(peak, TakePeak());
            return false;
        }, ms);
        return std::max(peak, TakePeak());
    }

    static constexpr int kAudible = 1000;

private:
    QProcess m_recorder;
};

// A mono 16-bit WAV file with a sine tone, made in memory.
inline std::vector<std::uint8_t> SineWav(int milliseconds, double frequency = 440.0, int rate = 22050)
{
    const std::uint32_t samples = static_cast<std::uint32_t>(static_cast<std::int64_t>(rate) * milliseconds / 1000);
    const std::uint32_t dataSize = samples * 2;
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + dataSize);
    const auto put32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto put16 = [&wav](std::uint16_t v) {
        wav.push_back(static_cast<std::uint8_t>(v));
        wav.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto tag = [&wav](const char* t) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    put32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataSize);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double value = std::sin(2.0 * M_PI * frequency * i / rate) * 20000.0;
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    return wav;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A test clip made by ffmpeg (a test picture with a tone); false when ffmpeg is missing or
// fails. The codecs follow the file's type.
inline bool MakeClip(const std::string& path, int width, int height, double seconds, bool withSound = true)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        return false;
    const QString file = QString::fromStdString(path);
    const QString type = file.section('.', -1).toLower();
    QStringList video;
    QStringList audio;
    QStringList format;
    if (type == "asf" || type == "wmv") {
        video = {"-c:v", "wmv2"};
        audio = {"-c:a", "wmav2"};
    } else if (type == "avi") {
        video = {"-c:v", "mpeg4"};
        audio = {"-c:a", "mp3"};
    } else if (type == "mpeg" || type == "mpg") {
        video = {"-c:v", "mpeg1video"};
        audio = {"-c:a", "mp2"};
        format = {"-f", "mpeg"};
    } else if (type == "webm") {
        video = {"-c:v", "libvpx", "-b:v", "200k"};
        audio = {"-c:a", "libvorbis"};
    } else {
        video = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        audio = {"-c:a", type == "mkv" ? "libvorbis" : "aac"};
    }
    const QString duration = QString::number(seconds);
    QStringList arguments = {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             QString("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(duration)};
    if (withSound)
        arguments << "-f" << "lavfi" << "-i" << QString("sine=frequency=660:duration=%1").arg(duration) << audio;
    else
        arguments << "-an";
    arguments << video << format << "-shortest" << file;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

}  // namespace lumivane::test
