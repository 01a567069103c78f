#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Windows1252.h"
#include "platform/PackageText.h"

namespace lumivane {

bool NonInteractive()
{
    const char* value = std::getenv("LUMIVANE_NONINTERACTIVE");
    return value && std::strcmp(value, "1") == 0;
}

void ShowErrorMessage(const std::string& caption, const std::string& text)
{
    // The caption is the saver's name, a package text; the message is the engine's own.
    if (NonInteractive() || !qApp) {
        std::fprintf(stderr, "%s: %s\n", Windows1252ToUtf8(caption).c_str(), text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, FromWindows1252(caption), QString::fromUtf8(text), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

}  // namespace lumivane
