#pragma once

#include <cstdint>

#include "common/Bitmap32.h"
#include "common/Geometry.h"
#include "display/Arithmetic.h"

namespace lumivane {

// The background gradients. Colours come in as 0x00BBGGRR values (system colour codes
// already resolved); every pixel written is opaque.

// Colour of step k of a gradient with last step n (step 0 = colour1, step n = colour2),
// each channel interpolated on its own. Returns an opaque Color32.
Color32 GradientStepColor(std::uint32_t colour1Bgr, std::uint32_t colour2Bgr, int k, int n);

// The package's gradient style (1 to 8) as a fill style: 1→1, 2→0, 3→2, 4→3, 5→4, 6→5,
// 7→10, 8→12. 0 and any value outside the table give fill style 0, the plain
// left-to-right gradient.
int FillStyleOfGradientStyle(int gradientStyle);

// Fills `target`, which must already have its size, with one of the fill styles 0, 1, 2,
// 3, 4, 5, 10, 12; any other fill style gives fill style 0. W and H are the target's size.
void FillGradient(Bitmap32& target, int fillStyle, std::uint32_t colour1Bgr, std::uint32_t colour2Bgr);

// Draws the gradient on a bitmap of rect.Right x rect.Bottom pixels and copies it onto the
// canvas at (0,0), clipped to the canvas.
void GradientFill(Bitmap32& canvas, int fillStyle, std::uint32_t colour1Bgr, const Rect& rect,
                  std::uint32_t colour2Bgr);

}  // namespace lumivane
