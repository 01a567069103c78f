/*
 * Hands an address to a program outside this process, trying an override command, then Qt's
 * desktop services, then xdg-open.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <cstdlib>

#include "common/Trace.h"
#include "platform/PackageText.h"

namespace lumivane {

void OpenAddress(const std::string& address)
{
    if (address.empty())
        return;
    const QString text = FromWindows1252(address);
    // An empty variable counts as unset. With a command set, the function returns whether or not
    // that program started, so the desktop's handler is not tried after it.
    if (const char* command = std::getenv("LUMIVANE_OPEN_COMMAND"); command && *command) {
        QProcess::startDetached(QString::fromLocal8Bit(command), {text});
        return;
    }
    const QUrl url = QUrl::fromUserInput(text);
    if (url.isValid() && QDesktopServices::openUrl(url))
        return;
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {text}))
        Trace("Could not open address " + address);
}

void SetScreenSaverRunning(bool) {}
void ChangeSaverPassword(unsigned long long) {}
bool VerifySaverPassword() { return true; }
void RegisterSaverHotKeys() {}
void UnregisterSaverHotKeys() {}
void EnableDisplayPropertiesWindow(bool) {}

}  // namespace lumivane
