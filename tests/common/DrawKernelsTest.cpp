/*
 * The first two tests run the tables from kernels::Fastest and kernels::Portable on the same input
 * and require equal pixels, with no tolerance. Their pixels come from a generator with fixed
 * seeds, so a failure repeats on the next run. The last test goes through StretchDraw and
 * TransformDraw instead and compares the result with colours and positions worked out by hand.
 */
#include "common/DrawKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Draw.h"

namespace lumivane {
namespace {

// The fastest row loops this processor runs (SSE2, AVX2) must give exactly what the plain
// C++ definitions give, over lengths that exercise every vector body and every tail.

std::vector<Color32> RandomPixels(int count, std::uint32_t seed)
{
    // The seed is a copy and unsigned arithmetic wraps, so equal arguments give an equal row.
    std::vector<Color32> pixels(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        Color32 p = seed ^ (seed >> 13);
        if (i % 6 == 0)
            p |= 0xFF000000u;  // runs of opaque pixels hit the copy shortcut
        // Where both conditions hold, at 0, 66, 132 and so on, this later one wins and the pixel
        // ends up transparent.
        if (i % 11 == 0)
            p &= 0x00FFFFFFu;
        pixels[static_cast<std::size_t>(i)] = p;
    }
    return pixels;
}

TEST(DrawKernelsTest, RowLoopsMatchThePortableDefinitions)
{
    const kernels::PixelKernels& fast = kernels::Fastest();
    const kernels::PixelKernels& plain = kernels::Portable();
    for (int count : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33, 250}) {
        // One pixel more than count: MixColumns reads index + 1, and the compares below cover the
        // spare pixel too, so a fast loop that alone writes one too far can be caught there.
        const std::vector<Color32> source = RandomPixels(count + 1, 7u + static_cast<std::uint32_t>(count));
        const std::vector<Color32> target = RandomPixels(count + 1, 99u * static_cast<std::uint32_t>(count) + 1);
        for (std::uint32_t master : {1u, 77u, 128u, 254u, 255u}) {
            std::vector<Color32> a = target, b = target;
            fast.BlendRow(a.data(), source.data(), count, master);
            plain.BlendRow(b.data(), source.data(), count, master);
            ASSERT_EQ(a, b) << "blend, " << count << " pixels, master " << master;
            a = target;
            b = target;
            fast.LerpRow(a.data(), source.data(), count, master);
            plain.LerpRow(b.data(), source.data(), count, master);
            ASSERT_EQ(a, b) << "lerp, " << count << " pixels, master " << master;
            // Into a third row: the same mix as in place, both sources left alone.
            std::vector<Color32> c(target.size()), d(target.size());
            fast.LerpRows(c.data(), target.data(), source.data(), count, master);
            plain.LerpRows(d.data(), target.data(), source.data(), count, master);
            ASSERT_EQ(c, d) << "lerp rows, " << count << " pixels, master " << master;
            // Only the first count pixels can agree: the spare one is still 0 in c, but holds the
            // target's pixel in a.
            ASSERT_TRUE(std::equal(c.begin(), c.begin() + count, a.begin())) << "lerp rows, " << count;
        }
        for (std::uint32_t weight : {0u, 1u, 32u, 63u, 64u}) {
            std::vector<Color32> a(source.size()), b(source.size());
            fast.MixRows(a.data(), source.data(), target.data(), count, weight);
            plain.MixRows(b.data(), source.data(), target.data(), count, weight);
            ASSERT_EQ(a, b) << "rows, " << count << " pixels, weight " << weight;
        }
        std::vector<std::int32_t> index(static_cast<std::size_t>(count));
        std::vector<std::uint64_t> patterns(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // The modulus is StretchOne + 1, so the weights run from 0 up to and including
            // StretchOne.
            const std::uint32_t w = static_cast<std::uint32_t>(i * 37) % (kernels::StretchOne + 1);
            // The step of 13 makes the reads jump about instead of ascending: for count 8 the
            // indices are 0, 5, 2, 7, 4, 1, 6, 3. For count 0 the loop body never runs, so there
            // is no division by zero.
            index[static_cast<std::size_t>(i)] = (i * 13) % count;  // index + 1 <= count, readable
            patterns[static_cast<std::size_t>(i)] = kernels::StretchWeightPattern(w);
        }
        std::vector<Color32> a(source.size()), b(source.size());
        fast.MixColumns(a.data(), source.data(), index.data(), patterns.data(), count);
        plain.MixColumns(b.data(), source.data(), index.data(), patterns.data(), count);
        ASSERT_EQ(a, b) << "columns, " << count << " pixels";
    }
}

TEST(DrawKernelsTest, AffineSamplingMatchesThePortableDefinition)
{
    Bitmap32 source(37, 23);
    const std::vector<Color32> pixels = RandomPixels(37 * 23, 5);
    std::copy(pixels.begin(), pixels.end(), source.Bits());
    struct Walk {
        double U, V, DU, DV;
        int Count;
    };
    // Runs inside, runs that slide along and past every edge (clamped), steep and shallow.
    const Walk walks[] = {
        {3.25, 4.5, 0.9, 0.11, 30},  {-2, -1, 1.3, 0.7, 41},   {36.9, 22.9, -1.1, -0.4, 40},
        {0, 22, 1, 0, 37},           {36, 0, 0, 1, 23},        {10.1, 3.3, 0.013, 0.97, 17},
        {35.5, 11, 0.06, 0, 9},      {5, 21.7, 0.5, 0.001, 64},
    };
    for (const Walk& walk : walks) {
        // Positions and steps are 16.16 fixed point: 3.25 becomes 212992. The limits 36 and 22 are
        // the last column and row of the 37 x 23 source, not its size.
        kernels::AffineRun run{source.Bits(), source.Width(), std::int64_t{36} << 16, std::int64_t{22} << 16,
                               std::llround(walk.U * 65536), std::llround(walk.V * 65536),
                               std::llround(walk.DU * 65536), std::llround(walk.DV * 65536)};
        // Runs with no prefetch distance and with 74, twice the source width; the two tables must
        // agree in both cases.
        for (std::ptrdiff_t prefetch : {std::ptrdiff_t{0}, std::ptrdiff_t{2 * 37}}) {
            run.PrefetchAhead = prefetch;
            std::vector<Color32> a(static_cast<std::size_t>(walk.Count)), b(a.size());
            kernels::Fastest().SampleRun(a.data(), run, walk.Count);
            kernels::Portable().SampleRun(b.data(), run, walk.Count);
            ASSERT_EQ(a, b) << "walk from " << walk.U << "," << walk.V;
        }
    }
}

TEST(DrawKernelsTest, LargeStretchAndRotationStayInsideAndMatchTheEdges)
{
    // A picture whose border is one colour: a stretch of it keeps that colour on its own
    // border, a rotation by a quarter keeps corner pixels where they belong.
    Bitmap32 source(64, 48);
    source.Clear(Rgb(10, 200, 30));
    FillRect(source, Rect{1, 1, 63, 47}, Rgb(200, 10, 30));
    Bitmap32 target(150, 100);
    target.Clear(0);
    // The first target centre maps to 0.5 * 64 / 145 - 0.5, about -0.28, which clamps to column 0.
    // The corner therefore shows the pure border colour, with nothing of the inside mixed in.
    StretchDraw(target, Rect{3, 2, 148, 99}, source, source.BoundsRect(), DrawMode::Opaque);
    EXPECT_EQ(target.Pixel(3, 2), Rgb(10, 200, 30));
    EXPECT_EQ(target.Pixel(147, 98), Rgb(10, 200, 30));
    EXPECT_EQ(target.Pixel(75, 50), Rgb(200, 10, 30));
    EXPECT_EQ(target.Pixel(2, 2), 0u);
    EXPECT_EQ(target.Pixel(148, 98), 0u);
    EXPECT_EQ(target.Pixel(147, 99), 0u);

    Bitmap32 turned(60, 80);
    turned.Clear(0);
    const double quarter = std::acos(-1.0) / 2;
    // Pixel centres explain the 54: the turn takes (x + 0.5, y + 0.5) to (-y - 0.5, x + 0.5), and
    // the move takes that to (53.5 - y, 5.5 + x), the centre of pixel (53 - y, 5 + x).
    TransformDraw(turned, source, AffineTransform::Translation(54, 5).Multiplied(AffineTransform::Rotation(quarter)),
                  DrawMode::Opaque);
    // Source (x, y) lands on target (53 - y, 5 + x): a 48 x 64 block at (6, 5).
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = Rect{6, 5, 54, 69}.Contains(x, y);
            if (!inside) {
                ASSERT_EQ(turned.Pixel(x, y), 0u) << x << "," << y;
            } else {
                // The mapping read backwards: target (53, 5) shows source (0, 0) and target (6, 5)
                // shows source (0, 47). The cosine of the computed quarter is tiny but not exactly
                // 0, and the exact compare allows no trace of that in the colours.
                ASSERT_EQ(turned.Pixel(x, y), source.Pixel(y - 5, 53 - x)) << x << "," << y;
            }
        }
}

}  // namespace
}  // namespace lumivane
