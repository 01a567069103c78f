#pragma once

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
};

}  // namespace lumivane
