/*
 * Polls a native window on a timer and reports a changed size or a vanished window through
 * callbacks.
 */
#include "platform/HostWindowWatch.h"

#include "platform/WindowPlacement.h"

namespace lumivane {

HostWindowWatch::HostWindowWatch(unsigned long long windowId, Size size, SizeChanged sizeChanged, Gone gone)
    : m_windowId(windowId), m_size(size), m_sizeChanged(std::move(sizeChanged)), m_gone(std::move(gone))
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &HostWindowWatch::Check);
    m_timer.start();
}

void HostWindowWatch::Check()
{
    const std::optional<Size> size = NativeWindowSize(m_windowId);
    if (!size) {
        // The timer stops before the callback runs, so the window's end is reported once and no
        // further check follows.
        m_timer.stop();
        if (m_gone)
            m_gone();
        return;
    }
    if (*size == m_size)
        return;
    m_size = *size;
    if (m_sizeChanged)
        m_sizeChanged(m_size);
}

}  // namespace lumivane
