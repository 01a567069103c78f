#pragma once

#include "common/Bitmap32.h"

namespace lumivane {

// The two pictures of the effect preview, 119 x 95 each and clearly different: a sunset
// over hills (the first) and a blue lake under a day sky with a sailing boat (the second).
inline constexpr int kSampleWidth = 119;
inline constexpr int kSampleHeight = 95;

Bitmap32 PreviewSample1();
Bitmap32 PreviewSample2();

}  // namespace lumivane
