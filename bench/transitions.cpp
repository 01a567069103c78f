// The cost of composing one transition frame, per effect, beside a memcpy of one frame.
//
// Every effect of the catalogue runs with the software primitives at 1920x1080 and
// 3840x2160 on a paced virtual clock: each sleep of an effect advances it by at least one
// 20 ms display frame, so a 2000 ms transition has a fixed number of frames (about 100
// for the time-driven effects) however fast the machine is. A run is timed from the first
// BeginFrame to the final frame's hand-over (through the UI dispatcher, inline here, to a
// presenter that does nothing) and divided by the frames presented.
//
// Cases: FrameMemcpy/<W>x<H> and Effect/<number>/<W>x<H>, each with the counter frame_ns
// (ns per frame); the effects also report memcpy_ratio against the memcpy of their size
// measured earlier in the same run. A table of the ratios is printed at the end.
// SaverEffect/<number>/1920x1080 runs the effect with the frame hook and the presenter the
// saver installs (Screens::PresentTransitionFrameWithHook: one copy into the screen's
// buffer, the animated overlays drawn on it; here a 200 x 200 clock face is filled), so it
// shows what a frame costs the saver before Qt and the X server take it.
//
//   build-x/bin/lumivane-bench-transitions                        # everything, one run each
//   build-x/bin/lumivane-bench-transitions --benchmark_filter='Memcpy|Effect/([1-9]|1[0-9]|2[0-2])/'
//                                                                 # the slides only
// The default --benchmark_min_time is 0.01 s so each effect runs once; pass a larger value
// (and --benchmark_repetitions) for steadier figures. One core is used.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/Bitmap32.h"
#include "common/Clock.h"
#include "common/Random.h"
#include "common/UiDispatcher.h"
#include "display/Screens.h"
#include "platform/Monitors.h"
#include "trans/EffectCatalogue.h"
#include "trans/SoftwareContext.h"
#include "trans/TransitionFlags.h"

namespace {

using namespace lumivane;

constexpr std::int32_t kDurationMs = 2000;
constexpr std::uint32_t kDisplayFrameMs = 20;

// Time moves only by the effects' sleeps, and a sleep lasts at least one display frame.
class PacedClock final : public Clock {
public:
    std::uint32_t NowMs() override { return m_now; }
    void SleepMs(std::uint32_t ms) override { m_now += std::max(ms, kDisplayFrameMs); }
    void Reset() { m_now = 0; }

private:
    std::uint32_t m_now = 0;
};

struct PicturePair {
    Bitmap32 Old, New;
};

// Opaque pictures with varied pixels, so no drawing path can take a shortcut for a plain
// colour.
const PicturePair& Pictures(int width, int height)
{
    static std::map<std::pair<int, int>, PicturePair> cache;
    auto [it, inserted] = cache.try_emplace({width, height});
    if (inserted) {
        it->second.Old.SetSize(width, height);
        it->second.New.SetSize(width, height);
        for (int y = 0; y < height; ++y) {
            Color32* o = it->second.Old.Row(y);
            Color32* n = it->second.New.Row(y);
            for (int x = 0; x < width; ++x) {
                o[x] = Rgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
                n[x] = Rgb((x * 3) & 0xFF, (y * 5) & 0xFF, (x + y) & 0xFF);
            }
        }
    }
    return it->second;
}

std::string SizeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::map<std::string, double> g_memcpyNs;                    // by size name
std::map<std::pair<int, std::string>, double> g_effectNs;    // by effect and size name

void FrameMemcpy(benchmark::State& state, int width, int height)
{
    const PicturePair& pictures = Pictures(width, height);
    Bitmap32 target(width, height);
    const std::size_t bytes = sizeof(Color32) * static_cast<std::size_t>(width) * height;
    std::memcpy(target.Bits(), pictures.Old.Bits(), bytes);  // fault the pages in before timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(target.Bits(), pictures.New.Bits(), bytes);
        benchmark::DoNotOptimize(target.Bits());
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double frameNs = ns / static_cast<double>(state.iterations());
    g_memcpyNs[SizeName(width, height)] = frameNs;
    state.counters["frame_ns"] = frameNs;
}

void Effect(benchmark::State& state, const EffectInfo* info, int width, int height)
{
    const PicturePair& pictures = Pictures(width, height);
    PacedClock clock;
    InstallClock(&clock);
    SoftwareTransitionContext context;
    long long frames = 0;
    context.SetPresenter([&](Bitmap32&) {
        CurrentUiDispatcher().RunSync([] {});
        ++frames;
    });
    double totalNs = 0;
    for (auto _ : state) {
        context.Prepare(pictures.New, pictures.Old);
        clock.Reset();
        RandomSeed(1);
        TransitionAbort = false;
        TransitionSkip = false;
        TransitionDuration = kDurationMs;

        const auto start = std::chrono::steady_clock::now();
        info->Handler(context, info->SubNumber);
        // The engine's final frame.
        context.BeginFrame();
        context.SrcRect = context.DstRect = Rect{0, 0, width, height};
        context.DrawNewPart();
        context.PresentFrame();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ns / 1e9);
        totalNs += ns;
    }
    InstallClock(nullptr);
    const double frameNs = frames ? totalNs / static_cast<double>(frames) : 0.0;
    state.counters["frame_ns"] = frameNs;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    const std::string size = SizeName(width, height);
    if (const auto memcpyNs = g_memcpyNs.find(size); memcpyNs != g_memcpyNs.end() && memcpyNs->second > 0)
        state.counters["memcpy_ratio"] = frameNs / memcpyNs->second;
    g_effectNs[{info->Number, size}] = frameNs;
}

