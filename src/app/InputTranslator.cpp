#include "app/InputTranslator.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "show/PresentationToolbar.h"

namespace lumivane {

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_F1:
        return kKeyF1;
    case Qt::Key_F2:
        return kKeyF2;
    case Qt::Key_Pause:
        return kKeyPause;
    case Qt::Key_Space:
        return kKeySpace;
    case Qt::Key_PageUp:
        return kKeyPageUp;
    case Qt::Key_PageDown:
        return kKeyPageDown;
    case Qt::Key_Left:
        return kKeyLeft;
    case Qt::Key_Right:
        return kKeyRight;
    case Qt::Key_P:
        return kKeyP;
    case Qt::Key_Q:
        return kKeyQ;
    default:
        // Outside the range of the codes above, so no other key is mistaken for them.
        return 0x10000 | (qtKey & 0xFFFF);
    }
}

std::optional<SaverMessage> InputTranslator::Translate(const QEvent& event)
{
    SaverMessage message;
    // Asking where the cursor is waits for the display server: only the messages that carry
    // no position of their own ask, never the many events that translate to nothing.
    const auto cursorNow = [] {
        const QPoint cursor = QCursor::pos();
        return Point{cursor.x(), cursor.y()};
    };
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        message.Cursor = cursorNow();
        const auto& key = static_cast<const QKeyEvent&>(event);
        const bool alt = key.modifiers() & Qt::AltModifier;
        if (event.type() == QEvent::KeyPress)
            message.Code = alt ? SaverMessageCode::SysKeyDown : SaverMessageCode::KeyDown;
        else
            message.Code = alt ? SaverMessageCode::SysKeyUp : SaverMessageCode::KeyUp;
        message.Key = VirtualKeyOf(key.key());
        return message;
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        const QPoint global = mouse.globalPosition().toPoint();
        message.Code = SaverMessageCode::MouseMove;
        message.Cursor = {global.x(), global.y()};
        return message;
    }
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        switch (mouse.button()) {
        case Qt::LeftButton:
            message.Code = SaverMessageCode::LeftButtonDown;
            break;
        case Qt::RightButton:
            message.Code = SaverMessageCode::RightButtonDown;
            break;
        case Qt::MiddleButton:
            message.Code = SaverMessageCode::MiddleButtonDown;
            break;
        default:
            return std::nullopt;
        }
        const QPoint global = mouse.globalPosition().toPoint();
        message.Cursor = {global.x(), global.y()};
        return message;
    }
    case QEvent::ApplicationStateChange: {
        const auto state = static_cast<const QApplicationStateChangeEvent&>(event).applicationState();
        if (state == Qt::ApplicationActive) {
            m_applicationActive = true;
            return std::nullopt;
        }
        // Only leaving an active application is a switch to another one.
        if (!m_applicationActive)
            return std::nullopt;
        m_applicationActive = false;
        message.Cursor = cursorNow();
        message.Code = SaverMessageCode::ActivateApp;
        return message;
    }
    default:
        return std::nullopt;
    }
}

ApplicationMessageHook::ApplicationMessageHook(Handler handler) : m_handler(std::move(handler)) {}

ApplicationMessageHook::~ApplicationMessageHook() { Remove(); }

void ApplicationMessageHook::Install()
{
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void ApplicationMessageHook::Remove()
{
    if (!m_installed || !qApp)
        return;
    qApp->removeEventFilter(this);
    m_installed = false;
}

bool ApplicationMessageHook::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter sees an input event once per widget it propagates through;
    // window objects see it first, so taking it at windows only counts it once.
    const bool inputEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                            event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress;
    if (inputEvent && !watched->isWindowType())
        return false;
    if (auto message = m_translator.Translate(*event))
        m_handler(*message);
    return false;
}

}  // namespace lumivane
