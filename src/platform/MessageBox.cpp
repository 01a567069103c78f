#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumivane {

bool NonInteractive()
{
    const char* value = std::getenv("LUMIVANE_NONINTERACTIVE");
    return value && std::strcmp(value, "1") == 0;
}

void ShowErrorMessage(const std::string& caption, const std::string& text)
{
    if (NonInteractive() || !qApp) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    // Package texts are single-byte characters.
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(caption), QString::fromLatin1(text),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

}  // namespace lumivane
