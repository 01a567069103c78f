#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "common/Bitmap32.h"
#include "common/BitmapPool.h"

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

// Small pictures live on the heap, large ones (a screen) in pages of their own; copies,
// moves and resizes between the two kinds keep the pixels and free each store its own way
// (a sanitized run reports a store freed the wrong way).
TEST(Bitmap32, SmallAndScreenSizedStoresMixFreely)
{
    const Size sizes[] = {{8, 4}, {511, 511}, {512, 512}, {1920, 1080}};
    const auto fill = [](Bitmap32& bitmap, Color32 seed) {
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                bitmap.SetPixel(x, y, seed ^ static_cast<Color32>(y * 4099 + x));
    };
    for (const Size from : sizes) {
        for (const Size to : sizes) {
            SCOPED_TRACE(testing::Message() << from.Width << "x" << from.Height << " -> " << to.Width << "x" << to.Height);
            Bitmap32 source(from.Width, from.Height);
            fill(source, 0xFF000000u);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(source.Bits()) % 64, 0u);

            Bitmap32 target(to.Width, to.Height);
            fill(target, 0x80000000u);
            target = source;
            EXPECT_EQ(target, source);

            Bitmap32 moved(to.Width, to.Height);
            moved = std::move(target);
            EXPECT_EQ(moved, source);

            moved.SetSize(to.Width, to.Height);
            fill(moved, 0x11000000u);
            Bitmap32 expected(to.Width, to.Height);
            fill(expected, 0x11000000u);
            EXPECT_EQ(moved, expected);
        }
    }
}

// The resident size of the mapping that holds address, from /proc/self/smaps; 0 when no
// mapping holds it.
std::size_t ResidentKbOfMapping(const void* address, std::size_t& mappingKb)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream header(line);
        if (header >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            if (inside)
                mappingKb = (end - start) / 1024;
            continue;
        }
        if (inside && line.rfind("Rss:", 0) == 0)
            return std::stoul(line.substr(4));
    }
    return 0;
}

// A picture of its own pages holds what it uses and no more: rounding a 1.2 MB picture up
// to a whole 2 MB huge page would waste 40 % of it.
TEST(Bitmap32, PagesOfItsOwnHoldNoMoreThanThePicture)
{
    const Size sizes[] = {{600, 500}, {1920, 1080}, {2000, 1500}};
    for (const Size size : sizes) {
        Bitmap32 bitmap(size.Width, size.Height);
        bitmap.Clear(0xFF102030u);
        const std::size_t pictureKb = (static_cast<std::size_t>(size.Width) * size.Height * 4 + 4095) / 4096 * 4;
        std::size_t mappingKb = 0;
        const std::size_t residentKb = ResidentKbOfMapping(bitmap.Bits(), mappingKb);
        EXPECT_EQ(mappingKb, pictureKb) << size.Width << "x" << size.Height;
        EXPECT_LE(residentKb, pictureKb) << size.Width << "x" << size.Height;
    }
}

// Showing an item frees and makes screen-sized pictures of the same size; the next one
// writes into the pages of the last freed instead of fresh ones, and a picture of another
// size never gets them.
TEST(Bitmap32, AFreedScreenSizedPictureLendsItsPagesToTheNextOfItsSize)
{
    Bitmap32 shown(1920, 1080);
    const Color32* pages = shown.Bits();
    shown = Bitmap32{};
    Bitmap32 other(1920, 1200);
    EXPECT_NE(other.Bits(), pages);
    Bitmap32 next(1920, 1080);
    EXPECT_EQ(next.Bits(), pages);
    Bitmap32 again(1920, 1080);
    EXPECT_NE(again.Bits(), pages);
    EXPECT_EQ(next.Capacity(), 1920u * 1080u);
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

TEST(Bitmap32, APictureOverForeignMemoryDrawsInPlaceAndNeverFreesOrPoolsIt)
{
    Color32 pixels[6] = {1, 2, 3, 4, 5, 6};
    {
        Bitmap32 view = Bitmap32::Over(pixels, 3, 2);
        EXPECT_FALSE(view.OwnsPixels());
        view.SetPixel(2, 1, 0xAB);
        Bitmap32 copy = view;  // a copy has memory of its own
        EXPECT_TRUE(copy.OwnsPixels());
        copy.SetPixel(0, 0, 0xCD);
        // Handed to the pool, the foreign memory is dropped, never given out again.
        RecycleBitmap(std::move(view));
        Bitmap32 fromPool;
        SizeFromPool(fromPool, 3, 2);
        EXPECT_NE(fromPool.Bits(), pixels);
        // Growing past the foreign memory moves a picture to memory of its own.
        Bitmap32 grown = Bitmap32::Over(pixels, 3, 2);
        grown.SetSize(4, 4);
        EXPECT_TRUE(grown.OwnsPixels());
        EXPECT_NE(grown.Bits(), pixels);
    }
    EXPECT_EQ(pixels[5], 0xABu);
    EXPECT_EQ(pixels[0], 1u);
}

}  // namespace
}  // namespace lumivane
