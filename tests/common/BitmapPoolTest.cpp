#include <gtest/gtest.h>

#include "common/BitmapPool.h"

namespace lumivane {
namespace {

TEST(BitmapPool, ARecycledStoreIsGivenOutAgainSmallestFittingFirst)
{
    Bitmap32 large(64, 64);
    Bitmap32 small(16, 16);
    const Color32* largeStore = large.Bits();
    const Color32* smallStore = small.Bits();
    RecycleBitmap(std::move(large));
    RecycleBitmap(std::move(small));
    EXPECT_EQ(large.Capacity(), 0u);

    Bitmap32 fitsSmall;
    SizeFromPool(fitsSmall, 10, 10);
    EXPECT_EQ(fitsSmall.Bits(), smallStore);
    EXPECT_EQ(fitsSmall.GetSize(), (Size{10, 10}));

    Bitmap32 needsLarge;
    SizeFromPool(needsLarge, 60, 60);
    EXPECT_EQ(needsLarge.Bits(), largeStore);

    // A bitmap whose own store fits keeps it.
    const Color32* own = needsLarge.Bits();
    SizeFromPool(needsLarge, 8, 8);
    EXPECT_EQ(needsLarge.Bits(), own);
}

}  // namespace
}  // namespace lumivane
