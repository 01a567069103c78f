#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ModeFlags.h"
#include "app/RunMode.h"
#include "app/SaverWindow.h"
#include "config/AboutWindow.h"
#include "platform/Desktop.h"
#include "platform/QtUiDispatcher.h"
#include "platform/TerminationSignals.h"

#ifndef LUMIVANE_VERSION
#define LUMIVANE_VERSION "unknown"
#endif

namespace {

// The status of a run whose arguments were not understood.
constexpr int kUsageStatus = 2;

std::string ProgramName(const char* argv0)
{
    const std::string path = argv0 ? argv0 : "lumivane";
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char* argv[])
{
    using namespace lumivane;
    // First of all, so that a host's SIGTERM during start-up ends the run in order too.
    TerminationSignals::Install();

    // --help, --version and wrong arguments are answered without a display.
    const char* hostWindow = std::getenv("XSCREENSAVER_WINDOW");
    const std::string invokedName = argc > 0 ? std::string(argv[0]) : std::string();
    {
        const std::vector<std::string> raw(argv + std::min(argc, 1), argv + argc);
        const RunModeChoice early = SelectRunMode(invokedName, raw, hostWindow);
        const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
        switch (early.Mode) {
        case RunMode::Help:
            std::fputs(UsageText(program).c_str(), stdout);
            return 0;
        case RunMode::Version:
            std::printf("%s (Lumivane engine) %s\n", program.c_str(), LUMIVANE_VERSION);
            return 0;
        case RunMode::UsageError:
            std::fprintf(stderr, "%s: %s\n%s", program.c_str(), early.Error.c_str(), UsageText(program).c_str());
            return kUsageStatus;
        default:
            break;
        }
    }

    // Every frame is drawn in software; only the video widget would take OpenGL, and on
    // X servers without a real GPU (Xvfb, llvmpipe) its picture then stays black. Without
    // the GL integration it converts the frames itself, which works everywhere. A value the
    // user set wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(ApplicationTitle()));
    QApplication::setWindowIcon(ProgramIcon());
    QtUiDispatcher dispatcher;
    InstallUiDispatcher(&dispatcher);

    // The toolkit has taken its own options (-display, -platform, ...) out of these.
    std::vector<std::string> arguments;
    const QStringList all = QApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdString());
    // The package is read from the program file itself; the run mode is decided by the name
    // the program was started under, so a link named *.exe runs as a presentation.
    const std::string executable = QApplication::applicationFilePath().toStdString();

    int result = 0;
    {
        TSSWindow window(SelectRunMode(invokedName.empty() ? executable : invokedName, arguments, hostWindow),
                         executable);
        if (!TerminateRequested()) {
            TerminationSignals::SetHandler([&window](int) { window.EndRun(); });
            if (!Modes().SaverMode)
                window.CreateDialogWindows();
            window.show();
            result = QApplication::exec();
            TerminationSignals::SetHandler({});
        } else {
            result = window.ExitStatus();
        }
    }
    if (!DeferredExitUrl().empty())
        OpenAddress(DeferredExitUrl());
    InstallUiDispatcher(nullptr);
    return result;
}
