#include "overlays/AnalogClock.h"

#include <algorithm>
#include <numbers>
#include <string>

#include "common/Draw.h"
#include "overlays/OverlayData.h"
#include "overlays/OverlayPlacement.h"

namespace lumivane {

HandAngles HandAnglesAt(int hour, int minute, int second)
{
    constexpr double step = std::numbers::pi / 30;  // one minute mark
    return {(hour * 5 + minute * 5 / 60.0) * step, (minute + second / 60.0) * step, second * step};
}

TOverlayAnimationAnalogClock::TOverlayAnimationAnalogClock(TOverlayDataProvider* provider)
    : TOverlayAnimation(provider)
{
    if (!HasKey("o:clock:face"))
        return;
    // A face that does not decode makes no clock, as a missing one does: nothing would show.
    if (!LoadPicture(m_face, "o:clock:face"))
        return;
    LoadPicture(m_secondHand, "o:clock:hand sec");
    LoadPicture(m_minuteHand, "o:clock:hand min");
    LoadPicture(m_hourHand, "o:clock:hand h");
    m_position = ReadInteger("o:clock:position");
    if (m_position == opRandom) {
        m_randomPosition = true;
        m_placeAgain = true;
    } else {
        Provider->SetValue("ClockPos", std::to_string(m_position));
    }
    m_spacing = ReadInteger("o:clock:spacing");
    m_composite.SetSize(m_face.Width(), m_face.Height());
    SetReady();
}

void TOverlayAnimationAnalogClock::Notify(int code)
{
    if (code == 0)
        m_placeAgain = true;
}

void TOverlayAnimationAnalogClock::Place(const Bitmap32& target, Corner corner)
{
    if (m_randomPosition && Provider && corner == Corner::PickAgain)
        m_position = PickRandomCorner(*Provider, "ClockPos", "CalendPos");
    const Point at = CornerPlacement(m_position, target.GetSize(), m_face.Bitmap.GetSize(), m_spacing);
    for (TBitmapOverlay* overlay : {&m_face, &m_secondHand, &m_minuteHand, &m_hourHand}) {
        overlay->Left = at.X;
        overlay->Top = at.Y;
    }
    m_placedOn = target.GetSize();
    m_placed = true;
}

void TOverlayAnimationAnalogClock::Draw(Bitmap32& target, bool useDevice, int screenKind, std::int32_t elapsedMs)
{
    TOverlayAnimation::Draw(target, useDevice, screenKind, elapsedMs);
    if (!Ready())
        return;
    const LocalDateTime now = LocalNow();
    if (!m_placed || m_placeAgain) {
        Place(target, Corner::PickAgain);
        m_placeAgain = false;
    } else if (target.GetSize() != m_placedOn) {
        // The screen took a new size (a host resized its window): the clock keeps its corner
        // of the new frame rather than the place it had on the old one, maybe outside it.
        Place(target, Corner::Keep);
    }
    // The picture changes only with the shown second; the whole time is compared, so a
    // clock not drawn for exactly an hour is not left with a stale hour hand.
    LocalDateTime shown = now;
    shown.Millisecond = 0;
    if (!m_lastComposed || *m_lastComposed != shown)
        Compose(shown);
    lumivane::Draw(target, {m_face.Left, m_face.Top}, m_composite, DrawMode::Blend);
}

std::int32_t TOverlayAnimationAnalogClock::MsUntilChange() const
{
    return 1000 - LocalNow().Millisecond;
}

void TOverlayAnimationAnalogClock::Compose(const LocalDateTime& now)
{
    m_composite = m_face.Bitmap;
    const HandAngles angles = HandAnglesAt(now.Hour, now.Minute, now.Second);
    DrawHand(m_hourHand, angles.Hour);
    DrawHand(m_minuteHand, angles.Minute);
    DrawHand(m_secondHand, angles.Second);
    m_lastComposed = now;
    ++m_compositions;
}

void TOverlayAnimationAnalogClock::DrawHand(const TBitmapOverlay& hand, double angle)
{
    if (hand.IsEmpty())
        return;
    m_handScratch.SetSize(m_composite.Width(), m_composite.Height());
    m_handScratch.Clear(0);
    // Turned about the picture's centre: move the pivot to the origin, turn, move it back.
    const double cx = static_cast<double>(hand.Width() / 2);
    const double cy = static_cast<double>(hand.Height() / 2);
    const AffineTransform turn = AffineTransform::Translation(cx, cy)
                                     .Multiplied(AffineTransform::Rotation(angle))
                                     .Multiplied(AffineTransform::Translation(-cx, -cy));
    TransformDraw(m_handScratch, hand.Bitmap, turn, DrawMode::Opaque);
    // The hand is laid over the face by its alpha, and the composite keeps the more opaque
    // of the two alphas, so the face's own transparency survives where no hand covers it.
    for (int y = 0; y < m_composite.Height(); ++y) {
        const Color32* source = m_handScratch.Row(y);
        Color32* out = m_composite.Row(y);
        for (int x = 0; x < m_composite.Width(); ++x) {
            const std::uint32_t a = AlphaOf(source[x]);
            if (a == 0)
                continue;
            const Color32 d = out[x];
            const auto mix = [a](std::uint32_t s, std::uint32_t t) { return (s * a + t * (255 - a) + 127) / 255; };
            out[x] = Argb(std::max(a, AlphaOf(d)), mix(RedOf(source[x]), RedOf(d)), mix(GreenOf(source[x]), GreenOf(d)),
                          mix(BlueOf(source[x]), BlueOf(d)));
        }
    }
}

}  // namespace lumivane
