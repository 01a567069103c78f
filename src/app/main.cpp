#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <string>
#include <vector>

#include "app/ModeFlags.h"
#include "app/RunMode.h"
#include "app/SaverWindow.h"
#include "config/AboutWindow.h"
#include "platform/Desktop.h"
#include "platform/QtUiDispatcher.h"

int main(int argc, char* argv[])
{
    using namespace lumivane;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(ApplicationTitle()));
    QApplication::setWindowIcon(ProgramIcon());
    QtUiDispatcher dispatcher;
    InstallUiDispatcher(&dispatcher);

    std::vector<std::string> arguments;
    const QStringList all = QApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdString());
    // The package is read from the program file itself; the run mode is decided by the name
    // the program was started under, so a link named *.exe runs as a presentation.
    const std::string executable = QApplication::applicationFilePath().toStdString();
    const std::string invokedName = argc > 0 ? std::string(argv[0]) : executable;

    int result = 0;
    {
        TSSWindow window(SelectRunMode(invokedName, arguments), executable);
        if (!TerminateRequested()) {
            if (!Modes().SaverMode)
                window.CreateDialogWindows();
            window.show();
            result = QApplication::exec();
        } else {
            result = window.ExitStatus();
        }
    }
    if (!DeferredExitUrl().empty())
        OpenAddress(DeferredExitUrl());
    InstallUiDispatcher(nullptr);
    return result;
}
