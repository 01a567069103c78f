#include <gtest/gtest.h>

#include "common/Bitmap32.h"

namespace lumivane {
namespace {

TEST(Bitmap32, ResizingWithinTheAllocationKeepsTheMemory)
{
    Bitmap32 bitmap(8, 4);
    const Color32* before = bitmap.Bits();
    bitmap.SetSize(4, 4);
    EXPECT_EQ(bitmap.Bits(), before);
    EXPECT_EQ(bitmap.GetSize(), (Size{4, 4}));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bitmap.Bits()) % 64, 0u);
}

TEST(Bitmap32, SetAlphaKeepsTheColourChannels)
{
    Bitmap32 bitmap(2, 1);
    bitmap.SetPixel(0, 0, Argb(0, 1, 2, 3));
    bitmap.SetPixel(1, 0, Argb(17, 250, 251, 252));
    bitmap.SetAlpha(255);
    EXPECT_EQ(bitmap.Pixel(0, 0), Argb(255, 1, 2, 3));
    EXPECT_EQ(bitmap.Pixel(1, 0), Argb(255, 250, 251, 252));
}

}  // namespace
}  // namespace lumivane
