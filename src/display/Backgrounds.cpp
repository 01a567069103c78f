/*
 * Builds the screen backgrounds from the trailer: a gradient or a desktop copy, with the package
 * picture drawn on top if there is one. PrepareBackgroundColors has to run first, because it
 * settles the random colours and style in the trailer that the later fills read.
 * PrepareBackgrounds then sizes and fills the screens, while RebuildBackgrounds makes new random
 * choices and fills again at the existing sizes. A gradient of two equal colours with no picture
 * over it is handed to the screen as a size and a colour instead of pixels.
 */
#include "display/Backgrounds.h"

#include "common/Draw.h"
#include "common/Random.h"
#include "display/Gradient.h"
#include "display/PictureBlocks.h"
#include "platform/Monitors.h"
#include "display/Placement.h"
#include "display/Screens.h"
#include "display/SystemColors.h"
#include "package/Extract.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"
#include "platform/ImageDecoder.h"

namespace lumivane {

namespace {

constexpr int GradientStyleCount = 8;

// Overwrites the trailer's own fields, so a later reader sees the drawn values; a field whose flag
// is off keeps what it had.
void DrawRandomChoices(TPackageTrailer& trailer)
{
    if (trailer.RandomColors) {
        trailer.BackgroundColor = static_cast<std::int32_t>(RandomBackgroundColor());
        trailer.BackgroundColor2 = static_cast<std::int32_t>(RandomBackgroundColor());
    }
    // Random(8) gives 0..7, so the added 1 yields styles 1..8.
    if (trailer.RandomGradient)
        trailer.GradientStyle = 1 + Random(GradientStyleCount);
}

// The colour of a gradient whose two colours are the same: every fill style then fills
// the whole background with it, and the background needs no pixels of its own. None when
// the background carries the background picture.
std::optional<Color32> PlainGradientColor(const TPackageTrailer& trailer, const Bitmap32* picture)
{
    if (picture)
        return std::nullopt;
    // Both colours are compared after resolving, so a system colour code and a literal value that
    // come to the same colour still count as plain.
    const Color32 first = ColorFromBgr(ResolveColor(trailer.BackgroundColor));
    if (first != ColorFromBgr(ResolveColor(trailer.BackgroundColor2)))
        return std::nullopt;
    return first;
}

void DrawPictureOnEveryBackground(Screens& screens, const TPackageTrailer& trailer, const Bitmap32* picture)
{
    if (!picture)
        return;
    // Asking for pixels is fine here: a picture rules out the plain form, so both callers have
    // filled a real bitmap for each screen.
    for (int i = 0; i < screens.ScreenCount; ++i) {
        Bitmap32& background = screens[i].Background();
        DrawBackgroundPicture(background, background.Width(), background.Height(), trailer.BackgroundImageMode,
                              *picture);
    }
}

}  // namespace

std::uint32_t RandomBackgroundColor()
{
    // Three separate statements fix the order of the draws; inside one expression the compiler
    // could call Random in any order.
    const auto red = static_cast<std::uint32_t>(Random(256));
    const auto green = static_cast<std::uint32_t>(Random(256));
    const auto blue = static_cast<std::uint32_t>(Random(256));
    // Red sits in the lowest byte: red 255, green 128, blue 0 gives 0x000080FF.
    return (blue << 16) | (green << 8) | red;
}

std::uint32_t PrepareBackgroundColors(TPackageTrailer& trailer)
{
    DrawRandomChoices(trailer);
    return ResolveColor(trailer.BackgroundColor);
}

std::optional<Bitmap32> LoadBackgroundPicture(const PackageReader& package)
{
    const TPackageTrailer& trailer = package.Trailer();
    // A stored size of 0 is how the trailer says there is no picture, which is not an error.
    if (trailer.BackgroundImageStoredSize == 0)
        return std::nullopt;
    // The background picture is always stored compressed. A picture larger than the
    // decoders accept fails the reading before it is inflated whole.
    MemoryStream stream;
    const ExtractResult result =
        ExtractBlockToStream(stream, package.Path(), true, trailer.BackgroundImageSize,
                             trailer.BackgroundImageStoredSize, package.Blocks().BackgroundImage,
                             PictureBlockControl(trailer.BackgroundImageType));
    if (result == ExtractResult::Refused)
        throw PackageError("The background picture is larger than the picture decoders accept");
    Bitmap32 picture;
    // An empty bitmap counts as a failed decode, so a returned picture has pixels.
    if (!DecodePicture(stream.Bytes(), picture, trailer.BackgroundImageType) || picture.IsEmpty())
        throw PackageError("The background picture cannot be read");
    return picture;
}

// The gradient covers the bitmap's current bounds, so the caller must set the size beforehand.
void FillBackground(Bitmap32& background, int screen, const TPackageTrailer& trailer)
{
    if (trailer.DesktopBackground) {
        CopyDesktopPicture(background, screen);
        return;
    }
    GradientFill(background, FillStyleOfGradientStyle(trailer.GradientStyle), ResolveColor(trailer.BackgroundColor),
                 background.BoundsRect(), ResolveColor(trailer.BackgroundColor2));
}

void PrepareBackgrounds(Screens& screens, const TPackageTrailer& trailer, Size mainClientSize,
                        const Bitmap32* backgroundPicture)
{
    // A desktop copy needs real pixels even when the two trailer colours are equal, so it is never
    // treated as plain.
    const std::optional<Color32> plain =
        trailer.DesktopBackground ? std::nullopt : PlainGradientColor(trailer, backgroundPicture);
    for (int i = 0; i < screens.ScreenCount; ++i) {
        const Size size = i == 0 ? mainClientSize : screens[i].MonitorSize();
        if (plain) {
            screens[i].SetPlainBackground(size, *plain);
            continue;
        }
        Bitmap32& background = screens[i].Background();
        background.SetSize(size.Width, size.Height);
        FillBackground(background, i, trailer);
    }
    // Has to follow the fills, which would otherwise paint over the picture.
    DrawPictureOnEveryBackground(screens, trailer, backgroundPicture);
}

void RebuildBackgrounds(Screens& screens, TPackageTrailer& trailer, const Bitmap32* backgroundPicture)
{
    // Comes before the plain test, since new colours can change its outcome.
    DrawRandomChoices(trailer);
    // A rebuild is a gradient even over a desktop background (callers skip the rebuild
    // then, the desktop copy is never redone).
    const std::optional<Color32> plain = PlainGradientColor(trailer, backgroundPicture);
    for (int i = 0; i < screens.ScreenCount; ++i) {
        if (plain) {
            screens[i].SetPlainBackground(screens[i].BackgroundSize(), *plain);
            continue;
        }
        // FillBackground is not used here because it would copy the desktop again when
        // DesktopBackground is set.
        Bitmap32& background = screens[i].Background();
        GradientFill(background, FillStyleOfGradientStyle(trailer.GradientStyle),
                     ResolveColor(trailer.BackgroundColor), background.BoundsRect(),
                     ResolveColor(trailer.BackgroundColor2));
    }
    DrawPictureOnEveryBackground(screens, trailer, backgroundPicture);
}

void DrawGraphicSmooth(const Bitmap32& picture, Bitmap32& canvas, const Rect& rect, int width, int height)
{
    // Width and height serve only for this check; the drawing itself follows rect.
    if (width <= 0 || height <= 0 || rect.IsEmpty() || picture.IsEmpty())
        return;
    // Works on a copy, because the caller's picture must keep its alpha for the modes that blend
    // it.
    Bitmap32 opaque = picture;
    opaque.SetAlpha(255);
    StretchDraw(canvas, rect, opaque, opaque.BoundsRect(), DrawMode::Opaque);
}

void DrawBackgroundPicture(Bitmap32& canvas, int width, int height, std::int32_t mode, const Bitmap32& picture)
{
    const int w = picture.Width();
    const int h = picture.Height();
    // A tile of no size would never advance; such a picture shows nothing in any mode.
    if (w <= 0 || h <= 0)
        return;
    switch (mode) {
    case BackgroundTile:
        // A picture 500 wide on a 1920 canvas starts tiles at 0, 500, 1000 and 1500; the last one
        // reaches 80 past the edge and goes to Draw uncut.
        for (int y = 0; y < height; y += h)
            for (int x = 0; x < width; x += w)
                Draw(canvas, {x, y}, picture, DrawMode::Blend);
        break;
    case BackgroundFit:
        DrawGraphicSmooth(picture, canvas, FitInsideRect(width, height, w, h), width, height);
        break;
    case BackgroundCentre: {
        const int x = (width - w) / 2;
        const int y = (height - h) / 2;
        // An 800x600 picture on 1920x1080 lands at (560, 240). One 2400 wide gives x = -240 and is
        // fitted instead; a negative offset on either axis is enough.
        if (x >= 0 && y >= 0)
            Draw(canvas, {x, y}, picture, DrawMode::Blend);
        else
            DrawGraphicSmooth(picture, canvas, FitInsideRect(width, height, w, h), width, height);
        break;
    }
    default:
        DrawGraphicSmooth(picture, canvas, CoverRect(width, height, w, h), width, height);
        break;
    }
}

}  // namespace lumivane
