#pragma once

#include "common/Trace.h"
#include "display/Screens.h"
#include "platform/ScreenWidget.h"

namespace lumivane {

// The form that covers one further monitor: a screen window of the show that paints what
// the screens give it for its index.
class ScreenForm final : public ScreenWidget, public ScreenWindow {
public:
    explicit ScreenForm(Screens& screens)
        : ScreenWidget([this, &screens] { return screens.PaintSource(screens.ScreenIndexOfForm(this)); })
    {
    }

    Size ClientSize() const override { return {width(), height()}; }
    void InvalidateScreen() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ScreenWidget::paintEvent(event);
        if (!m_painted)
            Trace("Further screen painted");
        m_painted = true;
    }

private:
    bool m_painted = false;
};

}  // namespace lumivane
