/*
 * Builds a picture of the current month once a day and blends it at a chosen place on each frame.
 * The constructor reads the package's settings and calls Render, which draws the texts and marks
 * twice, on black and on white, so that ExtractAlpha can derive a translucent face; that face is
 * merged over the background into m_composed. Draw renders again once the date has left the
 * rendered day, works out the position and blends m_composed. Notify only sets a flag, which the
 * next Draw uses to pick a new random corner.
 */
#include "overlays/Calendar.h"

#include <cmath>
#include <string>

#include "common/Draw.h"
#include "overlays/ExtractAlpha.h"
#include "overlays/LabelText.h"
#include "overlays/OverlayData.h"
#include "overlays/OverlayPlacement.h"
#include "platform/TextDrawing.h"

namespace lumivane {

namespace {

// Round to nearest, ties to even (the default rounding mode), clamped to the int range.
std::int32_t RoundEven(double value)
{
    const double rounded = std::nearbyint(value);
    // The negated comparison also catches NaN, which ends up as INT32_MIN, so the cast below sees
    // only values that fit.
    if (!(rounded > -2147483648.0))
        return INT32_MIN;
    if (!(rounded < 2147483647.0))
        return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

// The scale's design units may be anything a package holds; sizes beyond what text drawing
// takes are cut there, and layouts beyond a screen's size are simply off the picture.
constexpr double kMaxScale = 100.0;

// Lays src over dst, both not premultiplied and the same size, with the exact "over" of
// two translucent pictures: blending the result onto a frame gives what blending dst and
// then src gives.
void ComposeOver(Bitmap32& dst, const Bitmap32& src)
{
    for (int y = 0; y < dst.Height(); ++y) {
        const Color32* s = src.Row(y);
        Color32* d = dst.Row(y);
        for (int x = 0; x < dst.Width(); ++x) {
            const std::uint32_t sa = AlphaOf(s[x]);
            // Skipping here also protects the division below: with sa at least 1, total is at
            // least 255.
            if (sa == 0)
                continue;
            const std::uint32_t da = AlphaOf(d[x]);
            // Weights in 255ths squared: the source's, and what shows of the destination.
            const std::uint32_t ws = sa * 255;
            const std::uint32_t wd = da * (255 - sa);
            // This is the resulting alpha times 255. For sa 128 over da 255, ws is 32640 and wd
            // 32385, so total is 65025 and the alpha 255.
            const std::uint32_t total = ws + wd;
            const auto mix = [&](std::uint32_t cs, std::uint32_t cd) { return (cs * ws + cd * wd + total / 2) / total; };
            d[x] = Argb((total + 127) / 255, mix(RedOf(s[x]), RedOf(d[x])), mix(GreenOf(s[x]), GreenOf(d[x])),
                        mix(BlueOf(s[x]), BlueOf(d[x])));
        }
    }
}

}  // namespace

// At scale 0.5 the column step 43.5 becomes 44, the row step 38.5 becomes 38 and the title rise is
// 165.
CalendarGrid CalendarGridAt(double scale)
{
    return {RoundEven(87 * scale), RoundEven(77 * scale), RoundEven(330 * scale)};
}

LocalDateTime CalendarGridStart(int year, int month, bool sundayFirst)
{
    const LocalDateTime first{year, month, 1};
    const int iso = IsoWeekday(year, month, 1);  // 1 = Monday .. 7 = Sunday
    const int column = sundayFirst ? iso % 7 + 1 : iso;
    // With Monday first, a month starting on Wednesday has column 3 and the grid begins 2 days
    // earlier. At most 7 leading days and 31 of the month take 38 of the 42 cells, so the whole
    // month fits.
    return AddDays(first, column == 1 ? -7 : -(column - 1));
}

TOverlayAnimationCalendar::TOverlayAnimationCalendar(TOverlayDataProvider* provider) : TOverlayAnimation(provider)
{
    if (!HasKey("o:cld:bg"))
        return;
    m_firstDayOfWeek = LocaleFirstDayOfWeek();
    if (!LoadPicture(m_background, "o:cld:bg"))
        return;
    LoadPicture(m_todayTop, "o:cld:todaytop");
    LoadPicture(m_todayBack, "o:cld:todaybg");
    m_faceOverlay.Bitmap.SetSize(m_background.Width(), m_background.Height());
    m_faceOverlay.Bitmap.Clear(0);

    const std::int32_t aspect = ReadInteger("o:cld:aspect");
    // An aspect of 50,000,000 gives 0.5. This must precede the Scaled calls below, which multiply
    // by m_scale; m_spacing is read unscaled.
    m_scale = std::clamp(aspect / 100'000'000.0, -kMaxScale, kMaxScale);
    ReadString("o:cld:font", m_fontName);
    m_monthColor = ReadColor("o:cld:monthc");
    m_monthSize = Scaled("o:cld:months");
    m_dayNameColor = ReadColor("o:cld:daynamec");
    m_dayNameSize = Scaled("o:cld:daynames");
    m_day7NameColor = ReadColor("o:cld:day7namec");
    m_day7NameSize = Scaled("o:cld:day7names");
    // Without this key m_todayColor stays empty and today keeps the colour of its column.
    if (HasKey("o:cld:todaynamec"))
        m_todayColor = ReadColor("o:cld:todaynamec");
    m_outDateColor = ReadColor("o:cld:outdatec");
    m_outDateSize = Scaled("o:cld:outdates");
    m_dateColor = ReadColor("o:cld:datec");
    m_dateSize = Scaled("o:cld:dates");
    m_date7Color = ReadColor("o:cld:date7c");
    m_date7Size = Scaled("o:cld:date7s");
    m_position = ReadInteger("o:cld:position");
    m_spacing = ReadInteger("o:cld:spacing");
    m_marginLeft = Scaled("o:cld:marginleft");
    m_marginTop = Scaled("o:cld:margintop");
    m_marginRight = Scaled("o:cld:marginright");
    m_marginBottom = Scaled("o:cld:marginbottom");

    if (m_position == opRandom) {
        m_randomPosition = true;
        m_placeAgain = true;
    } else {
        // A fixed position is published under the key that the analog clock passes to
        // PickRandomCorner; a random one waits for the first Draw.
        Provider->SetValue("CalendPos", std::to_string(m_position));
    }
    SetReady();
    Render();
}

std::int32_t TOverlayAnimationCalendar::Scaled(std::string_view key) { return RoundEven(ReadInteger(key) * m_scale); }

void TOverlayAnimationCalendar::Notify(int code)
{
    if (code == 0)
        m_placeAgain = true;
}

// Counts down to local midnight: at 23:59:59.250 the result is 750, at exactly 00:00 it is
// 86,400,000, and it is never 0.
std::int32_t TOverlayAnimationCalendar::MsUntilChange() const
{
    const LocalDateTime now = LocalNow();
    return ((23 - now.Hour) * 60 + 59 - now.Minute) * 60'000 + (59 - now.Second) * 1000 + 1000 - now.Millisecond;
}

// Centres the text on (x, y), moving it back by half its measured size. Both bitmaps must get the
// same text at the same spot, because any difference between them is read as transparency.
void TOverlayAnimationCalendar::DrawCentred(Bitmap32& onBlack, Bitmap32& onWhite, const std::string& text, int x,
                                            int y, const TextStyle& textStyle)
{
    LabelStyle style;
    style.FontColor = textStyle.Color;
    style.Antialiased = true;
    style.Transparent = true;
    style.Anchor = apTopLeft;
    style.StyleBits = textStyle.Bold ? 2 : 0;
    style.Size = textStyle.Size;
    style.SizeInPixels = textStyle.Pixels;
    style.FontName = m_fontName;
    // A size of 0 (a missing key) draws nothing; -1 would mean the label's default.
    if (textStyle.Size <= 0)
        return;
    const Size measured = MeasureText(LabelFont(style), text);
    style.X = x - measured.Width / 2;
    style.Y = y - measured.Height / 2;
    DrawLabelText(onBlack, text, style);
    DrawLabelText(onWhite, text, style);
}

// Centres the mark on a cell counted from the middle of the face. At scale 0.5 on a 400x400 face,
// an 80x60 mark in cell (1, -2) has left 223.5, rounded to 224, and top 108.
void TOverlayAnimationCalendar::DrawMark(Bitmap32& onBlack, Bitmap32& onWhite, const TBitmapOverlay& mark, Point cell)
{
    if (mark.IsEmpty())
        return;
    const double w = mark.Width();
    const double h = mark.Height();
    const double left = (-w / 2 + cell.X * 87) * m_scale + onBlack.Width() / 2.0;
    const double top = (-h / 2 + cell.Y * 77) * m_scale + onBlack.Height() / 2.0;
    const Rect rect{RoundEven(left), RoundEven(top), RoundEven(left + w * m_scale), RoundEven(top + h * m_scale)};
    if (rect.Intersected(onBlack.BoundsRect()).IsEmpty())
        return;
    StretchDraw(onBlack, rect, mark.Bitmap, mark.Bitmap.BoundsRect(), DrawMode::Blend);
    StretchDraw(onWhite, rect, mark.Bitmap, mark.Bitmap.BoundsRect(), DrawMode::Blend);
}

void TOverlayAnimationCalendar::Render()
{
    const int width = m_faceOverlay.Width();
    const int height = m_faceOverlay.Height();
    if (width == 0 || height == 0)
        return;
    const LocalDateTime today = LocalNow();
    const CalendarGrid grid = CalendarGridAt(m_scale);
    const int cx = width / 2;
    const int cy = height / 2;
    const bool sundayFirst = m_firstDayOfWeek == 6;
    // Sunday is the first column or the last, and this value selects the day-7 colours and sizes
    // for both the names and the dates.
    const int sundayColumn = sundayFirst ? -3 : 3;

    Bitmap32 onBlack(width, height);
    onBlack.Clear(Rgb(0, 0, 0));
    Bitmap32 onWhite(width, height);
    onWhite.Clear(Rgb(255, 255, 255));

    DrawCentred(onBlack, onWhite, LocaleMonthName(today.Month) + " " + std::to_string(today.Year), cx,
                cy - grid.TitleRise, {m_monthColor, m_monthSize});

    for (int c = -3; c <= 3; ++c) {
        // Column k = c + 4 counts from the locale's first day: Monday = 1 .. Sunday = 7.
        const int k = c + 4;
        const int isoDay = sundayFirst ? (k == 1 ? 7 : k - 1) : k;
        const std::string name = LocaleShortDayName(isoDay).substr(0, 2);
        const bool sunday = c == sundayColumn;
        DrawCentred(onBlack, onWhite, name, cx + c * grid.ColumnStep, cy - 3 * grid.RowStep,
                    {sunday ? m_day7NameColor : m_dayNameColor, sunday ? m_day7NameSize : m_dayNameSize});
    }

    // The state only moves forward, from the previous month's days through this month's to the
    // next month's. The date advances after each cell, including the last of a row, so the rows
    // follow on without a gap.
    enum class State { Before, InMonth, After } state = State::Before;
    LocalDateTime date = CalendarGridStart(today.Year, today.Month, sundayFirst);
    m_todayCell = {0, 0};
    for (int r = -2; r <= 3; ++r) {
        for (int c = -3; c <= 3; ++c, date = AddDays(date, 1)) {
            const bool sameMonth = date.Month == today.Month && date.Year == today.Year;
            if (state == State::Before && sameMonth)
                state = State::InMonth;
            else if (state == State::InMonth && !sameMonth)
                state = State::After;
            // The third field marks the date sizes as pixels, unlike those of the title and day
            // names, which leave it false.
            TextStyle style{m_outDateColor, m_outDateSize, true};
            if (state == State::InMonth)
                style = c == sundayColumn ? TextStyle{m_date7Color, m_date7Size, true}
                                          : TextStyle{m_dateColor, m_dateSize, true};
            // The state test matters because the grid can show the same day number again in a
            // neighbouring month.
            if (state == State::InMonth && date.Day == today.Day) {
                style.Bold = true;
                if (m_todayColor)
                    style.Color = *m_todayColor;
                m_todayCell = {c, r};
                // The back mark goes down before the number, so the digits lie on top of it.
                DrawMark(onBlack, onWhite, m_todayBack, m_todayCell);
            }
            DrawCentred(onBlack, onWhite, std::to_string(date.Day), cx + c * grid.ColumnStep, cy + r * grid.RowStep,
                        style);
        }
    }
    // Drawn after all the dates, so this mark covers today's number instead of lying beneath it.
    DrawMark(onBlack, onWhite, m_todayTop, m_todayCell);
    ExtractAlpha(m_faceOverlay.Bitmap, onBlack, onWhite);
    // Starting from a fresh copy of the background keeps the previous render's texts out of the
    // new picture.
    m_composed = m_background.Bitmap;
    ComposeOver(m_composed, m_faceOverlay.Bitmap);

    // Clearing the time makes the limit the start of the next day, whatever the hour of this
    // render.
    LocalDateTime midnight = AddDays(today, 1);
    midnight.Hour = midnight.Minute = midnight.Second = midnight.Millisecond = 0;
    m_nextRender = midnight;
    ++m_renders;
}

void TOverlayAnimationCalendar::Draw(Bitmap32& target, bool useDevice, int screenKind, std::int32_t elapsedMs)
{
    TOverlayAnimation::Draw(target, useDevice, screenKind, elapsedMs);
    if (!Ready())
        return;
    // A clock set back by a day or more is also a new day.
    const LocalDateTime now = LocalNow();
    // The rendered picture holds from the day before m_nextRender up to, but not including,
    // m_nextRender itself.
    if (!m_nextRender || !DateBefore(now, *m_nextRender) || DateBefore(now, AddDays(*m_nextRender, -1)))
        Render();

    const std::int64_t w = m_background.Width();
    const std::int64_t h = m_background.Height();
    const std::int64_t visibleWidth = w - m_marginLeft + m_marginRight;
    const std::int64_t visibleHeight = h - m_marginTop + m_marginBottom;
    if (m_randomPosition && m_placeAgain && Provider) {
        m_position = PickRandomCorner(*Provider, "CalendPos", "ClockPos");
        m_placeAgain = false;
    }
    // The sums use 64 bits because margins and spacing come from the package and could overflow 32
    // bits; the results are clamped afterwards.
    const std::int64_t W = target.Width();
    const std::int64_t H = target.Height();
    const std::int64_t S = m_spacing;
    // Centred unless a range below matches, which relies on the top positions, and likewise the
    // bottom ones, having consecutive values.
    std::int64_t top = (H - visibleHeight) / 2;
    if (m_position >= opTopLeft && m_position <= opTopCentre)
        top = S + m_marginTop;
    else if (m_position >= opBottomLeft && m_position <= opBottomCentre)
        top = H - h - S - m_marginBottom;
    std::int64_t left = (W - visibleWidth) / 2;
    if (m_position == opTopLeft || m_position == opBottomLeft)
        left = S + m_marginLeft;
    else if (m_position == opTopRight || m_position == opBottomRight)
        left = W - w - S - m_marginRight;
    const auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Only m_composed is drawn, but both overlays take the position so that Background() and
    // Face() report where the calendar is.
    m_background.Left = m_faceOverlay.Left = clamp(left);
    m_background.Top = m_faceOverlay.Top = clamp(top);
    lumivane::Draw(target, {m_background.Left, m_background.Top}, m_composed, DrawMode::Blend);
    RecordDrawnArea(target, m_composed, m_background.Left, m_background.Top);
}

}  // namespace lumivane
