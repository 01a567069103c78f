#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace lumivane {

// The Flash host `lumivane-flash` as a child process whose window lives inside a native
// widget of ours. The engine never loads a browser engine itself. The host dies with the
// engine (parent-death signal, and it ends when its input closes), and a host that ends or
// fails only stops its movie.
class FlashHostProcess final : public QObject {
public:
    // Where the host program is: LUMIVANE_FLASH_HOST, else beside the running program or
    // in the bin folder beside its folder (a build), else on the PATH. Empty when none.
    static QString FindHostProgram();

    // Starts the host inside `panel` (made native). Started() is false when the program is
    // missing or did not start.
    FlashHostProcess(const QString& program, QWidget& panel, bool soundOn);
    ~FlashHostProcess() override;
    bool Started() const { return m_started; }

    void LoadMovie(const std::vector<std::uint8_t>& movie);
    void Play();
    void Stop();
    void Unload();
    void SetSoundOn(bool on);
    void SetSize(int width, int height);
    // True from Play until the movie's timeline stops, the movie fails or the host ends.
    bool IsPlaying() const { return m_playing; }
    bool Running() const { return m_process.state() != QProcess::NotRunning; }

    std::function<void(const std::string&, const std::string&)> ScriptCommand;
    // The first frame of the current movie is on screen (for timing traces).
    std::function<void()> FirstFrame;

private:
    void Send(const std::vector<std::string>& fields);
    void ReadEvents();
    void HandleEvent(const std::vector<std::string>& fields);

    QProcess m_process;
    bool m_started = false;
    bool m_playing = false;
    QByteArray m_pending;
};

}  // namespace lumivane
