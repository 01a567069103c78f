#pragma once

#include <cstdint>
#include <optional>

#include "overlays/LocalTime.h"
#include "overlays/OverlayAnimation.h"

namespace lumivane {

// Hand angles in radians, clockwise from 12: the hour hand moves on through the hour, the
// minute hand through the minute, the second hand steps once a second.
struct HandAngles {
    double Hour = 0;
    double Minute = 0;
    double Second = 0;
};
HandAngles HandAnglesAt(int hour, int minute, int second);

// The analog clock of the primary screen: a face and three hands from the package
// ("o:clock:..."), in a corner, the centre or a random corner that changes with every slide
// and avoids the calendar's. Hand pictures have the face's size, point up from their centre
// and turn about it.
class TOverlayAnimationAnalogClock final : public TOverlayAnimation {
public:
    // Not Ready when the package has no face picture that decodes.
    explicit TOverlayAnimationAnalogClock(TOverlayDataProvider* provider);

    void Draw(Bitmap32& target, bool useDevice, int screenKind, std::int32_t elapsedMs) override;
    void Notify(int code) override;
    std::int32_t MsUntilChange() const override;

    const TBitmapOverlay& Face() const { return m_face; }
    std::int32_t Position() const { return m_position; }
    // How often the picture of face and hands was built (a test's window on the work done).
    int Compositions() const { return m_compositions; }

private:
    // A new slide picks a new random corner; a frame of another size only moves the clock to
    // its corner of that frame.
    enum class Corner { PickAgain, Keep };
    void Place(const Bitmap32& target, Corner corner);
    void Compose(const LocalDateTime& now);
    void DrawHand(const TBitmapOverlay& hand, double angle);

    std::int32_t m_position = 0;
    std::int32_t m_spacing = 0;
    bool m_randomPosition = false;
    bool m_placed = false;
    bool m_placeAgain = false;
    Size m_placedOn;  // the size of the frame the clock was placed on
    TBitmapOverlay m_face;
    TBitmapOverlay m_secondHand;
    TBitmapOverlay m_minuteHand;
    TBitmapOverlay m_hourHand;
    Bitmap32 m_composite;
    Bitmap32 m_handScratch;
    std::optional<LocalDateTime> m_lastComposed;  // the time shown in m_composite
    int m_compositions = 0;
};

}  // namespace lumivane
