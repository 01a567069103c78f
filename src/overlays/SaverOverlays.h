#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "display/Composer.h"
#include "display/Screens.h"
#include "overlays/BitmapOverlay.h"
#include "overlays/LabelText.h"
#include "overlays/OverlayAnimation.h"
#include "overlays/OverlayData.h"
#include "overlays/RssBox.h"
#include "package/Records.h"

namespace lumivane {

class PackageReader;

// Where the logo sits: the trailer's anchor and offsets.
struct LogoPlacement {
    std::int32_t Position = 0;  // TAnchorPosition
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
};

// The overlays of a saver window: the four static ones (logo, caption label, RSS box
// background and text), always drawn in that order, and the animated ones (clock and
// calendar) with the provider they read the package through. The screens call the animated
// hooks from every finished frame, transition frame and transition paint; the composer
// calls the static hooks for every composed picture. User-interface thread only.
class SaverOverlays final : public AnimatedOverlayHooks, public StaticOverlayHooks {
public:
    explicit SaverOverlays(Screens& screens);
    ~SaverOverlays() override;
    SaverOverlays(const SaverOverlays&) = delete;
    SaverOverlays& operator=(const SaverOverlays&) = delete;

    // The static overlays, empty until the composer fills them.
    TBitmapOverlay LogoOverlay;
    TBitmapOverlay LabelOverlay;
    TBitmapOverlay RssBackOverlay;
    TBitmapOverlay RssTextOverlay;

    // The logo, read once with the package; none leaves it out.
    std::optional<Bitmap32> LogoPicture;
    LogoPlacement Logo;
    // The item table the captions come from (the window owns it; updates append to it).
    const std::vector<TSaverItem>* Items = nullptr;

    TAnimatedOverlays AnimatedOverlays;

    // The RSS box: its look, and where its items come from (the saver's feed reader: the
    // next item's title and description, false while there is none). Without a source the
    // box is never drawn.
    RssBoxStyle RssStyle;
    std::function<bool(std::string& title, std::string& description)> RssSource;
    // While set, the RSS box shows the feed item it showed last (the same picture composed
    // again at a new size) rather than the next one; with none shown yet it takes the next.
    bool RepeatRssItem = false;

    // The provider over the package, then screen 0's two slots: the clock unless
    // hideClock, the calendar unless hideCalendar; an overlay that is not ready is dropped.
    void CreateAnimatedOverlays(const PackageReader& package, bool hideClock, bool hideCalendar);
    // The same with any provider (tests); the overlays keep a pointer to it.
    void CreateAnimatedOverlays(std::unique_ptr<TOverlayDataProvider> provider, bool hideClock, bool hideCalendar);
    // The animated overlays go, then the provider.
    void FreeAnimatedOverlays();
    TOverlayDataProvider* Provider() const { return m_provider.get(); }

    // Whether the screen has any animated overlay, and how many milliseconds until the
    // first of them changes its picture (-1: none ever does), for a caller pacing its ticks.
    bool HasAnimatedOverlays(int screen) const override { return !AnimatedOverlays.Empty(screen); }
    std::int32_t MsUntilAnimatedChange(int screen) const;

    // The static overlays blended onto target, in their order (each animation tick).
    void DrawStaticOverlays(Bitmap32& target) const;
    // A new slide has started: Notify(0) to every animated overlay.
    void Broadcast(int code);

    // AnimatedOverlayHooks
    void DrawAnimatedOverlays(Bitmap32& target, bool useDevice, int screen) override;
    Rect DrawnArea(int screen) const override;
    void RedrawOtherScreens(bool useDevice, int exceptScreen) override;
    // StaticOverlayHooks
    void DrawLogo(Bitmap32& target) override;
    void DrawLabel(int pictureIndex, Bitmap32& target) override;
    // One feed item per composed picture; without an item the box keeps its last contents.
    void DrawRssBox(Bitmap32& target) override;

private:
    void DrawLabelFor(const TSaverItem& item, LabelStyle style, Bitmap32& target);

    struct RssItemText {
        std::string Title;
        std::string Description;
    };

    Screens& m_screens;
    std::unique_ptr<TOverlayDataProvider> m_provider;
    std::optional<RssItemText> m_rssShown;  // the feed item the box shows
    Bitmap32 m_redrawScratch;
    // When each screen redrawn for another's transition frames looks different again (its
    // overlays' next change); none: redrawn at the next chance.
    std::array<std::optional<std::uint32_t>, MaxScreens> m_redrawDue{};
};

}  // namespace lumivane
