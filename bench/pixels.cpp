// The pixel hot paths, each measured against a plain copy of one screen frame so the
// figures compare across machines: read the ratios, not the absolute times.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "common/Draw.h"
#include "media/SlideZoom.h"

namespace lumivane {
namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// A picture with varied colours and alpha, so no data-dependent fast path covers it all.
Bitmap32 MakePicture(int width, int height, bool varyAlpha)
{
    Bitmap32 bitmap(width, height);
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        Color32* row = bitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t alpha = varyAlpha ? (state >> 24) : 255;
            row[x] = (alpha << 24) | ((static_cast<std::uint32_t>(x) * 7 & 0xFF) << 16) |
                     ((static_cast<std::uint32_t>(y) * 5 & 0xFF) << 8) | ((state >> 8) & 0xFF);
        }
    }
    return bitmap;
}

// Nanoseconds per operation: the rate counter inverted gives seconds per iteration.
void ReportFrameTime(benchmark::State& state)
{
    state.counters["frame_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FrameMemcpy(benchmark::State& state)
{
    const Bitmap32 source = MakePicture(ScreenWidth, ScreenHeight, false);
    Bitmap32 target(ScreenWidth, ScreenHeight);
    const std::size_t bytes = static_cast<std::size_t>(ScreenWidth) * ScreenHeight * sizeof(Color32);
    for (auto _ : state) {
        std::memcpy(target.Bits(), source.Bits(), bytes);
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    ReportFrameTime(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void Blend(benchmark::State& state)
{
    const Bitmap32 source = MakePicture(ScreenWidth, ScreenHeight, true);
    Bitmap32 target = MakePicture(ScreenWidth, ScreenHeight, false);
    for (auto _ : state) {
        Draw(target, {0, 0}, source, DrawMode::Blend, MasterAlpha{128});
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    ReportFrameTime(state);
}

void Stretch(benchmark::State& state)
{
    const Bitmap32 source = MakePicture(4000, 3000, false);
    Bitmap32 target(ScreenWidth, ScreenHeight);
    for (auto _ : state) {
        StretchDraw(target, target.BoundsRect(), source, source.BoundsRect(), DrawMode::Opaque);
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    ReportFrameTime(state);
}

void Rotate(benchmark::State& state)
{
    const Bitmap32 source = MakePicture(ScreenWidth, ScreenHeight, false);
    Bitmap32 target = MakePicture(ScreenWidth, ScreenHeight, false);
    // 7 degrees and 1.1 times about the screen's centre.
    const AffineTransform transform = AffineTransform::Translation(ScreenWidth / 2.0, ScreenHeight / 2.0)
                                          .Multiplied(AffineTransform::Rotation(7 * std::numbers::pi / 180))
                                          .Multiplied(AffineTransform::Scaling(1.1, 1.1))
                                          .Multiplied(AffineTransform::Translation(-ScreenWidth / 2.0, -ScreenHeight / 2.0));
    for (auto _ : state) {
        TransformDraw(target, source, transform, DrawMode::Blend);
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    ReportFrameTime(state);
}

// One tick of a slow zoom with drift and tilt of a full-screen picture, half-way through a
// 5 s slide: the background, the picture through its transform, and the copy the screen
// shows.
void SlideZoom(benchmark::State& state)
{
    const Bitmap32 background = MakePicture(ScreenWidth, ScreenHeight, false);
    // The picture as placed, with the transparent one-pixel ring of a tilting picture.
    Bitmap32 imageFrame(ScreenWidth + 2, ScreenHeight + 2);
    imageFrame.Clear(0);
    Draw(imageFrame, {1, 1}, MakePicture(ScreenWidth, ScreenHeight, false), DrawMode::Opaque);
    const SlideZoomFlags flags{true, true};
    SlideZoomState zoom;
    zoom.ZoomStartRect = {0, 0, ScreenWidth, ScreenHeight};
    zoom.ZoomEndRect = {-100, -56, ScreenWidth + 100, ScreenHeight + 56};
    zoom.ZoomAngle = 3;
    UpdateSlideZoom(zoom, 5000, 2500);
    const Rect opaqueArea = OpaqueImageArea(imageFrame, flags);  // once per slide
    Bitmap32 frame;
    Bitmap32 shown(ScreenWidth, ScreenHeight);
    for (auto _ : state) {
        DrawSlideZoomFrame(frame, background, imageFrame, zoom, flags, opaqueArea);
        shown = frame;
        benchmark::DoNotOptimize(shown.Bits());
        benchmark::ClobberMemory();
    }
    ReportFrameTime(state);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("FrameMemcpy/1920x1080", FrameMemcpy)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Blend/1920x1080", Blend)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Stretch/4000x3000/1920x1080", Stretch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Rotate/1920x1080", Rotate)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SlideZoom/1920x1080", SlideZoom)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();
