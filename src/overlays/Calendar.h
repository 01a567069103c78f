#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "overlays/LocalTime.h"
#include "overlays/OverlayAnimation.h"

namespace lumivane {

// Pixel pitches of the calendar's layout at a scale: columns 87, rows 77 and the month
// title 330 design units, rounded to nearest with ties to even.
struct CalendarGrid {
    int ColumnStep = 0;
    int RowStep = 0;
    int TitleRise = 0;
};
CalendarGrid CalendarGridAt(double scale);

// The first date of the calendar's six weeks: always at least one day of the previous
// month, so a month starting in the first column starts the grid a full week earlier.
// sundayFirst: the columns run Sunday .. Saturday, else Monday .. Sunday.
LocalDateTime CalendarGridStart(int year, int month, bool sundayFirst);

// The month calendar of the primary screen: texts and today's marks rendered once a day
// into a transparent face over the author's background ("o:cld:..."), both blended at a
// corner on every frame.
class TOverlayAnimationCalendar final : public TOverlayAnimation {
public:
    // Not Ready when the package has no background picture that decodes.
    explicit TOverlayAnimationCalendar(TOverlayDataProvider* provider);

    void Draw(Bitmap32& target, bool useDevice, int screenKind, std::int32_t elapsedMs) override;
    void Notify(int code) override;
    std::int32_t MsUntilChange() const override;
    // Draws the face for today.
    void Render();

    const TBitmapOverlay& Background() const { return m_background; }
    const TBitmapOverlay& Face() const { return m_faceOverlay; }
    std::int32_t Position() const { return m_position; }
    // The cell (column -3..3, row -2..3) marked as today by the last Render.
    Point TodayCell() const { return m_todayCell; }
    int Renders() const { return m_renders; }

private:
    struct TextStyle {
        Color32 Color = Rgb(0, 0, 0);
        std::int32_t Size = 0;
        bool Pixels = false;
        bool Bold = false;
    };
    void DrawCentred(Bitmap32& onBlack, Bitmap32& onWhite, const std::string& text, int x, int y, const TextStyle& style);
    void DrawMark(Bitmap32& onBlack, Bitmap32& onWhite, const TBitmapOverlay& mark, Point cell);
    std::int32_t Scaled(std::string_view key);

    std::int32_t m_firstDayOfWeek = 0;  // 0 = Monday .. 6 = Sunday
    std::int32_t m_position = 0;
    std::int32_t m_spacing = 0;
    bool m_randomPosition = false;
    bool m_placeAgain = false;
    std::int32_t m_marginLeft = 0;
    std::int32_t m_marginTop = 0;
    std::int32_t m_marginRight = 0;
    std::int32_t m_marginBottom = 0;
    std::optional<LocalDateTime> m_nextRender;  // the midnight after which the face is rendered again
    TBitmapOverlay m_faceOverlay;
    std::string m_fontName;
    Color32 m_monthColor = 0, m_dayNameColor = 0, m_day7NameColor = 0, m_outDateColor = 0, m_dateColor = 0,
            m_date7Color = 0;
    std::optional<Color32> m_todayColor;
    std::int32_t m_monthSize = 0, m_dayNameSize = 0, m_day7NameSize = 0, m_outDateSize = 0, m_dateSize = 0,
                 m_date7Size = 0;
    double m_scale = 0;
    TBitmapOverlay m_background;
    // The face laid over the background, made with each render: a frame costs one blend.
    Bitmap32 m_composed;
    TBitmapOverlay m_todayTop;
    TBitmapOverlay m_todayBack;
    Point m_todayCell{0, 0};
    int m_renders = 0;
};

}  // namespace lumivane
