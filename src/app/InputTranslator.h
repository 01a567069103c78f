#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "app/ExitFilter.h"

class QEvent;

namespace lumivane {

// Virtual key code of a toolkit key: the keys the exit filter names get their codes, every
// other key a code of its own that matches none of them.
int VirtualKeyOf(int qtKey);

// Turns the toolkit's input events into the exit filter's messages. Only input and a real
// switch to another application translate: the activation changes among the saver's own
// windows (a secondary screen or a dialog appearing) are not messages, because on the
// original platform those were sent to the window directly and never reached the filter.
class InputTranslator {
public:
    std::optional<SaverMessage> Translate(const QEvent& event);

private:
    bool m_applicationActive = false;
};

// The application-wide hook: every event the application dispatches passes through it
// while it is installed. It never consumes an event.
class ApplicationMessageHook final : public QObject {
public:
    using Handler = std::function<void(const SaverMessage&)>;
    explicit ApplicationMessageHook(Handler handler);
    ~ApplicationMessageHook() override;

    void Install();
    void Remove();
    bool Installed() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
    InputTranslator m_translator;
    bool m_installed = false;
};

}  // namespace lumivane
