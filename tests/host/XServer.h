#pragma once

// What the tests of the engine as a process share: waiting without measuring time, and an
// X server of the test's own.

#include <QByteArray>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace lumivane {

// Generous limits for things that happen in well under a second; the tests never measure
// how long anything takes, they only stop waiting for what never comes.
constexpr int kStartMs = 30000;
constexpr int kEndMs = 20000;

inline bool WaitUntil(const std::function<bool()>& condition, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::string Hex(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// An X server for one test suite: Xvfb on a display number it picks itself.
class XServer {
public:
    XServer()
    {
        m_process.setProgram(QStringLiteral("Xvfb"));
        m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        m_process.start();
        if (!m_process.waitForStarted(kStartMs))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_process.waitForReadyRead(kStartMs))
            number += m_process.readAllStandardOutput();
        if (!number.contains('\n'))
            return;
        m_name = ":" + number.trimmed().toStdString();
        m_display = XOpenDisplay(m_name.c_str());
    }
    ~XServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_process.terminate();
        m_process.waitForFinished(kEndMs);
    }
    Display* Connection() const { return m_display; }
    const std::string& Name() const { return m_name; }

private:
    QProcess m_process;
    std::string m_name;
    Display* m_display = nullptr;
};

}  // namespace lumivane
