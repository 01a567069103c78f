#pragma once

// Checks of frames of the effects that uncover the new picture in place: each pixel is
// either the old or the new picture's pixel of the same position.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trans/EffectHarness.h"

namespace lumivane::harness {

// Every pixel of `frame` is the new picture's own pixel where `isNew(x, y)` and the old
// picture's own pixel elsewhere.
inline ::testing::AssertionResult ShowsNewWhere(const Bitmap32& frame, const std::function<bool(int, int)>& isNew)
{
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            const bool wantNew = isNew(x, y);
            const Color32 want = wantNew ? NewPixel(x, y) : OldPixel(x, y);
            if (frame.Pixel(x, y) != want)
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): got " << std::hex << frame.Pixel(x, y) << ", want the "
                       << (wantNew ? "new" : "old") << " pixel " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

inline bool InAny(const std::vector<Rect>& rects, int x, int y)
{
    for (const Rect& r : rects)
        if (r.Contains(x, y))
            return true;
    return false;
}

}  // namespace lumivane::harness
