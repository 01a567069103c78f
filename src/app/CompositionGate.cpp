#include "app/CompositionGate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace lumivane {

CompositionGate::CompositionGate(QObject& context, std::function<void()> finish)
    : m_context(context), m_finish(std::move(finish))
{
}

void CompositionGate::Run(const std::function<void()>& compose)
{
    if (m_running)
        return;
    m_running = true;
    struct Leave {
        bool& Running;
        ~Leave() { Running = false; }
    } leave{m_running};
    compose();
    if (!m_exitRequested)
        return;
    // The request is spent here: should the finish step not end the saver (a refused
    // password), the next composition reads on.
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_exitRequested = false;
            m_finish();
        },
        Qt::QueuedConnection);
}

bool CompositionGate::PollCancelled()
{
    if (m_running && !m_exitRequested)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return m_exitRequested;
}

}  // namespace lumivane
