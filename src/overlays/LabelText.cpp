/*
 * Draws caption text onto a bitmap, either directly or supersampled. DrawLabelText builds the
 * font, measures the whole text to place it by its anchor, fills the optional background box, then
 * draws the shadow before the text so that the text stays on top. In the antialiased case it cuts
 * the text into lines and hands them to RenderTextAA one by one, moving down by the height each
 * call returns; otherwise one DrawText call takes the entire text.
 */
#include "overlays/LabelText.h"

#include <algorithm>
#include <vector>

#include "common/Draw.h"
#include "overlays/OverlayPlacement.h"

namespace lumivane {

namespace {

// CR LF counts as one break, as does a lone CR or LF. The piece after the last break is added even
// when empty, so there is at least one line. The views point into text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

Rect Inflated(const Rect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

}  // namespace

TextFont LabelFont(const LabelStyle& style)
{
    TextFont font;
    font.Family = style.FontName.empty() ? std::string("Verdana") : style.FontName;
    const std::int32_t size = style.Size == -1 ? 20 : style.Size;
    if (style.SizeInPixels)
        font.PixelSize = std::max(size, 0);
    else
        font.PointSize = size;
    font.Underline = (style.StyleBits & 1) != 0;
    font.Bold = (style.StyleBits & 2) != 0;
    font.Italic = (style.StyleBits & 4) != 0;
    font.StrikeOut = (style.StyleBits & 8) != 0;
    return font;
}

Rect DrawLabelText(Bitmap32& target, std::string_view text, const LabelStyle& style)
{
    const TextFont font = LabelFont(style);
    const Size measured = MeasureText(font, text);
    const int heightOfA = MeasureText(font, "A").Height;
    const Point at = AnchorPlacement(style.Anchor, target.GetSize(), measured, style.X, style.Y);
    Rect r = Rect::FromSize(at.X, at.Y, measured.Width, measured.Height);
    int blank = 0;
    if (style.Antialiased) {
        blank = MeasureAdvance(font, " ");
        r.Right += blank;
    }
    Rect output = r;
    if (!style.Transparent)
        FillRect(target, Inflated(r, 5), style.BackColor | 0xFF000000u);

    if (style.Antialiased) {
        for (const std::string_view line : SplitLines(text)) {
            if (style.Shadow)
                RenderTextAA(target, r.Left + 1, r.Top + 1, line, Rgb(0, 0, 0), font);
            const Size rendered = RenderTextAA(target, r.Left, r.Top, line, style.FontColor | 0xFF000000u, font);
            r.Top += rendered.Height;
            output.Bottom += heightOfA;
            // With a blank of 4, a line rendered 100 wide widens an output of 102 to 108; a
            // shorter line never narrows it.
            if (rendered.Width > 0 && output.Width() < rendered.Width + 2 * blank)
                output.Right = output.Left + rendered.Width + 2 * blank;
        }
        return output;
    }
    if (style.Shadow)
        DrawText(target, {r.Left + 1, r.Top + 1}, font, text, Rgb(0, 0, 0));
    DrawText(target, {r.Left, r.Top}, font, text, style.FontColor | 0xFF000000u);
    return output;
}

Size RenderTextAA(Bitmap32& target, int x, int y, std::string_view line, Color32 color, const TextFont& font)
{
    TextFont doubled = font;
    doubled.PixelSize = 2 * TextPixelSize(font);
    if (doubled.PixelSize == 0)
        return {};
    // The blank gives even an empty line a height, which the caller needs to step past it.
    std::string withBlank(line);
    withBlank += ' ';
    const Size box = MeasureText(doubled, withBlank);
    // Rounds down to even and adds 2, so halving is exact and leaves spare room: 101 becomes 102,
    // reduced to 51.
    const int cx = std::max(MeasureAdvance(doubled, withBlank), box.Width) / 2 * 2 + 2;
    const int cy = box.Height;
    const Size reduced{cx / 2, cy / 2};

    const Rect visible = Rect::FromSize(x, y, reduced.Width, reduced.Height).Intersected(target.BoundsRect());
    if (visible.IsEmpty() || line.empty())
        return reduced;
    // Only the visible part is rendered: the scratch picture holds 2 x 2 samples of each
    // visible target pixel, white coverage on black.
    Bitmap32 samples(2 * visible.Width(), 2 * visible.Height());
    samples.Clear(Rgb(0, 0, 0));
    // Shifts the hidden part of the line out of the scratch picture: at x = -10 the visible part
    // starts at 0, so the text is drawn from -20 in doubled pixels.
    DrawText(samples, {-2 * (visible.Left - x), -2 * (visible.Top - y)}, doubled, line, Rgb(255, 255, 255));

    Bitmap32 result(visible.Width(), visible.Height());
    const Color32 rgb = color & 0x00FFFFFFu;
    for (int ry = 0; ry < result.Height(); ++ry) {
        const Color32* upper = samples.Row(2 * ry);
        const Color32* lower = samples.Row(2 * ry + 1);
        Color32* out = result.Row(ry);
        for (int rx = 0; rx < result.Width(); ++rx) {
            // Two of four samples at 255 give 510 / 4 = 127 as alpha, so edges fade through alpha
            // while the RGB stays the pure text colour.
            const std::uint32_t sum = BlueOf(upper[2 * rx]) + BlueOf(upper[2 * rx + 1]) + BlueOf(lower[2 * rx])
                                      + BlueOf(lower[2 * rx + 1]);
            out[rx] = ((sum / 4) << 24) | rgb;
        }
    }
    Draw(target, {visible.Left, visible.Top}, result, DrawMode::Blend, MasterAlpha{static_cast<std::uint8_t>(AlphaOf(color))});
    return reduced;
}

}  // namespace lumivane
