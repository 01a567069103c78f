#pragma once

#include <cstdint>
#include <optional>

#include "common/Bitmap32.h"
#include "common/Geometry.h"
#include "package/Trailer.h"

namespace lumivane {

class PackageReader;
class Screens;

// The screen backgrounds: a colour or two-colour gradient, or a desktop copy, optionally
// with the package's background picture over it. The trailer's background fields are the
// run's state: random colours and styles are written back into it, as the rest of the run
// (transparent GIF pixels, the next rebuild) reads them from there.

// The background picture's draw modes (BackgroundImageMode).
enum BackgroundPictureMode : std::int32_t {
    BackgroundTile = 0,
    BackgroundFit = 1,
    BackgroundCentre = 2,
    BackgroundFill = 3,  // and any other value
};

// A random colour, each channel 0..255 (0x00BBGGRR); draws red, green, blue in that order.
std::uint32_t RandomBackgroundColor();

// The first stage, before the item tables are read: with RandomColors both colours are
// drawn at random (BackgroundColor takes colour 1, BackgroundColor2 colour 2), with
// RandomGradient GradientStyle becomes 1..8. Returns the main window's colour
// (0x00BBGGRR, system colour codes resolved).
std::uint32_t PrepareBackgroundColors(TPackageTrailer& trailer);

// The background picture of the package, decoded; none when the package has none.
// Throws PackageError when the package has one that cannot be read or decoded (reading
// the package fails as a whole then), also when its claimed size or its header's is beyond
// what the decoders accept: that is found before the picture is inflated.
std::optional<Bitmap32> LoadBackgroundPicture(const PackageReader& package);

// The second stage: screen 0's background takes mainClientSize and every further screen its
// monitor's size; each is filled (desktop copy or gradient) and gets the picture.
void PrepareBackgrounds(Screens& screens, const TPackageTrailer& trailer, Size mainClientSize,
                        const Bitmap32* backgroundPicture);

// Before an item, when the package asks for a new background per item: new random colours
// and style where the package wants them (the window colour stays), then every screen's
// gradient and picture again. Sizes are kept.
void RebuildBackgrounds(Screens& screens, TPackageTrailer& trailer, const Bitmap32* backgroundPicture);

// Fills one background from the trailer: the desktop copy of its monitor or the gradient.
void FillBackground(Bitmap32& background, int screen, const TPackageTrailer& trailer);

// Draws the picture on a W x H canvas by mode: tiled from (0,0) unscaled, fitted, centred
// unscaled (fitted when larger than the canvas) or filling the canvas. A picture of zero
// width or height draws nothing.
void DrawBackgroundPicture(Bitmap32& canvas, int width, int height, std::int32_t mode, const Bitmap32& picture);

// The picture made opaque and stretched (bilinear) into rect of the canvas; nothing when
// the canvas size is not positive or rect is empty.
void DrawGraphicSmooth(const Bitmap32& picture, Bitmap32& canvas, const Rect& rect, int width, int height);

}  // namespace lumivane
