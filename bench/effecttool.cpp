// lumivane-effect's GIF frames: a frame that changes everywhere (a crossfade of two
// photographs) and one that changes in a band (a wipe), at a preview size and at full HD.
// Read the per-frame times against the frame rate of the animation they are for.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "effect/GifEncoder.h"

namespace lumivane::effect {
namespace {

// Smooth colour fields with grain, like a photograph: far more than 256 colours.
Bitmap32 Photograph(int width, int height, std::uint32_t seed)
{
    Bitmap32 bitmap(width, height);
    std::uint32_t state = seed * 0x9E3779B9u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t grain = state >> 29;
            bitmap.SetPixel(x, y, Rgb((static_cast<std::uint32_t>(x * 255 / width) + grain + seed * 40) & 0xFF,
                                      (static_cast<std::uint32_t>(y * 255 / height) + grain) & 0xFF,
                                      (static_cast<std::uint32_t>((x + y) * 128 / (width + height)) + grain) & 0xFF));
        }
    return bitmap;
}

void GifFrames(benchmark::State& state, bool wholeFrame)
{
    const int width = static_cast<int>(state.range(0));
    const int height = width * 9 / 16;
    const Bitmap32 first = Photograph(width, height, 1);
    const Bitmap32 second = Photograph(width, height, 2);
    // The wipe's frames differ from each other in a band of a 25th of the width.
    Bitmap32 band = first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 25; ++x)
            band.SetPixel(x, y, second.Pixel(x, y));
    std::size_t bytes = 0;
    GifEncoder encoder({width, height}, [&bytes](const std::uint8_t*, std::size_t count) {
        bytes += count;
        return true;
    });
    encoder.AddFrame(first, 4);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        encoder.AddFrame(wholeFrame ? (flip ? second : first) : (flip ? band : first), 4);
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_GifWholeFrameChanges(benchmark::State& state) { GifFrames(state, true); }
void BM_GifBandChanges(benchmark::State& state) { GifFrames(state, false); }

BENCHMARK(BM_GifWholeFrameChanges)->Arg(640)->Arg(1920)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifBandChanges)->Arg(640)->Arg(1920)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivane::effect

BENCHMARK_MAIN();
