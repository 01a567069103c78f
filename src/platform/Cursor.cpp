/*
 * Keeps a signed count and changes Qt's override cursor only when the count crosses between 0 and
 * -1.
 */
#include "platform/Cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace lumivane {

namespace {
int g_displayCount = 0;  // user-interface thread only
}

void ShowCursorOnce(bool show)
{
    const bool wasVisible = g_displayCount >= 0;
    g_displayCount += show ? 1 : -1;
    const bool visible = g_displayCount >= 0;
    // From 0, two hides give -1 and -2, and only the first sets the blank cursor.
    if (!qGuiApp || wasVisible == visible)
        return;
    if (visible)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

}  // namespace lumivane