class BenchWindow final : public ScreenWindow {
public:
    explicit BenchWindow(Size size) : m_size(size) {}
    Size ClientSize() const override { return m_size; }
    void InvalidateScreen() override {}

private:
    Size m_size;
};

// What the clock overlay costs on every frame: a 200 x 200 area at the top right.
class ClockLikeOverlay final : public AnimatedOverlayHooks {
public:
    void DrawAnimatedOverlays(Bitmap32& target, bool, int) override
    {
        for (int y = 20; y < 220 && y < target.Height(); ++y) {
            Color32* row = target.Row(y);
            for (int x = std::max(0, target.Width() - 220); x < target.Width() - 20; ++x)
                row[x] = (row[x] >> 1 & 0x7F7F7F7Fu) | 0xFF000000u;
        }
    }
};

void SaverEffect(benchmark::State& state, const EffectInfo* info, int width, int height)
{
    const PicturePair& pictures = Pictures(width, height);
    SetMonitorListProvider([=] { return std::vector<Rect>{Rect::FromSize(0, 0, width, height)}; });
    BenchWindow window({width, height});
    ClockLikeOverlay overlay;
    Screens screens;
    screens.StartPrimaryScreen(&window);
    screens.DecideScreenCount(false);
    screens.SetOverlayHooks(&overlay);
    screens[0].Show(pictures.Old);
    PacedClock clock;
    InstallClock(&clock);
    SoftwareTransitionContext context;
    long long frames = 0;
    context.SetPresenter([&](Bitmap32& frame) {
        CurrentUiDispatcher().RunSync([&] { screens.PresentTransitionFrameWithHook(frame); });
        ++frames;
    });
    double totalNs = 0;
    for (auto _ : state) {
        context.Prepare(pictures.New, pictures.Old);
        clock.Reset();
        RandomSeed(1);
        TransitionAbort = false;
        TransitionSkip = false;
        TransitionDuration = kDurationMs;
        const auto start = std::chrono::steady_clock::now();
        info->Handler(context, info->SubNumber);
        context.BeginFrame();
        context.SrcRect = context.DstRect = Rect{0, 0, width, height};
        context.DrawNewPart();
        context.PresentFrame();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ns / 1e9);
        totalNs += ns;
    }
    InstallClock(nullptr);
    SetMonitorListProvider({});
    const double frameNs = frames ? totalNs / static_cast<double>(frames) : 0.0;
    state.counters["frame_ns"] = frameNs;
    if (const auto memcpyNs = g_memcpyNs.find(SizeName(width, height)); memcpyNs != g_memcpyNs.end() && memcpyNs->second > 0)
        state.counters["memcpy_ratio"] = frameNs / memcpyNs->second;
}

void PrintRatios()
{
    if (g_effectNs.empty())
        return;
    std::printf("\nCost of one frame as a multiple of a memcpy of one frame:\n");
    std::printf("%4s  %-34s", "no.", "effect");
    for (const auto& [size, ns] : g_memcpyNs)
        std::printf(" %12s", size.c_str());
    std::printf("\n");
    for (const EffectInfo& info : EffectCatalogue()) {
        bool any = false;
        for (const auto& [size, ns] : g_memcpyNs)
            any = any || g_effectNs.count({info.Number, size});
        if (!any)
            continue;
        std::printf("%4d  %-34s", info.Number, info.Name);
        for (const auto& [size, memcpyNs] : g_memcpyNs) {
            const auto found = g_effectNs.find({info.Number, size});
            if (found == g_effectNs.end() || memcpyNs <= 0)
                std::printf(" %12s", "-");
            else
                std::printf(" %11.2fx", found->second / memcpyNs);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Quick by default: one run of each effect is already ~100 frames.
    std::vector<char*> args(argv, argv + argc);
    static char quick[] = "--benchmark_min_time=0.01";
    const bool hasMinTime = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_min_time", 20) == 0;
    });
    if (!hasMinTime)
        args.insert(args.begin() + 1, quick);
    int count = static_cast<int>(args.size());

    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}};
    for (const auto& [w, h] : sizes) {
        const std::string size = SizeName(w, h);
        // Long enough for a steady figure whatever --benchmark_min_time says.
        benchmark::RegisterBenchmark(("FrameMemcpy/" + size).c_str(), FrameMemcpy, w, h)
            ->MinTime(0.3)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const auto& [w, h] : sizes) {
        const std::string size = SizeName(w, h);
        for (const EffectInfo& info : EffectCatalogue())
            benchmark::RegisterBenchmark(("Effect/" + std::to_string(info.Number) + "/" + size).c_str(), Effect,
                                         &info, w, h)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }

    for (const EffectInfo& info : EffectCatalogue())
        benchmark::RegisterBenchmark(("SaverEffect/" + std::to_string(info.Number) + "/1920x1080").c_str(),
                                     SaverEffect, &info, 1920, 1080)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
