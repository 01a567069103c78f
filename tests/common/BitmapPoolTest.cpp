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

TEST(BitmapPool, ReleasedStoresAreNotGivenOutAgain)
{
    Bitmap32 picture(64, 64);
    RecycleBitmap(std::move(picture));
    ReleaseRecycledBitmaps();
    Bitmap32 fresh;
    SizeFromPool(fresh, 64, 64);
    EXPECT_EQ(fresh.Capacity(), 64u * 64u);  // its own new store, not one from the pool
    RecycleBitmap(std::move(fresh));
    Bitmap32 again;
    SizeFromPool(again, 8, 8);
    EXPECT_EQ(again.Capacity(), 64u * 64u);  // recycling goes on after a release
}

}  // namespace
}  // namespace lumivane
