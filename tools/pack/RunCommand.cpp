#include "pack/RunCommand.h"

#include "common/SizeText.h"
#include "pack/Manifest.h"
#include "pack/PackageWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumivane::pack {

namespace {

// The signals that end a run from outside: Ctrl-C, a terminal closing, kill.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the signal handler, read by the waiting thread. The engine runs in a process
// group of its own, so Ctrl-C reaches this program alone and the engine hears it once,
// passed on: a second signal would end the engine at once, without its orderly end.
std::atomic<pid_t> g_engine{0};
volatile std::sig_atomic_t g_signal = 0;
static_assert(std::atomic<pid_t>::is_always_lock_free);

void PassOn(int signal)
{
    g_signal = signal;
    if (const pid_t engine = g_engine.load(); engine > 0)
        ::kill(engine, signal);
}

// Passes the end signals on for as long as it lives, and puts the handlers that were there
// back afterwards.
class SignalsPassedOn {
public:
    SignalsPassedOn()
    {
        g_signal = 0;
        g_engine = 0;
        struct sigaction action {};
        action.sa_handler = PassOn;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            ::sigaction(kEndSignals[i], &action, &m_previous[i]);
    }
    ~SignalsPassedOn()
    {
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            ::sigaction(kEndSignals[i], &m_previous[i], nullptr);
        g_engine = 0;
    }
    SignalsPassedOn(const SignalsPassedOn&) = delete;
    SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

private:
    struct sigaction m_previous[std::size(kEndSignals)] {};
};

std::string FindEngine(const std::string& given)
{
    if (!given.empty())
        return given;
    const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/lumivane";
    if (QFileInfo(beside).isExecutable())
        return beside.toStdString();
    return QStandardPaths::findExecutable(QStringLiteral("lumivane")).toStdString();
}

bool DisplayAvailable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Blocks the end signals while it lives: a signal that comes meanwhile waits, and its handler
// runs once they are unblocked.
class EndSignalsBlocked {
public:
    EndSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kEndSignals)
            sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &m_previous);
    }
    ~EndSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    EndSignalsBlocked(const EndSignalsBlocked&) = delete;
    EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;
    const sigset_t& Previous() const { return m_previous; }

private:
    sigset_t m_previous;
};

// The engine in a process group of its own, told to end when this program goes without
// passing a signal on (SIGKILL). The end signals must be blocked by the caller, so that
// none reaches the engine before its process id is known here. Returns the process id,
// or -1 with errno set when the engine could not be started.
pid_t StartEngine(const std::string& saver, Size size, const std::vector<std::string>& environment,
                  const sigset_t& unblocked)
{
    const pid_t parent = ::getpid();
    const std::string sizeText = WindowSizeText(size);
    const char* arguments[] = {saver.c_str(), "--windowed", sizeText.c_str(), nullptr};
    std::vector<const char*> variables;
    for (const std::string& variable : environment)
        variables.push_back(variable.c_str());
    variables.push_back(nullptr);
    // The child writes errno here when the engine does not start; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec from here on.
        ::close(report[0]);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        for (int signal : kEndSignals)
            ::signal(signal, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        ::execve(saver.c_str(), const_cast<char* const*>(arguments), const_cast<char* const*>(variables.data()));
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        errno = error;
        return -1;
    }
    int error = 0;
    ssize_t length = 0;
    do
        length = ::read(report[0], &error, sizeof error);
    while (length < 0 && errno == EINTR);
    ::close(report[0]);
    if (length == sizeof error) {
        ::waitpid(child, nullptr, 0);
        errno = error;
        return -1;
    }
    return child;
}

// This program's environment for the engine, with a settings store of its own in `folder`
// unless one is named already: what the settings dialog once stored for a saver of the same
// name would otherwise stand in for the manifest's settings, and the author would not see
// the change just made.
std::vector<std::string> EngineEnvironment(const std::string& folder)
{
    std::vector<std::string> environment;
    bool storeNamed = false;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("LUMIVANE_REGISTRY=", 0) == 0) {
            // Empty counts as not set, for the engine too.
            if (text.size() == std::strlen("LUMIVANE_REGISTRY="))
                continue;
            storeNamed = true;
        }
        environment.push_back(text);
    }
    if (!storeNamed)
        environment.push_back("LUMIVANE_REGISTRY=" + folder + "/settings.reg");
    return environment;
}

int StatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 1;
}

std::string SaverFileName(const std::string& manifest)
{
    const std::string base = QFileInfo(QString::fromStdString(manifest)).completeBaseName().toStdString();
    return (base.empty() ? std::string("saver") : base) + ".scr";
}

}  // namespace

std::optional<std::string> ParseRunArguments(const std::vector<std::string>& arguments, RunOptions& options)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--size" || argument == "--engine") {
            if (i + 1 >= arguments.size())
                return argument + " needs a value";
            const std::string& value = arguments[++i];
            if (argument == "--engine") {
                options.Engine = value;
                continue;
            }
            const std::optional<Size> size = ParseWindowSize(value);
            if (!size)
                return "not a window size: " + value + " (WIDTHxHEIGHT, as 1280x720; each side "
                       + std::to_string(kSmallestWindowSide) + " to " + std::to_string(kLargestWindowSide) + ")";
            options.WindowSize = *size;
        } else if (!argument.empty() && argument[0] != '-' && options.Manifest.empty()) {
            options.Manifest = argument;
        } else {
            return "unexpected argument " + argument;
        }
    }
    if (options.Manifest.empty())
        return "which manifest?";
    return std::nullopt;
}

int RunInWindow(const RunOptions& options, std::ostream& out, std::ostream& err)
{
    // Mistakes in the manifest first, before anything is built or shown: every error and
    // warning at once, in the manifest's order.
    const ManifestReading reading = ReadManifest(options.Manifest);
    if (!ReportManifest(options.Manifest, reading, err)) {
        const int errors = reading.ErrorCount();
        err << "lumivane-pack: " << options.Manifest << ": " << errors << (errors == 1 ? " error" : " errors")
            << "; nothing run\n";
        return 1;
    }
    const PackageDescription& description = reading.Description;

    const std::string engine = FindEngine(options.Engine);
    if (engine.empty() || ::access(engine.c_str(), X_OK) != 0) {
        err << "lumivane-pack: " << (engine.empty() ? std::string("lumivane") : engine)
            << ": no engine there (looked beside lumivane-pack and on the PATH); name it with --engine PATH\n";
        return 1;
    }
    if (!DisplayAvailable()) {
        err << "lumivane-pack: no display to show the window on: DISPLAY and WAYLAND_DISPLAY are not set "
               "(run it in a desktop session)\n";
        return 1;
    }

    // From here on a signal is passed on to the engine or, before it runs, stops the run;
    // either way the folder below is deleted on the way out.
    const SignalsPassedOn passedOn;
    // Made with mode 0700 under $TMPDIR: nobody else reads or replaces the saver.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/lumivane-run-XXXXXX"));
    if (!folder.isValid()) {
        err << "lumivane-pack: cannot make a temporary folder in " << QDir::tempPath().toStdString() << ": "
            << folder.errorString().toStdString() << "\n";
        return 1;
    }
    const std::string saver = folder.filePath(QString::fromStdString(SaverFileName(options.Manifest))).toStdString();
    QElapsedTimer building;
    building.start();
    try {
        bool wasSaver = false;
        EngineLength(engine, &wasSaver);
        if (wasSaver)
            err << "lumivane-pack: note: " << engine << " is a saver; its engine part is used\n";
        WritePackage(description, saver, engine, &err);
    } catch (const std::exception& error) {
        err << "lumivane-pack: " << error.what() << "\n";
        return 1;
    }
    out << "lumivane-pack: built in " << building.elapsed() << " ms; playing in a " << WindowSizeText(options.WindowSize)
        << " window (Esc, q or closing the window ends it)" << std::endl;

    pid_t child = -1;
    {
        const EndSignalsBlocked blocked;
        // A signal while the saver was built ends the run here; one from now on waits until
        // the engine's id is known, and is passed on to it then.
        if (g_signal != 0)
            return 128 + g_signal;
        child = StartEngine(saver, options.WindowSize, EngineEnvironment(folder.path().toStdString()),
                            blocked.Previous());
        if (child < 0) {
            err << "lumivane-pack: cannot start " << saver << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        g_engine = child;
    }
    int waitStatus = 0;
    while (::waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            err << "lumivane-pack: lost the engine: " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    return StatusOf(waitStatus);
}

}  // namespace lumivane::pack
