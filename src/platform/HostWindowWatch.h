#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "common/Geometry.h"

namespace lumivane {

// Watches the native window a run shows itself in (a preview's or a host's window): its
// size changes and its end. X11 tells a foreign window's owner of these, not the programs
// inside it, so the window is asked four times a second. Each change is reported once.
class HostWindowWatch final : public QObject {
public:
    using SizeChanged = std::function<void(Size)>;
    using Gone = std::function<void()>;
    HostWindowWatch(unsigned long long windowId, Size size, SizeChanged sizeChanged, Gone gone);

    static constexpr int IntervalMs = 250;

private:
    void Check();

    unsigned long long m_windowId;
    Size m_size;
    SizeChanged m_sizeChanged;
    Gone m_gone;
    QTimer m_timer;
};

}  // namespace lumivane
