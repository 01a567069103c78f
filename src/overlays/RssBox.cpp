/*
 * Turns one feed item into two overlay bitmaps, a panel and the text with its own alpha. Trailer
 * fields become a style; composing then joins title and description into mark-up, measures it in
 * the room the margins leave, narrows the block where that helps its shape, places the box and
 * fills both overlays. Both get the same rectangle, so the text lines up with its panel.
 */
#include "overlays/RssBox.h"

#include <algorithm>
#include <cmath>

#include "overlays/ExtractAlpha.h"
#include "platform/MarkupText.h"

namespace lumivane {

namespace {

// Right of the text there is this much more room than the pad.
constexpr int kRightInset = 7;
// Half-transparent white.
constexpr Color32 kPanelColor = 0x7FFFFFFF;
// Links are drawn in pure blue over the text colour.
constexpr Color32 kLinkColor = Rgb(0, 0, 255);

// Takes an unsigned char because Latin-1 letters from 0x80 up would be negative in a signed char
// and pass for blanks.
bool IsTrimmed(unsigned char c) { return c <= ' ' || c == 0x7F; }

// A centred axis ignores `m`. In an 800 by 600 frame, a 300 by 100 box with a margin of 20 lands
// at (480, 480) for position 5.
Point BoxPlacement(std::int32_t position, Size frame, Size box, std::int32_t m)
{
    const int w = frame.Width;
    const int h = frame.Height;
    switch (position) {
    case 0: return {(w - box.Width) / 2, (h - box.Height) / 2};
    case 1: return {m, m};
    case 2: return {w - m - box.Width, m};
    case 3: return {(w - box.Width) / 2, m};
    case 4: return {m, h - m - box.Height};
    case 5: return {w - m - box.Width, h - m - box.Height};
    case 6: return {(w - box.Width) / 2, h - m - box.Height};
    default: return {0, 0};
    }
}

}  // namespace

RssBoxStyle RssBoxStyleFromTrailer(const TPackageTrailer& trailer)
{
    RssBoxStyle style;
    style.Position = trailer.RssPosition;
    style.Margin = trailer.RssMargin;
    style.TransparentBox = trailer.RssTransparentBox != 0;
    style.Antialiased = trailer.RssAntialiased != 0;
    style.Shadow = trailer.RssShadow != 0;
    style.FontColor = ColorFromBgr(static_cast<std::uint32_t>(trailer.RssFontColor) & 0xFFFFFF);
    style.FontName = trailer.RssFontName;
    style.Italic = trailer.RssItalic != 0;
    style.Bold = trailer.RssBold != 0;
    style.FontSize = trailer.RssFontSize;
    return style;
}

std::string RssBoxMarkup(std::string_view title, std::string_view description)
{
    std::string markup = "<b><big>";
    markup += title;
    markup += "</big></b><br />";
    markup += description;
    // The tags are already in place, so blanks around the title stay inside them; what gets cut is
    // the tail of the description, "Hi \n" ending as "Hi".
    const auto first = std::find_if(markup.begin(), markup.end(), [](char c) { return !IsTrimmed(static_cast<unsigned char>(c)); });
    const auto last = std::find_if(markup.rbegin(), markup.rend(), [](char c) { return !IsTrimmed(static_cast<unsigned char>(c)); });
    if (first == markup.end())
        return {};
    return std::string(first, last.base());
}

void ComposeRssBox(Size frame, std::string_view title, std::string_view description, const RssBoxStyle& style,
                   TBitmapOverlay& back, TBitmapOverlay& text)
{
    const std::string markup = RssBoxMarkup(title, description);
    MarkupFont font;
    font.Font.Family = style.FontName;
    font.Font.PointSize = style.FontSize;
    font.Font.Italic = style.Italic;
    font.Font.Bold = style.Bold;
    font.Antialiased = style.Antialiased;

    const int w = frame.Width;
    const int h = frame.Height;
    const int m = style.Margin;
    const int pad = MeasureAdvance(font.Font, " ") + 7;
    Rect area{m + pad, m + pad, w - m - kRightInset, h - m - pad};
    if (area.Width() <= 0 || area.Height() <= 0) {
        back.Empty();
        text.Empty();
        return;
    }

    const Size measured = MeasureMarkup(markup, font, area.Width());
    const double xs = measured.Width;
    // At least 1, since the height is a divisor below.
    int ys = std::max(measured.Height, 1);
    // The width at which the same text area would be 5 : 2.
    if (xs > 0) {
        // Keeps the measured area while changing its shape: 1000 by 40 is 10 times too wide for 5
        // : 2, so the width is divided by the root of 10, giving 316. The text is then measured
        // again, as wrapping decides the real height.
        const int preferred = static_cast<int>(std::nearbyint(xs / std::sqrt(xs / ys / 5.0 * 2.0)));
        if (area.Width() > preferred && preferred > 0) {
            const int narrowHeight = MeasureMarkup(markup, font, preferred).Height;
            if (narrowHeight > area.Height()) {
                ys = area.Height();
            } else {
                area.Right = area.Left + preferred;
                ys = std::max(narrowHeight, 1);
            }
        }
    }

    // Equals the smaller of `ys` and the area's height, plus a pad above and below, so the box is
    // at most the frame's height less both margins.
    const int boxHeight = std::min(area.Top + ys, h - m - pad) + 2 * pad - area.Top;
    const int boxWidth = area.Width() + pad + kRightInset;
    const Point at = BoxPlacement(style.Position, frame, {boxWidth, boxHeight}, m);

    back.SetRect(Rect::FromSize(at.X, at.Y, boxWidth, boxHeight));
    back.Bitmap.Clear(style.TransparentBox ? 0x00000000 : kPanelColor);

    // The text on black and on white with the same calls; the two give the text its alpha.
    Bitmap32 onBlack(boxWidth, boxHeight);
    onBlack.Clear(Rgb(0, 0, 0));
    Bitmap32 onWhite(boxWidth, boxHeight);
    onWhite.Clear(Rgb(255, 255, 255));
    const Rect textRect{pad, pad, boxWidth - kRightInset, boxHeight + pad};
    for (Bitmap32* canvas : {&onBlack, &onWhite}) {
        // The shadow goes first so that the text covers it; its links are black too.
        if (style.Shadow)
            DrawMarkup(*canvas, textRect.Translated(1, 1), markup, font, Rgb(0, 0, 0), Rgb(0, 0, 0));
        DrawMarkup(*canvas, textRect, markup, font, style.FontColor, kLinkColor);
    }
    text.SetRect(Rect::FromSize(at.X, at.Y, boxWidth, boxHeight));
    // A pixel fully covered by text is equal on both canvases, an untouched one is black on one
    // and white on the other.
    ExtractAlpha(text.Bitmap, onBlack, onWhite);
}

}  // namespace lumivane
