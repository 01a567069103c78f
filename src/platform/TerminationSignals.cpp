/*
 * Turns a termination signal into an ordinary call on the user-interface thread. Install creates
 * the pipe before it sets the signal actions, so OnSignal has an end to write to. The notifier
 * made by SetHandler runs ReadPipe, which passes the number to g_handler; until then the byte
 * waits in the pipe.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "common/Trace.h"

namespace lumivane {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_received{false};
// User-interface thread only.
std::unique_ptr<QSocketNotifier> g_notifier;
TerminationSignals::Handler g_handler;

// Only async-signal-safe calls here: write and _exit.
void OnSignal(int signal)
{
    // The flag is never reset, so a second SIGINT exits with 128 + 2 = 130.
    if (g_received.exchange(true))
        _exit(TerminationSignals::ImmediateExitStatus(signal));
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &number, 1);
    errno = saved;
}

void ReadPipe()
{
    unsigned char number = 0;
    if (read(g_pipe[0], &number, 1) != 1)
        return;
    Trace("Signal " + std::to_string(number) + " received");
    if (g_handler)
        g_handler(number);
}

}  // namespace

void TerminationSignals::Install()
{
    if (g_pipe[0] >= 0)
        return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void TerminationSignals::SetHandler(Handler handler)
{
    g_handler = std::move(handler);
    if (!g_handler) {
        g_notifier.reset();
        return;
    }
    // With a notifier in place, only g_handler is replaced.
    if (g_pipe[0] < 0 || g_notifier)
        return;
    g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] { ReadPipe(); });
}

}  // namespace lumivane
