#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Bitmap32.h"
#include "display/Screens.h"
#include "overlays/BitmapOverlay.h"

namespace lumivane {

class TOverlayDataProvider;

// Base of the overlays that draw themselves on every frame (the clock and the calendar).
// They read their pictures and settings through the provider, which may be absent: every
// read then gives its default.
class TOverlayAnimation {
public:
    explicit TOverlayAnimation(TOverlayDataProvider* provider) : Provider(provider) {}
    virtual ~TOverlayAnimation() = default;
    TOverlayAnimation(const TOverlayAnimation&) = delete;
    TOverlayAnimation& operator=(const TOverlayAnimation&) = delete;

    // Draws onto the frame being produced. screenKind is 1 for screen 0, 2 for screen 1 and
    // 3 beyond; elapsedMs is the time since the previous draw on that screen. The base only
    // keeps the running sum; subclasses call it first.
    virtual void Draw(Bitmap32& target, bool useDevice, int screenKind, std::int32_t elapsedMs);
    // Code 0: a new slide has started.
    virtual void Notify(int code);
    // Milliseconds of the local time after `now` at which this overlay's picture changes
    // next, so a caller that paces its redraws knows when to wake; -1 when it never does.
    virtual std::int32_t MsUntilChange() const { return -1; }

    bool Ready() const { return m_ready; }
    std::int32_t ElapsedTotal() const { return m_elapsedTotal; }
    // The part of the target the last Draw drew on (empty when it drew nothing), so that a
    // window updating only what changed knows where the overlay lies.
    const Rect& DrawnArea() const { return m_drawnArea; }

protected:
    // Decodes the PNG stored under key into overlay, at the picture's size, over transparent
    // black. A missing key, an empty entry, bytes that are not a PNG or a picture larger
    // than MaxOverlayPictureSide on a side leave the overlay empty and return false.
    bool LoadPicture(TBitmapOverlay& overlay, std::string_view key);
    bool ReadString(std::string_view key, std::string& text);
    // 0 when absent or not 4 bytes long.
    std::int32_t ReadInteger(std::string_view key);
    // A 0xRRGGBB integer as an opaque colour; black when absent.
    Color32 ReadColor(std::string_view key);
    bool HasKey(std::string_view key);

    void SetReady() { m_ready = true; }
    // Subclasses record where they drew: picture laid on target at its (left, top).
    void RecordDrawnArea(const Bitmap32& target, const Bitmap32& picture, int left, int top)
    {
        // In 64 bits: a place far outside the target must not wrap into it.
        const auto clip = [](std::int64_t v, int limit) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, limit)); };
        m_drawnArea = Rect{clip(left, target.Width()), clip(top, target.Height()),
                           clip(std::int64_t{left} + picture.Width(), target.Width()),
                           clip(std::int64_t{top} + picture.Height(), target.Height())};
        if (m_drawnArea.IsEmpty())
            m_drawnArea = Rect{};
    }

    TOverlayDataProvider* Provider = nullptr;  // not owned

private:
    std::int32_t m_elapsedTotal = 0;
    bool m_ready = false;
    Rect m_drawnArea;
};

// Overlay pictures are at most this many pixels wide and high: larger ones are treated as
// missing (no screen shows more, and a face of 20000 x 20000 would take gigabytes).
inline constexpr int MaxOverlayPictureSide = 4096;

using TOverlayAnimations = std::vector<std::unique_ptr<TOverlayAnimation>>;

// The animated overlays of every screen and when each screen's were last drawn (MsClock
// milliseconds, 0 = never). Only screen 0 receives overlays: slot 0 the clock, slot 1 the
// calendar; an empty slot holds nullptr. The lists own their objects.
struct TAnimatedOverlays {
    std::array<TOverlayAnimations, MaxScreens> Lists;
    std::array<std::uint32_t, MaxScreens> LastDrawTick{};

    bool Empty(int screen) const;
    // The elapsed milliseconds since the screen's last draw (0 when never drawn, never
    // negative), and the screen's draw time set to now.
    std::int32_t TakeElapsed(int screen, std::uint32_t now);
};

// The screen kind an overlay is told: 1 for screen 0, 2 for screen 1, 3 beyond.
inline int ScreenKindOf(int screen) { return screen <= 0 ? 1 : screen == 1 ? 2 : 3; }

}  // namespace lumivane
