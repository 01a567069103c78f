/*
 * Hands work to the application's thread, either waiting for it or leaving it queued. The calls
 * that take a gate wrap the queued work through it, so that work still waiting can be called off.
 */
#include "platform/QtUiDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace lumivane {

namespace {

// The application object when the calling thread is not its thread, else nullptr (the
// work then runs inline).
QCoreApplication* OtherThreadsApplication()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread() ? app : nullptr;
}

}  // namespace

void QtUiDispatcher::RunSync(const std::function<void()>& work)
{
    QCoreApplication* app = OtherThreadsApplication();
    if (!app) {
        work();
        return;
    }
    // Capturing work by reference holds because the caller is blocked until it has run. On the
    // application's own thread this connection type would deadlock, hence the inline path above.
    QMetaObject::invokeMethod(app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

bool QtUiDispatcher::RunSyncUnlessClosed(const std::function<void()>& work, const HandOverGate& gate)
{
    if (gate.IsClosed())
        return false;
    QCoreApplication* app = OtherThreadsApplication();
    if (!app) {
        work();
        return true;
    }
    const auto call = gate.NewCall(work);
    QMetaObject::invokeMethod(app, [call] { call->Run(); }, Qt::QueuedConnection);
    return call->Wait();
}

void QtUiDispatcher::PostUnlessClosed(std::function<void()> work, const HandOverGate& gate)
{
    std::function<void()> guarded = gate.Guarded(std::move(work));
    // Unlike RunSync, this queues even on the application's own thread, so the work runs after the
    // caller has returned to the event loop.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(guarded), Qt::QueuedConnection);
    else
        guarded();
}

}  // namespace lumivane
